#include "core/ideas/KeywordIdeas.h"

#include "core/VideoRecord.h"
#include "core/search/KeywordList.h"
#include "core/table/ResultsModel.h"

#include <QSet>

#include <boost/container_hash/hash.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr uint32_t None = std::numeric_limits<uint32_t>::max();
constexpr int MaxPhraseWords = 4;

// Filler words, case-folded: articles, prepositions, conjunctions, possessives and forms of
// "to be" in English, French, German, Spanish, Portuguese and Italian, and the pronouns "i",
// "you", "we". Words that are also common words of meaning in another of these languages ("son",
// "sin", "con", "ton", "par") are left off; "die" stays, far more often the German article in a
// title than the English verb.
const QSet<QString>& FillerWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            // English
            "a", "an", "the", "and", "or", "but", "nor", "of", "to", "in", "on", "at", "for",
            "with", "by", "from", "as", "into", "onto", "about", "than", "vs", "is", "are", "was",
            "were", "be", "been", "it", "its", "it's", "this", "that", "these", "those", "my",
            "your", "our", "his", "her", "their", "i", "you", "we",
            // French
            "le", "la", "les", "un", "une", "des", "du", "de", "et", "ou", "à", "au", "aux", "en",
            "dans", "sur", "pour", "avec", "sans", "ce", "cet", "cette", "ces", "mon", "ma", "mes",
            "ta", "tes", "sa", "ses", "notre", "nos", "votre", "vos", "leur", "leurs", "est", "qui",
            "que",
            // German
            "der", "die", "das", "den", "dem", "ein", "eine", "einen", "einem", "einer", "eines",
            "und", "oder", "aber", "mit", "von", "vom", "zu", "zum", "zur", "im", "am", "auf",
            "für", "aus", "bei", "nach", "ist", "sind", "mein", "meine", "dein", "deine",
            // Spanish
            "el", "los", "las", "unos", "unas", "y", "e", "o", "u", "del", "al", "por", "para",
            "que", "es", "mi", "mis", "tu", "tus", "su", "sus", "lo",
            // Portuguese
            "os", "um", "uma", "uns", "umas", "do", "da", "dos", "das", "em", "no", "na", "nos",
            "nas", "com", "sem", "é", "ao", "aos", "meu", "minha", "seu", "sua",
            // Italian
            "il", "gli", "uno", "di", "della", "dei", "delle", "dello", "degli", "nel", "nella",
            "alla", "allo", "su", "per", "tra", "fra", "che", "è", "mio", "mia", "tuo", "tua"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words;
}

// The code point at i and its length in code units; a lone surrogate is a code point of its own.
std::pair<char32_t, qsizetype> CodePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
    return {c.unicode(), 1};
}

// Scripts written without spaces between words.
bool HasUnsegmentedScript(QStringView word)
{
    static constexpr QChar::Script Unsegmented[] = {
        QChar::Script_Han,  QChar::Script_Hiragana, QChar::Script_Katakana, QChar::Script_Bopomofo,
        QChar::Script_Thai, QChar::Script_Lao,      QChar::Script_Khmer,    QChar::Script_Myanmar};
    for (qsizetype i = 0; i < word.size();) {
        const auto [c, length] = CodePointAt(word, i);
        if (std::ranges::find(Unsegmented, QChar::script(c)) != std::end(Unsegmented))
            return true;
        i += length;
    }
    return false;
}

// NFC, simple case folding, U+2019 read as an apostrophe. Folded a code point at a time:
// QString::toCaseFolded turns a lone low surrogate after a letter whose case changes into U+FFFD.
QString Fold(QStringView text)
{
    const QString normal = text.toString().normalized(QString::NormalizationForm_C);
    QString folded;
    folded.reserve(normal.size());
    for (qsizetype i = 0; i < normal.size();) {
        auto [c, length] = CodePointAt(normal, i);
        i += length;
        c = c == 0x2019 ? char32_t(u'\'') : QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            folded.append(QChar(QChar::highSurrogate(c)));
            folded.append(QChar(QChar::lowSurrogate(c)));
        } else {
            folded.append(QChar(char16_t(c)));
        }
    }
    return folded;
}

