#include "ideas/KeywordIdeas.h"

#include "table/ResultsModel.h"
#include "uYouTubeData.h"

#include <QChar>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

// Texts kept once each in one buffer, found again by their text. Open addressing, so a lookup
// by a view into a title allocates nothing.
class TextTable
{
public:
    uint32_t Find(QStringView text, size_t hash) const
    {
        if (m_slots.empty())
            return None;
        for (size_t slot = hash & m_mask;; slot = (slot + 1) & m_mask) {
            const uint32_t index = m_slots[slot];
            if (index == None)
                return None;
            if (m_entries[index].hash == uint32_t(hash) && Text(index) == text)
                return index;
        }
    }

    // The text must not be in the table yet.
    uint32_t Insert(QStringView text, size_t hash)
    {
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            Grow();
        const auto index = uint32_t(m_entries.size());
        m_entries.push_back({m_chars.size(), uint32_t(text.size()), uint32_t(hash)});
        m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
        size_t slot = hash & m_mask;
        while (m_slots[slot] != None)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = index;
        return index;
    }

    QStringView Text(uint32_t index) const
    {
        const Entry& entry = m_entries[index];
        return QStringView(m_chars.data() + entry.offset, qsizetype(entry.length));
    }

    void Reserve(size_t count)
    {
        m_entries.reserve(count);
        while (m_slots.size() < count * 2)
            Grow();
    }

private:
    struct Entry
    {
        size_t offset;
        uint32_t length;
        // The low bits of the full hash, to rehash without reading the text again.
        uint32_t hash;
    };

    void Grow()
    {
        const size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
        m_slots.assign(size, None);
        m_mask = size - 1;
        for (uint32_t index = 0; index < m_entries.size(); ++index) {
            size_t slot = m_entries[index].hash & m_mask;
            while (m_slots[slot] != None)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = index;
        }
    }

    std::vector<char16_t> m_chars;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_slots;
    size_t m_mask = 0;
};

// A hash map from a small key to an index, open addressing.
template <typename Key, typename Hash> class IndexMap
{
public:
    uint32_t Find(const Key& key) const
    {
        if (m_values.empty())
            return None;
        for (size_t slot = Hash()(key) & m_mask;; slot = (slot + 1) & m_mask) {
            if (m_values[slot] == None)
                return None;
            if (m_keys[slot] == key)
                return m_values[slot];
        }
    }

    // The key's index; when absent, value is stored for it and returned.
    uint32_t FindOrInsert(const Key& key, uint32_t value)
    {
        if ((m_count + 1) * 2 > m_values.size())
            Grow();
        size_t slot = Hash()(key) & m_mask;
        for (; m_values[slot] != None; slot = (slot + 1) & m_mask) {
            if (m_keys[slot] == key)
                return m_values[slot];
        }
        m_keys[slot] = key;
        m_values[slot] = value;
        ++m_count;
        return value;
    }

    void Reserve(size_t count)
    {
        while (m_values.size() < count * 2)
            Grow();
    }

private:
    void Grow()
    {
        const size_t size = m_values.empty() ? 64 : m_values.size() * 2;
        std::vector<Key> keys(size);
        std::vector<uint32_t> values(size, None);
        m_mask = size - 1;
        for (size_t old = 0; old < m_values.size(); ++old) {
            if (m_values[old] == None)
                continue;
            size_t slot = Hash()(m_keys[old]) & m_mask;
            while (values[slot] != None)
                slot = (slot + 1) & m_mask;
            keys[slot] = m_keys[old];
            values[slot] = m_values[old];
        }
        m_keys.swap(keys);
        m_values.swap(values);
    }

    std::vector<Key> m_keys;
    std::vector<uint32_t> m_values;
    size_t m_count = 0;
    size_t m_mask = 0;
};

uint64_t Mix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

struct MixHash
{
    size_t operator()(uint64_t key) const { return size_t(Mix(key)); }
};

// Filler words, case-folded: articles, prepositions, conjunctions, possessives and forms of
// "to be" in English, French, German, Spanish, Portuguese and Italian. Words that are also
// common words of meaning in another of these languages ("son", "sin", "con", "ton", "par") are
// left off.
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

bool IsWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

bool IsApostrophe(char32_t c)
{
    return c == u'\'' || c == 0x2019;
}

bool IsSpace(char32_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return QChar::isSpace(c);
}