// A letter, digit or combining mark.
bool IsWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

struct WordSpan
{
    qsizetype start;
    qsizetype length;
    // Only white space between this word and the one before it.
    bool joined;
};

// A word is a run of word characters; an apostrophe (' or U+2019) between two of them stays inside.
std::vector<WordSpan> SplitWords(QStringView text)
{
    const auto wordAt = [&](qsizetype i) {
        return i < text.size() && IsWordCharacter(CodePointAt(text, i).first);
    };
    std::vector<WordSpan> words;
    // Only white space since the last word.
    bool onlySpace = false;
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = CodePointAt(text, i);
        if (!IsWordCharacter(c)) {
            onlySpace = onlySpace && QChar::isSpace(c);
            i += length;
            continue;
        }
        const qsizetype start = i;
        for (i += length;
             i < text.size() &&
             (wordAt(i) || ((text[i] == u'\'' || text[i] == u'\u2019') && wordAt(i + 1)));)
            i += CodePointAt(text, i).second;
        words.push_back({start, i - start, onlySpace && !words.empty()});
        onlySpace = true;
    }
    return words;
}

// The text is words with one space between each two and nothing else.
bool IsWordShaped(QStringView text, const std::vector<WordSpan>& words)
{
    if (words.empty() || words.front().start != 0 ||
        words.back().start + words.back().length != text.size())
        return false;
    for (size_t k = 1; k < words.size(); ++k) {
        const qsizetype gapStart = words[k - 1].start + words[k - 1].length;
        if (words[k].start != gapStart + 1 || text[gapStart] != u' ')
            return false;
    }
    return true;
}

// Not qHash: it spends more on each text than the whole lookup.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept
    {
        return std::hash<std::u16string_view>()(
            std::u16string_view(text.utf16(), size_t(text.size())));
    }
};

// Texts numbered in the order they are first met.
class TextNumbers
{
public:
    uint32_t Number(QStringView text)
    {
        if (const auto found = m_numbers.find(text); found != m_numbers.end())
            return found->second;
        m_texts.push_back(text.toString());
        m_numbers.emplace(m_texts.back(), Count() - 1);
        return Count() - 1;
    }

    const QString& Text(uint32_t number) const { return m_texts[number]; }
    uint32_t Count() const { return uint32_t(m_texts.size()); }

private:
    boost::unordered_flat_map<QString, uint32_t, TextHash, std::equal_to<>> m_numbers;
    std::vector<QString> m_texts;
};

// What ideas are counted by (the case-folded words of a phrase or a tag of up to four words) and
// the forms they are shown in (the words as written): word numbers, None after the last. A longer
// tag, or one that is not words with one space between, is Long and its text's number instead.
using WordNumbers = std::array<uint32_t, MaxPhraseWords>;
constexpr uint32_t Long = None - 1;

// A word as written (its surface word) and its case-folded word, numbered.
struct TitleWord
{
    uint32_t surface;
    uint32_t folded;
    bool filler;
    bool unsegmented;
    // Only white space between it and the word before.
    bool joined;
};

// A tag as the ideas read it: the idea it is and its form.
struct TagReading
{
    WordNumbers idea;
    WordNumbers form;
};

// How a text found in the videos is counted.
struct Tally
{
    // The text's number, in the order texts are first found.
    uint32_t number = 0;
    uint32_t lastVideo = None;
    int videos = 0;
    // 1: found as a tag, 2: in a title.
    uint8_t sources = 0;
    // A keyword line or a keyword of the rows.
    bool known = false;
};

// Where a text was found: title words from titleWords[at], or (titleWords 0) the tag reading at.
struct Occurrence
{
    uint32_t text;
    uint32_t at : 29;
    uint32_t titleWords : 3;
};