// The code point at i and its length in code units.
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
    for (qsizetype i = 0; i < word.size();) {
        const auto [c, length] = CodePointAt(word, i);
        i += length;
        if (c < 0x0E00)
            continue;
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo:
        case QChar::Script_Thai:
        case QChar::Script_Lao:
        case QChar::Script_Khmer:
        case QChar::Script_Myanmar:
            return true;
        default:
            break;
        }
    }
    return false;
}

// NFC, simple case folding, U+2019 read as an apostrophe.
QString Fold(QStringView text)
{
    QString normal = text.toString();
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            normal = normal.normalized(QString::NormalizationForm_C);
            break;
        }
    }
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

struct WordSpan
{
    qsizetype start;
    qsizetype length;
    // Only white space between this word and the one before it.
    bool joined;
};

void SplitWords(QStringView text, std::vector<WordSpan>& words)
{
    words.clear();
    bool onlySpace = false;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        auto [c, length] = CodePointAt(text, i);
        if (!IsWordChar(c)) {
            if (!IsSpace(c))
                onlySpace = false;
            i += length;
            continue;
        }
        const qsizetype start = i;
        i += length;
        while (i < size) {
            std::tie(c, length) = CodePointAt(text, i);
            if (IsWordChar(c)) {
                i += length;
            } else if (IsApostrophe(c) && i + 1 < size &&
                       IsWordChar(CodePointAt(text, i + 1).first)) {
                i += length;
            } else {
                break;
            }
        }
        words.push_back({start, i - start, onlySpace && !words.empty()});
        onlySpace = true;
    }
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

constexpr int MaxPhraseWords = 4;
constexpr int VariantBits = 15;
constexpr uint32_t VariantLimit = (1u << VariantBits) - 1;
// A form is either the words' letter-case variants packed (up to four words), or, with this bit
// set, the index of its text in the form texts.
constexpr uint64_t TextForm = uint64_t(1) << 63;
// In an occurrence, marks an idea found as a tag.
constexpr uint32_t FromTag = 1u << 31;

struct TallyKey
{
    uint64_t form = 0;
    uint32_t rank = 0;
    bool operator==(const TallyKey& other) const
    {
        return form == other.form && rank == other.rank;
    }
};

struct TallyHash
{
    size_t operator()(const TallyKey& key) const { return size_t(Mix(key.form ^ Mix(key.rank))); }
};

// Everything the rows' sources map to: words, phrases as paths of words, other texts as wholes.
class IdeaIndex
{
public:
    explicit IdeaIndex(size_t rows)
    {
        m_surfaceWords.Reserve(std::min<size_t>(rows * 2 + 1024, size_t(1) << 22));
        m_foldedWords.Reserve(std::min<size_t>(rows + 1024, size_t(1) << 22));
        m_edges.Reserve(std::min<size_t>(rows * 8 + 1024, size_t(1) << 25));
    }

    // Appends the occurrences of the row's title phrases and tags.
    void AddRow(const IdeaSourceRow& row)
    {
        AddTitle(row.title);
        if (row.tags) {
            for (const QString& tag : *row.tags)
                AddTag(tag);
        }
    }

    // The idea a text stands for, without adding anything; None when no source had it.
    uint32_t FindIdea(const QString& text) const
    {
        const QString simple = text.simplified();
        std::vector<WordSpan> words;
        SplitWords(simple, words);
        uint32_t node = None;
        if (IsWordShaped(simple, words)) {
            for (const WordSpan& span : words) {
                const QString folded = Fold(QStringView(simple).mid(span.start, span.length));
                const uint32_t word = m_foldedWords.Find(folded, qHash(folded));
                if (word == None)
                    return None;
                node = node == None ? m_words[word].node : m_edges.Find(EdgeKey(node, word));
                if (node == None)
                    return None;
            }
        } else {
            const QString folded = Fold(simple);
            const uint32_t whole = m_wholeTexts.Find(folded, qHash(folded));
            if (whole == None)
                return None;
            node = m_wholeNodes[whole];
        }
        return m_ideaOfNode[node];
    }

    // The case-folded text of an idea.
    QString FoldedText(uint32_t idea) const
    {
        const uint32_t node = m_nodeOfIdea[idea];
        if (m_nodes[node].word == None)
            return m_wholeTexts.Text(m_nodes[node].parent).toString();
        QString text;
        for (uint32_t word : PathWords(node)) {
            if (!text.isEmpty())
                text.append(u' ');
            text.append(m_foldedWords.Text(word));
        }
        return text;
    }

    // The text an idea shows in one of its forms.
    QString FormText(uint32_t idea, uint64_t form) const
    {
        if (form & TextForm)
            return m_formTexts.Text(uint32_t(form & ~TextForm)).toString();
        QString text;
        int k = 0;
        for (uint32_t word : PathWords(m_nodeOfIdea[idea])) {
            const uint32_t variant = uint32_t(form >> (VariantBits * k++)) & VariantLimit;
            uint32_t surface = m_words[word].firstSurface;
            for (uint32_t v = 0; v < variant; ++v)
                surface = m_surfaceInfo[surface].nextVariant;
            if (!text.isEmpty())
                text.append(u' ');
            text.append(m_surfaceWords.Text(surface));
        }
        return text;
    }

    size_t IdeaCount() const { return m_nodeOfIdea.size(); }

    // The occurrences so far: the idea (with FromTag when a tag) and its form.
    const std::vector<uint32_t>& OccurrenceIdeas() const { return m_occurrenceIdeas; }
    const std::vector<uint64_t>& OccurrenceForms() const { return m_occurrenceForms; }

private:
    struct Node
    {
        // The node of the phrase one word shorter; for a whole text, the index of its text.
        uint32_t parent;
        // The phrase's last word; None for a whole text.
        uint32_t word;
    };

    struct FoldedWord
    {
        uint32_t node;
        uint32_t firstSurface = None;
        uint32_t lastSurface = None;
        uint32_t variants = 0;
        bool filler = false;
        bool unsegmented = false;
    };

    struct SurfaceWord
    {
        uint32_t word;
        uint32_t variant;
        uint32_t nextVariant = None;
    };

    // One word of a title or tag, mapped.
    struct MappedWord
    {
        uint32_t word;
        uint32_t variant;
        bool joined;
    };

    static uint64_t EdgeKey(uint32_t node, uint32_t word) { return (uint64_t(node) << 32) | word; }

    uint32_t NewNode(uint32_t parent, uint32_t word)
    {
        m_nodes.push_back({parent, word});
        m_ideaOfNode.push_back(None);
        return uint32_t(m_nodes.size() - 1);
    }

    uint32_t Child(uint32_t node, uint32_t word)
    {
        const uint32_t next = uint32_t(m_nodes.size());
        const uint32_t child = m_edges.FindOrInsert(EdgeKey(node, word), next);
        if (child == next)
            NewNode(node, word);
        return child;
    }

    std::vector<uint32_t> PathWords(uint32_t node) const
    {
        std::vector<uint32_t> words;
        for (; node != None; node = m_nodes[node].parent)
            words.push_back(m_nodes[node].word);
        std::reverse(words.begin(), words.end());
        return words;
    }

    // The surface word's entry, added (with its folded word) when new.
    uint32_t SurfaceWordOf(QStringView text)
    {
        const size_t hash = qHash(text);
        const uint32_t found = m_surfaceWords.Find(text, hash);
        if (found != None)
            return found;
        const QString folded = Fold(text);
        const size_t foldedHash = qHash(folded);
        uint32_t word = m_foldedWords.Find(folded, foldedHash);
        if (word == None) {
            word = m_foldedWords.Insert(folded, foldedHash);
            FoldedWord made{NewNode(None, word)};
            made.filler = FillerWords().contains(folded);
            made.unsegmented = HasUnsegmentedScript(folded);
            m_words.push_back(made);
        }
        FoldedWord& info = m_words[word];
        const uint32_t surface = m_surfaceWords.Insert(text, hash);
        m_surfaceInfo.push_back({word, info.variants++});
        if (info.lastSurface == None)
            info.firstSurface = surface;
        else
            m_surfaceInfo[info.lastSurface].nextVariant = surface;
        info.lastSurface = surface;
        return surface;
    }

    void MapWords(QStringView text)
    {
        SplitWords(text, m_spans);
        m_mapped.clear();
        for (const WordSpan& span : m_spans) {
            const SurfaceWord& surface =
                m_surfaceInfo[SurfaceWordOf(text.mid(span.start, span.length))];
            m_mapped.push_back({surface.word, surface.variant, span.joined});
        }
    }