// An idea kept, with the forms it was found in.
struct Idea
{
    WordNumbers key{};
    int videos = 0;
    int keywords = 0;
    qint64 views = 0;
    uint8_t sources = 0;
    uint32_t lastVideo = None;
    uint32_t lastKeyword = None;
    WordNumbers form{};
    int formVideos = 0;
    QString foldedText;
};

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// The row indexes ordered by group (stable), groups numbered 0 .. groupCount - 1.
std::vector<uint32_t> OrderByGroup(const std::vector<uint32_t>& groupOfRow, size_t groupCount)
{
    std::vector<uint32_t> start(groupCount + 1, 0);
    for (uint32_t group : groupOfRow)
        ++start[group + 1];
    for (size_t g = 0; g < groupCount; ++g)
        start[g + 1] += start[g];
    std::vector<uint32_t> order(groupOfRow.size());
    for (uint32_t row = 0; row < groupOfRow.size(); ++row)
        order[start[groupOfRow[row]]++] = row;
    return order;
}

// Finds the ideas of a set of rows: reads the rows a video at a time, counting the videos of each
// text they hold, then counts what the ideas show for the texts in enough videos.
class IdeaFinder
{
public:
    explicit IdeaFinder(const std::vector<IdeaSourceRow>& rows) : m_rows(rows)
    {
        NumberRows();
        m_rowsByVideo = OrderByGroup(m_videoOfRow, m_videoViews.size());
        m_occurrencesOfRow.resize(rows.size());
        // Room for rows of a dozen words and tags, taken once: a table grown step by step holds
        // the old and the new at once. Pages are only filled as used.
        m_titleWords.reserve(rows.size() * 16);
        m_occurrences.reserve(rows.size() * 24);
        m_tallies.reserve(rows.size() * 8);
        for (uint32_t r : m_rowsByVideo)
            ReadRow(r);
        m_readingOfTag = {};
    }

    std::vector<KeywordIdea> Find(const QStringList& keywordLines, const IdeaOptions& options)
    {
        for (const QString& line : keywordLines)
            MarkKnown(line);
        for (uint32_t k = 0; k < m_keywords.Count(); ++k)
            MarkKnown(m_keywords.Text(k));
        const int minVideos = std::max(2, options.minVideos);
        const auto kept = [&](const Tally& tally) {
            return tally.videos >= minVideos && !tally.known;
        };
        m_ideas.reserve(
            size_t(std::count_if(m_tallies.begin(), m_tallies.end(),
                                 [&](const auto& entry) { return kept(entry.second); })));
        m_ideaOfText.assign(m_tallies.size(), None);
        for (const auto& [key, tally] : m_tallies) {
            if (kept(tally)) {
                m_ideaOfText[tally.number] = uint32_t(m_ideas.size());
                Idea& idea = m_ideas.emplace_back();
                idea.key = key;
                idea.videos = tally.videos;
                idea.sources = tally.sources;
            }
        }
        // What is no longer needed goes before more is made.
        m_tallies = {};
        CountVideosAndForms();
        m_titleWords = {};
        m_tagReadings = {};
        CountKeywords();
        m_occurrences = {};
        for (Idea& idea : m_ideas)
            idea.foldedText = FoldedText(idea.key);
        // Ties go to the text first in code-unit order.
        std::sort(m_ideas.begin(), m_ideas.end(), [](const Idea& a, const Idea& b) {
            if (a.videos != b.videos)
                return a.videos > b.videos;
            if (a.views != b.views)
                return a.views > b.views;
            return a.foldedText.compare(b.foldedText) < 0;
        });
        if (options.top > 0 && m_ideas.size() > size_t(options.top))
            m_ideas.resize(size_t(options.top));
        std::vector<KeywordIdea> shown;
        shown.reserve(m_ideas.size());
        for (const Idea& idea : m_ideas) {
            shown.push_back({FormText(idea.form), idea.videos, idea.keywords, idea.views,
                             idea.sources == 1   ? IdeaSource::Tag
                             : idea.sources == 2 ? IdeaSource::Title
                                                 : IdeaSource::Both});
        }
        return shown;
    }

private:
    // Videos by id (a row without one is a video of its own) with their largest view count, and
    // keywords by their text.
    void NumberRows()
    {
        TextNumbers videoIds;
        m_videoOfRow.reserve(m_rows.size());
        m_keywordOfRow.reserve(m_rows.size());
        for (const IdeaSourceRow& row : m_rows) {
            m_videoOfRow.push_back(row.videoId.isEmpty() ? None : videoIds.Number(row.videoId));
            m_keywordOfRow.push_back(m_keywords.Number(row.keyword));
        }
        uint32_t videoCount = videoIds.Count();
        for (uint32_t& video : m_videoOfRow) {
            if (video == None)
                video = videoCount++;
        }
        m_videoViews.assign(videoCount, 0);
        for (size_t r = 0; r < m_rows.size(); ++r) {
            qint64& views = m_videoViews[m_videoOfRow[r]];
            views = std::max({views, m_rows[r].views, qint64(0)});
        }
    }