    // The form of the words first .. last of m_mapped; text() gives what they show.
    template <typename ShownText> uint64_t FormOf(size_t first, size_t last, ShownText text)
    {
        uint64_t form = 0;
        for (size_t k = first; k <= last; ++k) {
            if (k - first >= MaxPhraseWords || m_mapped[k].variant >= VariantLimit)
                return TextFormOf(text());
            form |= uint64_t(m_mapped[k].variant) << (VariantBits * (k - first));
        }
        return form;
    }

    uint64_t TextFormOf(const QString& text)
    {
        const size_t hash = qHash(text);
        uint32_t index = m_formTexts.Find(text, hash);
        if (index == None)
            index = m_formTexts.Insert(text, hash);
        return TextForm | index;
    }

    void Occur(uint32_t node, uint64_t form, bool tag)
    {
        uint32_t& idea = m_ideaOfNode[node];
        if (idea == None) {
            idea = uint32_t(m_nodeOfIdea.size());
            m_nodeOfIdea.push_back(node);
        }
        m_occurrenceIdeas.push_back(idea | (tag ? FromTag : 0));
        m_occurrenceForms.push_back(form);
    }

    void AddTitle(const QString& title)
    {
        MapWords(title);
        const size_t count = m_mapped.size();
        for (size_t first = 0; first < count; ++first) {
            const FoldedWord& firstWord = m_words[m_mapped[first].word];
            if (firstWord.filler || firstWord.unsegmented)
                continue;
            uint32_t node = firstWord.node;
            for (size_t last = first + 1; last < count && last - first < MaxPhraseWords; ++last) {
                const MappedWord& word = m_mapped[last];
                if (!word.joined || m_words[word.word].unsegmented)
                    break;
                node = Child(node, word.word);
                if (m_words[word.word].filler)
                    continue;
                const uint64_t form = FormOf(first, last, [&] {
                    QString text;
                    for (size_t k = first; k <= last; ++k) {
                        if (k > first)
                            text.append(u' ');
                        text.append(QStringView(title).mid(m_spans[k].start, m_spans[k].length));
                    }
                    return text;
                });
                Occur(node, form, false);
            }
        }
    }

    void AddTag(const QString& tag)
    {
        const QStringView trimmed = QStringView(tag).trimmed();
        if (trimmed.isEmpty())
            return;
        const size_t hash = qHash(trimmed);
        uint32_t known = m_tagTexts.Find(trimmed, hash);
        if (known == None) {
            known = m_tagTexts.Insert(trimmed, hash);
            m_tags.push_back(MapTag(trimmed.toString().simplified()));
        }
        Occur(m_tags[known].first, m_tags[known].second, true);
    }

    // The node and form of a tag, trimmed and with one space inside.
    std::pair<uint32_t, uint64_t> MapTag(const QString& simple)
    {
        SplitWords(simple, m_spans);
        if (IsWordShaped(simple, m_spans)) {
            MapWords(simple);
            uint32_t node = m_words[m_mapped.front().word].node;
            for (size_t k = 1; k < m_mapped.size(); ++k)
                node = Child(node, m_mapped[k].word);
            return {node, FormOf(0, m_mapped.size() - 1, [&] { return simple; })};
        }
        const QString folded = Fold(simple);
        const size_t hash = qHash(folded);
        uint32_t whole = m_wholeTexts.Find(folded, hash);
        if (whole == None) {
            whole = m_wholeTexts.Insert(folded, hash);
            m_wholeNodes.push_back(NewNode(whole, None));
        }
        return {m_wholeNodes[whole], TextFormOf(simple)};
    }

    TextTable m_surfaceWords;
    std::vector<SurfaceWord> m_surfaceInfo;
    TextTable m_foldedWords;
    std::vector<FoldedWord> m_words;
    TextTable m_wholeTexts;
    std::vector<uint32_t> m_wholeNodes;
    TextTable m_tagTexts;
    std::vector<std::pair<uint32_t, uint64_t>> m_tags;
    TextTable m_formTexts;

    std::vector<Node> m_nodes;
    IndexMap<uint64_t, MixHash> m_edges;
    std::vector<uint32_t> m_ideaOfNode;
    std::vector<uint32_t> m_nodeOfIdea;

    std::vector<uint32_t> m_occurrenceIdeas;
    std::vector<uint64_t> m_occurrenceForms;

    std::vector<WordSpan> m_spans;
    std::vector<MappedWord> m_mapped;
};

// The row indexes ordered by their group (stable), groups numbered 0 .. groupCount - 1.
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

qint64 SaturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

std::vector<KeywordIdea> FindKeywordIdeas(const std::vector<IdeaSourceRow>& rows,
                                          const QStringList& keywordLines,
                                          const IdeaOptions& options)
{
    const size_t rowCount = rows.size();
    IdeaIndex index(rowCount);
    std::vector<size_t> rowStart(rowCount + 1, 0);

    // Videos by id and keywords by text, numbered in row order.
    QHash<QString, uint32_t> videoIds;
    videoIds.reserve(qsizetype(rowCount));
    QHash<QString, uint32_t> keywordIds;
    std::vector<uint32_t> videoOfRow(rowCount), keywordOfRow(rowCount);
    std::vector<qint64> videoViews;
    uint32_t keyword = None;
    for (size_t r = 0; r < rowCount; ++r) {
        const IdeaSourceRow& row = rows[r];
        index.AddRow(row);
        rowStart[r + 1] = index.OccurrenceIdeas().size();

        uint32_t video = uint32_t(videoViews.size());
        if (!row.videoId.isEmpty()) {
            auto found = videoIds.constFind(row.videoId);
            if (found == videoIds.constEnd())
                found = videoIds.insert(row.videoId, video);
            video = *found;
        }
        if (video == videoViews.size())
            videoViews.push_back(0);
        videoViews[video] = std::max(videoViews[video], std::max<qint64>(0, row.views));
        videoOfRow[r] = video;

        // Rows of a keyword mostly come together.
        if (r == 0 || row.keyword != rows[r - 1].keyword) {
            auto found = keywordIds.constFind(row.keyword);
            if (found == keywordIds.constEnd())
                found = keywordIds.insert(row.keyword, uint32_t(keywordIds.size()));
            keyword = *found;
        }
        keywordOfRow[r] = keyword;
    }

    const std::vector<uint32_t>& occurrenceIdeas = index.OccurrenceIdeas();
    const size_t ideaCount = index.IdeaCount();

    // Videos, views and sources, visiting each video's rows together.
    const std::vector<uint32_t> byVideo = OrderByGroup(videoOfRow, videoViews.size());
    std::vector<int> videos(ideaCount, 0), keywords(ideaCount, 0);
    std::vector<qint64> views(ideaCount, 0);
    std::vector<uint8_t> sources(ideaCount, 0);
    {
        std::vector<uint32_t> lastVideo(ideaCount, None);
        for (uint32_t r : byVideo) {
            const uint32_t video = videoOfRow[r];
            for (size_t at = rowStart[r]; at < rowStart[r + 1]; ++at) {
                const uint32_t idea = occurrenceIdeas[at] & ~FromTag;
                sources[idea] |= (occurrenceIdeas[at] & FromTag) ? 1 : 2;
                if (lastVideo[idea] != video) {
                    lastVideo[idea] = video;
                    ++videos[idea];
                    views[idea] = SaturatingAdd(views[idea], videoViews[video]);
                }
            }
        }
    }

    const int minVideos = std::max(2, options.minVideos);
    std::vector<bool> excluded(ideaCount, false);
    auto exclude = [&](const QString& text) {
        const uint32_t idea = index.FindIdea(text);
        if (idea != None)
            excluded[idea] = true;
    };
    for (const QString& line : keywordLines)
        exclude(line);
    for (auto it = keywordIds.cbegin(); it != keywordIds.cend(); ++it)
        exclude(it.key());

    std::vector<uint32_t> ranked;
    std::vector<bool> kept(ideaCount, false);
    for (uint32_t idea = 0; idea < ideaCount; ++idea) {
        if (videos[idea] >= minVideos && !excluded[idea]) {
            ranked.push_back(idea);
            kept[idea] = true;
        }
    }

    // Keywords, visiting each keyword's rows together, for the ideas kept only.
    {
        const std::vector<uint32_t> byKeyword = OrderByGroup(keywordOfRow, keywordIds.size());
        std::vector<uint32_t> lastKeyword(ideaCount, None);
        for (uint32_t r : byKeyword) {
            const uint32_t kw = keywordOfRow[r];
            for (size_t at = rowStart[r]; at < rowStart[r + 1]; ++at) {
                const uint32_t idea = occurrenceIdeas[at] & ~FromTag;
                if (lastKeyword[idea] != kw && kept[idea]) {
                    lastKeyword[idea] = kw;
                    ++keywords[idea];
                }
            }
        }
    }

    // Videos and views first; the text only where those tie.
    std::sort(ranked.begin(), ranked.end(), [&](uint32_t a, uint32_t b) {
        if (videos[a] != videos[b])
            return videos[a] > videos[b];
        if (views[a] != views[b])
            return views[a] > views[b];
        return a < b;
    });
    const size_t shown =
        options.top > 0 ? std::min(ranked.size(), size_t(options.top)) : ranked.size();
    for (size_t first = 0; first < shown;) {
        size_t end = first + 1;
        while (end < ranked.size() && videos[ranked[end]] == videos[ranked[first]] &&
               views[ranked[end]] == views[ranked[first]])
            ++end;
        if (end - first > 1) {
            std::vector<std::pair<QString, uint32_t>> texts;
            texts.reserve(end - first);
            for (size_t k = first; k < end; ++k)
                texts.emplace_back(index.FoldedText(ranked[k]), ranked[k]);
            std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
                return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
            });
            for (size_t k = first; k < end; ++k)
                ranked[k] = texts[k - first].second;
        }
        first = end;
    }
    ranked.resize(shown);

    // The forms of the ideas shown, each counted once per video.
    std::vector<uint32_t> rankOf(ideaCount, None);
    for (uint32_t rank = 0; rank < ranked.size(); ++rank)
        rankOf[ranked[rank]] = rank;
    struct Tally
    {
        TallyKey key;
        int videos = 0;
        uint32_t lastVideo = None;
    };
    std::vector<Tally> tallies;
    IndexMap<TallyKey, TallyHash> tallyIndex;
    const std::vector<uint64_t>& occurrenceForms = index.OccurrenceForms();
    for (uint32_t r : byVideo) {
        const uint32_t video = videoOfRow[r];
        for (size_t at = rowStart[r]; at < rowStart[r + 1]; ++at) {
            const uint32_t rank = rankOf[occurrenceIdeas[at] & ~FromTag];
            if (rank == None)
                continue;
            const TallyKey key{occurrenceForms[at], rank};
            const uint32_t t = tallyIndex.FindOrInsert(key, uint32_t(tallies.size()));
            if (t == tallies.size())
                tallies.push_back({key});
            if (tallies[t].lastVideo != video) {
                tallies[t].lastVideo = video;
                ++tallies[t].videos;
            }
        }
    }
    std::vector<uint32_t> best(ranked.size(), None);
    std::vector<QString> bestText(ranked.size());
    for (uint32_t t = 0; t < tallies.size(); ++t) {
        const Tally& tally = tallies[t];
        const uint32_t rank = tally.key.rank;
        const uint32_t idea = ranked[rank];
        if (best[rank] != None) {
            const Tally& held = tallies[best[rank]];
            if (tally.videos < held.videos)
                continue;
            if (tally.videos == held.videos) {
                if (bestText[rank].isNull())
                    bestText[rank] = index.FormText(idea, held.key.form);
                QString text = index.FormText(idea, tally.key.form);
                if (QStringView(text).compare(QStringView(bestText[rank]), Qt::CaseSensitive) >= 0)
                    continue;
                bestText[rank] = std::move(text);
                best[rank] = t;
                continue;
            }
        }
        best[rank] = t;
        bestText[rank] = QString();
    }

    std::vector<KeywordIdea> ideas;
    ideas.reserve(ranked.size());
    for (uint32_t rank = 0; rank < ranked.size(); ++rank) {
        const uint32_t idea = ranked[rank];
        KeywordIdea made;
        made.text = bestText[rank].isNull() ? index.FormText(idea, tallies[best[rank]].key.form)
                                            : bestText[rank];
        made.videos = videos[idea];
        made.keywords = keywords[idea];
        made.views = views[idea];
        made.source = sources[idea] == 1   ? IdeaSource::Tag
                      : sources[idea] == 2 ? IdeaSource::Title
                                           : IdeaSource::Both;
        ideas.push_back(std::move(made));
    }
    return ideas;
}

std::vector<IdeaSourceRow> IdeaSourceRows(const ResultsModel& model)
{
    std::vector<IdeaSourceRow> rows;
    rows.reserve(size_t(model.RowCount()));
    for (int i = 0; i < model.RowCount(); ++i) {
        const TYouTubeItem& record = *model.Row(i).record;
        rows.push_back({record.id, record.keyword, record.title, record.viewCount, std::nullopt});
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