    // The phrases of the row's title and its tags.
    void ReadRow(uint32_t r)
    {
        const IdeaSourceRow& row = m_rows[r];
        const uint32_t video = m_videoOfRow[r];
        const auto firstOccurrence = uint32_t(m_occurrences.size());
        const auto first = uint32_t(m_titleWords.size());
        for (const WordSpan& span : SplitWords(row.title)) {
            TitleWord word = ReadWord(QStringView(row.title).mid(span.start, span.length));
            word.joined = span.joined;
            m_titleWords.push_back(word);
        }
        const auto end = uint32_t(m_titleWords.size());
        // A phrase: 2 to 4 words with only white space between, none of a script written
        // without spaces, not beginning or ending with a filler word.
        for (uint32_t i = first; i < end; ++i) {
            if (m_titleWords[i].filler || m_titleWords[i].unsegmented)
                continue;
            WordNumbers key{m_titleWords[i].folded, None, None, None};
            for (uint32_t k = 1; k < MaxPhraseWords && i + k < end; ++k) {
                const TitleWord& word = m_titleWords[i + k];
                if (!word.joined || word.unsegmented)
                    break;
                key[k] = word.folded;
                if (!word.filler)
                    Occur(key, video, i, k + 1);
            }
        }
        if (row.tags) {
            for (const QString& tag : *row.tags) {
                const uint32_t reading = ReadTag(tag);
                if (reading != None)
                    Occur(m_tagReadings[reading].idea, video, reading, 0);
            }
        }
        m_occurrencesOfRow[r] = {firstOccurrence, uint32_t(m_occurrences.size())};
    }

    void Occur(const WordNumbers& key, uint32_t video, uint32_t at, uint32_t titleWords)
    {
        const auto [found, added] = m_tallies.try_emplace(key);
        Tally& tally = found->second;
        if (added)
            tally.number = uint32_t(m_tallies.size() - 1);
        if (tally.lastVideo != video) {
            tally.lastVideo = video;
            ++tally.videos;
        }
        tally.sources |= titleWords == 0 ? 1 : 2;
        m_occurrences.push_back({tally.number, at, titleWords});
    }

    // The number of the tag's reading; None for a blank tag. Tags repeat: each is read once.
    uint32_t ReadTag(const QString& tag)
    {
        const auto found = m_readingOfTag.find(tag);
        if (found != m_readingOfTag.end())
            return found->second;
        // Trimmed, with its inner runs of white space made one space.
        const QString text = tag.simplified();
        uint32_t reading = None;
        if (!text.isEmpty()) {
            reading = uint32_t(m_tagReadings.size());
            m_tagReadings.push_back(ReadTagText(text));
        }
        m_readingOfTag.emplace(tag, reading);
        return reading;
    }

    TagReading ReadTagText(const QString& text)
    {
        const std::vector<WordSpan> spans = SplitWords(text);
        const bool shaped = IsWordShaped(text, spans);
        if (shaped && spans.size() <= MaxPhraseWords) {
            TagReading reading{{None, None, None, None}, {None, None, None, None}};
            for (size_t k = 0; k < spans.size(); ++k) {
                const TitleWord word =
                    ReadWord(QStringView(text).mid(spans[k].start, spans[k].length));
                reading.idea[k] = word.folded;
                reading.form[k] = word.surface;
            }
            return reading;
        }
        return {{Long, m_longTexts.Number(LongKeyText(text, spans, shaped)), None, None},
                {Long, m_formTexts.Number(text), None, None}};
    }

    // The text a long tag, or a keyword line, is counted by: its case-folded words with one space
    // between; for one that is not words, a mark and the text case-folded whole.
    static QString LongKeyText(QStringView text, const std::vector<WordSpan>& spans, bool shaped)
    {
        if (!shaped)
            return u'\1' + Fold(text);
        QString key;
        for (const WordSpan& span : spans) {
            if (!key.isEmpty())
                key += u' ';
            key += Fold(text.mid(span.start, span.length));
        }
        return key;
    }

    // An idea equal to the text (trimmed, case-folded) is not new. Read as a tag: the words and
    // texts it may add change no count.
    void MarkKnown(const QString& line)
    {
        const auto found = m_tallies.find(ReadTagText(line.simplified()).idea);
        if (found != m_tallies.end())
            found->second.known = true;
    }

    // A word as written, numbered, folded once.
    TitleWord ReadWord(QStringView text)
    {
        const uint32_t surface = m_surfaces.Number(text);
        if (surface == m_foldedOfSurface.size()) {
            const QString folded = Fold(text);
            const uint32_t number = m_foldedWords.Number(folded);
            if (number == m_wordTraits.size())
                m_wordTraits.push_back(
                    {FillerWords().contains(folded), HasUnsegmentedScript(folded)});
            m_foldedOfSurface.push_back(number);
        }
        const uint32_t folded = m_foldedOfSurface[surface];
        const auto [filler, unsegmented] = m_wordTraits[folded];
        return {surface, folded, filler, unsegmented, false};
    }

    // The views and sources of each idea, each video counted once, and the form most of its
    // videos use (ties to the form first in code-unit order). The occurrences are in video order.
    void CountVideosAndForms()
    {
        // By idea and form: the videos using the form.
        boost::unordered_flat_map<std::pair<uint32_t, WordNumbers>, Tally,
                                  boost::hash<std::pair<uint32_t, WordNumbers>>>
            forms;
        for (uint32_t r : m_rowsByVideo) {
            const uint32_t video = m_videoOfRow[r];
            const auto [first, end] = m_occurrencesOfRow[r];
            for (uint32_t o = first; o < end; ++o) {
                const Occurrence& occurrence = m_occurrences[o];
                const uint32_t idea = m_ideaOfText[occurrence.text];
                if (idea == None)
                    continue;
                Idea& made = m_ideas[idea];
                if (made.lastVideo != video) {
                    made.lastVideo = video;
                    made.views = SaturatingAdd(made.views, m_videoViews[video]);
                }
                Tally& form = forms[{idea, FormOf(occurrence)}];
                if (form.lastVideo != video) {
                    form.lastVideo = video;
                    ++form.videos;
                }
            }
        }
        for (const auto& [key, tally] : forms) {
            Idea& idea = m_ideas[key.first];
            if (tally.videos > idea.formVideos ||
                (tally.videos == idea.formVideos &&
                 FormText(key.second).compare(FormText(idea.form)) < 0)) {
                idea.form = key.second;
                idea.formVideos = tally.videos;
            }
        }
    }

    // Distinct keywords (by their text exactly) whose rows hold each idea.
    void CountKeywords()
    {
        for (uint32_t r : OrderByGroup(m_keywordOfRow, m_keywords.Count())) {
            const uint32_t keyword = m_keywordOfRow[r];
            const auto [first, end] = m_occurrencesOfRow[r];
            for (uint32_t o = first; o < end; ++o) {
                const uint32_t idea = m_ideaOfText[m_occurrences[o].text];
                if (idea != None && m_ideas[idea].lastKeyword != keyword) {
                    m_ideas[idea].lastKeyword = keyword;
                    ++m_ideas[idea].keywords;
                }
            }
        }
    }

    WordNumbers FormOf(const Occurrence& occurrence) const
    {
        if (occurrence.titleWords == 0)
            return m_tagReadings[occurrence.at].form;
        WordNumbers form{None, None, None, None};
        for (uint32_t k = 0; k < occurrence.titleWords; ++k)
            form[k] = m_titleWords[occurrence.at + k].surface;
        return form;
    }

    QString FormText(const WordNumbers& form) const
    {
        if (form[0] == Long)
            return m_formTexts.Text(form[1]);
        return JoinWords(form, [&](uint32_t surface) { return m_surfaces.Text(surface); });
    }

    QString FoldedText(const WordNumbers& key) const
    {
        if (key[0] == Long) {
            const QString& text = m_longTexts.Text(key[1]);
            return text.startsWith(u'\1') ? text.mid(1) : text;
        }
        return JoinWords(key, [&](uint32_t folded) { return m_foldedWords.Text(folded); });
    }

    template <typename TextOf> static QString JoinWords(const WordNumbers& words, TextOf textOf)
    {
        QString text;
        for (uint32_t word : words) {
            if (word == None)
                break;
            if (!text.isEmpty())
                text += u' ';
            text += textOf(word);
        }
        return text;
    }

    const std::vector<IdeaSourceRow>& m_rows;
    std::vector<uint32_t> m_videoOfRow;
    std::vector<uint32_t> m_rowsByVideo;
    std::vector<qint64> m_videoViews;
    std::vector<uint32_t> m_keywordOfRow;
    TextNumbers m_keywords;

    TextNumbers m_surfaces;
    // By surface word.
    std::vector<uint32_t> m_foldedOfSurface;
    TextNumbers m_foldedWords;
    // By folded word: filler, of a script written without spaces.
    std::vector<std::pair<bool, bool>> m_wordTraits;
    std::vector<TitleWord> m_titleWords;
    boost::unordered_flat_map<QString, uint32_t, TextHash, std::equal_to<>> m_readingOfTag;
    std::vector<TagReading> m_tagReadings;
    TextNumbers m_longTexts;
    TextNumbers m_formTexts;

    // The texts found, by their key.
    boost::unordered_flat_map<WordNumbers, Tally, boost::hash<WordNumbers>> m_tallies;
    // By text number: its idea's number; None when it is none.
    std::vector<uint32_t> m_ideaOfText;
    std::vector<Occurrence> m_occurrences;
    std::vector<std::pair<uint32_t, uint32_t>> m_occurrencesOfRow;
    std::vector<Idea> m_ideas;
};

} // namespace

std::vector<KeywordIdea> FindKeywordIdeas(const std::vector<IdeaSourceRow>& rows,
                                          const QStringList& keywordLines,
                                          const IdeaOptions& options)
{
    return IdeaFinder(rows).Find(keywordLines, options);
}

QStringList NewKeywordLines(const QStringList& keywordLines, const QStringList& ideas)
{
    QSet<QString> present;
    for (const QString& line : keywordLines)
        present.insert(Fold(KeywordOfLine(line)));
    QStringList added;
    for (const QString& idea : ideas) {
        const QString line = KeywordOfLine(idea);
        if (line.isEmpty())
            continue;
        const QString folded = Fold(line);
        if (present.contains(folded))
            continue;
        present.insert(folded);
        added.append(line);
    }
    return added;
}

std::vector<IdeaSourceRow> IdeaSourceRows(const ResultsModel& model)
{
    std::vector<IdeaSourceRow> rows;
    rows.reserve(size_t(model.RowCount()));
    for (int i = 0; i < model.RowCount(); ++i) {
        const ResultRow& row = model.Row(i);
        const VideoRecord& record = *row.record;
        rows.push_back(
            {record.id, record.keyword, record.title, record.viewCount, row.extras.tags});
    }
    return rows;
}

const std::array<QString, IdeaColumnCount>& IdeaColumnCaptions()
{
    static const std::array<QString, IdeaColumnCount> captions{
        QStringLiteral("Idea"), QStringLiteral("Videos"), QStringLiteral("Keywords"),
        QStringLiteral("Views"), QStringLiteral("Source")};
    return captions;
}

QString IdeaSourceText(IdeaSource source)
{
    switch (source) {
    case IdeaSource::Tag:
        return QStringLiteral("tag");
    case IdeaSource::Title:
        return QStringLiteral("title");
    case IdeaSource::Both:
        return QStringLiteral("both");
    }
    return QString();
}

QStringList IdeaCells(const KeywordIdea& idea)
{
    return {idea.text, QString::number(idea.videos), QString::number(idea.keywords),
            QString::number(idea.views), IdeaSourceText(idea.source)};
}
