/*
 * Builds a reproducible table of awkward IdeaSourceRow values and a text listing of the ideas a
 * finder returns for it. HardIdeaRows draws spellings from HardIdeaWords, joins them with
 * HardIdeaSeparators and mixes in HardIdeaOddTags, all from one QRandomGenerator seeded by the
 * caller, so the same count and seed always give the same rows. HardIdeasListing runs a finder
 * over those rows once for each entry of HardIdeaCases, passing HardIdeaKeywordLines when the case
 * asks for them. It writes each idea's cells with the text passed through HardIdeaEscaped, so that
 * invisible or unpaired characters stay readable in the listing.
 */
#pragma once

// Rows that the ideas find hard, made by a seeded generator (the same on every machine): letter
// case and NFC/NFD variants of one word, both apostrophes, filler words, Han, Thai, Lao, Korean,
// Cyrillic, Greek and emoji, letters outside the BMP, odd white space, lone surrogates, negative
// and saturating view counts, blank and repeated tags, tags that are not words, rows without an id
// or without tags, and videos found under several keywords.

#include "core/ideas/KeywordIdeas.h"

#include <QRandomGenerator>
#include <QStringList>

#include <limits>
#include <vector>

// Each inner list is one word in its spellings.
inline const QList<QStringList>& HardIdeaWords()
{
    // Built once on first call and returned by reference. The order and count of these entries
    // feed random.bounded in HardIdeaRows, so adding, removing or reordering any entry changes
    // every row drawn after it, and with them the listing compared against the stored data.
    static const QList<QStringList> words = {
        {QStringLiteral("Café"), QStringLiteral("café"), QStringLiteral("CAFÉ"),
         QStringLiteral("Cafe\u0301"), QStringLiteral("cafe\u0301")},
        {QStringLiteral("été"), QStringLiteral("ÉTÉ"), QStringLiteral("e\u0301te\u0301")},
        {QStringLiteral("straße"), QStringLiteral("Straße"), QStringLiteral("STRAẞE"),
         QStringLiteral("STRASSE")},
        {QStringLiteral("don't"), QStringLiteral("Don’t"), QStringLiteral("DON'T"),
         QStringLiteral("don’t")},
        {QStringLiteral("rock'n'roll"), QStringLiteral("Rock’n’Roll")},
        {QStringLiteral("naïve"), QStringLiteral("nai\u0308ve"), QStringLiteral("NAÏVE")},
        {QStringLiteral("σοφός"), QStringLiteral("ΣΟΦΌΣ"), QStringLiteral("Σοφός")},
        {QStringLiteral("Москва"), QStringLiteral("москва"), QStringLiteral("МОСКВА")},
        {QStringLiteral("서울"),
         QStringLiteral("\u1109\u1165\u110B\u116E\u11AF")}, // the second in conjoining jamo (NFD)
        {QStringLiteral("여행")},
        {QStringLiteral("東京")},
        {QStringLiteral("夜景")},
        {QStringLiteral("ラーメン")},
        {QStringLiteral("กรุงเทพ")},
        {QStringLiteral("ສະບາຍດີ")},
        {QStringLiteral("\U00010400\U00010428"),
         QStringLiteral("\U00010428\U00010428")}, // Deseret, outside the BMP
        {QStringLiteral("\u212Aelvin"), QStringLiteral("Kelvin"),
         QStringLiteral("kelvin")},                                    // the Kelvin sign
        {QStringLiteral("\u212Bngstrom"), QStringLiteral("Ångstrom")}, // the Angstrom sign
        {QStringLiteral("ǅemal"), QStringLiteral("ǆemal"), QStringLiteral("Ǆemal")},
        {QStringLiteral("İstanbul"), QStringLiteral("istanbul")},
        {QStringLiteral("x²"), QStringLiteral("X²")},
        {QStringLiteral("١٢٣")},
        {QStringLiteral("2024")},
        {QStringLiteral("guitar"), QStringLiteral("Guitar"), QStringLiteral("GUITAR")},
        {QStringLiteral("lesson"), QStringLiteral("Lesson"), QStringLiteral("LESSON")},
        {QStringLiteral("easy"), QStringLiteral("Easy")},
        {QStringLiteral("tips"), QStringLiteral("Tips")},
        {QStringLiteral("live"), QStringLiteral("LIVE")},
        {QStringLiteral("the"), QStringLiteral("The"), QStringLiteral("THE")},
        {QStringLiteral("of"), QStringLiteral("Of")},
        {QStringLiteral("de"), QStringLiteral("De")},
        {QStringLiteral("la")},
        {QStringLiteral("die"), QStringLiteral("Die")},
        {QStringLiteral("und")},
        {QStringLiteral("à"), QStringLiteral("a\u0300"), QStringLiteral("À")},
        {QStringLiteral("it's"), QStringLiteral("It’s")},
        // Lone surrogates: high, low, and low after a letter whose case changes.
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         QStringLiteral("A") + QChar(0xD800) + QStringLiteral("B")},
        {QStringLiteral("Ä") + QChar(0xDC00) + QStringLiteral("x"),
         QStringLiteral("ä") + QChar(0xDC00) + QStringLiteral("x")},
        {QChar(0xDC00) + QStringLiteral("abc")},
        {QStringLiteral("end") + QChar(0xDBFF)},
        {QStringLiteral("\u0301mark")},
    };
    return words;
}

// Between two title words.
inline const QStringList& HardIdeaSeparators()
{
    // Twenty-four entries, four of them a plain space, so pick returns a single space one time in
    // six. As with the word list, the order and count here shape every generated title.
    static const QStringList separators = {QStringLiteral(" "),
                                           QStringLiteral(" "),
                                           QStringLiteral(" "),
                                           QStringLiteral(" "),
                                           QStringLiteral("  "),
                                           QStringLiteral("\t"),
                                           QStringLiteral("\u00A0"),
                                           QStringLiteral("\u3000"),
                                           QStringLiteral("\u2003"),
                                           QStringLiteral("\n"),
                                           QStringLiteral(" - "),
                                           QStringLiteral(", "),
                                           QStringLiteral("! "),
                                           QStringLiteral(" | "),
                                           QStringLiteral("\u200B"),
                                           QStringLiteral(" ' "),
                                           QStringLiteral(" ’ "),
                                           QStringLiteral("’"),
                                           QStringLiteral(" \U0001F600 "),
                                           QStringLiteral("\U0001F3B8"),
                                           QStringLiteral("/"),
                                           QStringLiteral(" \r\n"),
                                           QStringLiteral("'"),
                                           QStringLiteral(" (\u00A0")};
    return separators;
}

// Tags that are not words with one space between.
inline const QStringList& HardIdeaOddTags()
{
    // The empty string and the blank entries give rows blank tags. The last three end in an
    // unpaired low surrogate after a letter whose case changes, so they only fold together if the
    // surrogate survives case folding.
    static const QStringList tags = {QStringLiteral("c++"),
                                     QStringLiteral("#shorts"),
                                     QStringLiteral("rock & roll"),
                                     QStringLiteral("AC/DC"),
                                     QStringLiteral("ROCK & ROLL"),
                                     QStringLiteral(""),
                                     QStringLiteral("  "),
                                     QStringLiteral("\u3000"),
                                     QStringLiteral("\U0001F3B8"),
                                     QStringLiteral("東京 夜景"),
                                     QStringLiteral("  guitar   lesson "),
                                     QStringLiteral("Guitar\tLesson"),
                                     QStringLiteral("guitar\u00A0lesson"),
                                     QStringLiteral("tips!"),
                                     QStringLiteral("don't!"),
                                     QStringLiteral("don’t!"),
                                     QStringLiteral("a") + QChar(0xDC00),
                                     QStringLiteral("Ä") + QChar(0xDC00),
                                     QStringLiteral("ä") + QChar(0xDC00)};
    return tags;
}

// The keyword lines the generated rows are read against.
inline QStringList HardIdeaKeywordLines()
{
    // Returned by value, so each call builds a new list. It holds an empty line, a line that is
    // only a lone high surrogate, and lines with extra blanks, mixed case and an NFD accent, to
    // check how lines are trimmed and matched.
    return {QStringLiteral(" guitar  LESSON "),
            QStringLiteral("CAFE\u0301"),
            QStringLiteral(""),
            QStringLiteral("don’t stop"),
            QStringLiteral("東京"),
            QStringLiteral("rock & roll"),
            QStringLiteral("easy tips live guitar lesson"),
            QString(QChar(0xD800)),
            QStringLiteral("STRASSE été")};
}

// Rows are made in topics. Each topic fixes five word-list indices and one keyword and yields 5 to
// 24 rows, so words of one topic recur across rows and form shared phrases. A count of zero gives
// an empty vector.
inline std::vector<IdeaSourceRow> HardIdeaRows(int count, quint32 seed)
{
    // Every draw below comes from this one generator in a fixed order. Inserting, removing or
    // reordering any random.bounded call changes all later rows.
    QRandomGenerator random(seed);
    const QList<QStringList>& words = HardIdeaWords();
    // Draws one entry uniformly; every list passed here is non-empty.
    const auto pick = [&](const QStringList& list) {
        return list[int(random.bounded(list.size()))];
    };
    // Picks a word list first and then a spelling, so a word with one spelling is as likely as a
    // word with five, and each of the five is less likely on its own.
    const auto anyWord = [&] { return pick(words[int(random.bounded(words.size()))]); };
    const QStringList keywords = {QStringLiteral("guitar lesson"), QStringLiteral("Guitar Lesson"),
                                  QStringLiteral("café"),          QStringLiteral("東京"),
                                  QStringLiteral("rock & roll"),   QStringLiteral("서울 여행"),
                                  QStringLiteral("Москва"),        QStringLiteral("easy tips")};
    const qint64 most = std::numeric_limits<qint64>::max();
    std::vector<IdeaSourceRow> rows;
    rows.reserve(size_t(count));
    while (int(rows.size()) < count) {
        // A topic: a few words that its rows share, so that phrases repeat.
        QList<int> topic;
        // Indices are drawn with repetition allowed, so a topic may hold fewer than five distinct
        // words.
        for (int t = 0; t < 5; ++t)
            topic.append(int(random.bounded(words.size())));
        const QString keyword = pick(keywords);
        // 5 + bounded(20) gives 5 to 24 rows. The inner loop also stops at count, so the last
        // topic may be cut short.
        const int rowsOfTopic = 5 + int(random.bounded(20));
        for (int v = 0; v < rowsOfTopic && int(rows.size()) < count; ++v) {
            IdeaSourceRow row;
            const int index = int(rows.size());
            // idKind runs from 0 to 11. 0 (one in twelve) leaves the id empty. 1 or 2 copy the id
            // of an earlier row, which may itself be empty; for the first row there is none, so it
            // falls through to its own "v0". Every other value gives "v" plus the row index.
            const quint32 idKind = random.bounded(12);
            if (idKind == 0)
                row.videoId = QString(); // a video of its own
            else if (idKind < 3 && index > 0)
                row.videoId = rows[size_t(random.bounded(index))].videoId;
            else
                row.videoId = QStringLiteral("v%1").arg(index);
            // Nine rows in ten keep the topic's keyword. The tenth draws any keyword, possibly the
            // same one, so a shared id can end up under several keywords.
            row.keyword = random.bounded(10) ? keyword : pick(keywords);
            // viewKind runs from 0 to 29. 0 gives 0 down to -999, 1 gives the qint64 maximum minus
            // 0 to 999, and 2 gives most / 3, three of which sum to 9223372036854775806, one below
            // the maximum. The rest give 0 to 99999.
            const quint32 viewKind = random.bounded(30);
            row.views = viewKind == 0   ? -qint64(random.bounded(1000))
                        : viewKind == 1 ? most - qint64(random.bounded(1000))
                        : viewKind == 2 ? most / 3
                                        : qint64(random.bounded(100000));
            // 0 to 9 words. Zero words gives a title that is empty or only a leading separator.
            const int wordCount = int(random.bounded(10));
            // One title in eight starts with a separator, so a title may begin with white space,
            // punctuation or an emoji.
            QString title = random.bounded(8) ? QString() : pick(HardIdeaSeparators());
            for (int w = 0; w < wordCount; ++w) {
                if (w)
                    title += random.bounded(3) ? QStringLiteral(" ") : pick(HardIdeaSeparators());
                // Two words in three come from the topic, so rows of one topic share words; the
                // others may be any spelling of any word.
                title += random.bounded(3) ? pick(words[topic[int(random.bounded(topic.size()))]])
                                           : anyWord();
            }
            row.title = title;
            // Five rows in six get a tag list, which may be empty when tagCount is 0. The sixth
            // leaves tags unset, which is not the same as an empty list.
            if (random.bounded(6)) {
                QStringList tags;
                const int tagCount = int(random.bounded(9));
                for (int t = 0; t < tagCount; ++t) {
                    // kind 0 (one in ten) takes an odd tag as it is. Kinds 1 to 3 give one word, 4
                    // to 8 give two or three words, and 9 gives four to six.
                    const quint32 kind = random.bounded(10);
                    if (kind == 0) {
                        tags.append(pick(HardIdeaOddTags()));
                        continue;
                    }
                    QString tag;
                    const int length = kind < 4   ? 1
                                       : kind < 9 ? 2 + int(random.bounded(2))
                                                  : 4 + int(random.bounded(3));
                    for (int w = 0; w < length; ++w) {
                        if (w)
                            tag += random.bounded(12) ? QStringLiteral(" ")
                                                      : pick(HardIdeaSeparators());
                        // Half the tag words come from the topic, so tags also repeat across the
                        // topic's rows.
                        tag += random.bounded(2)
                                   ? pick(words[topic[int(random.bounded(topic.size()))]])
                                   : anyWord();
                    }
                    // One tag in ten gets a leading space and a trailing tab.
                    if (random.bounded(10) == 0)
                        tag = QStringLiteral(" ") + tag + QStringLiteral("\t");
                    tags.append(tag);
                    // One tag in fifteen is appended twice in a row, so one row's list holds an
                    // exact duplicate, padding included.
                    if (random.bounded(15) == 0)
                        tags.append(tag);
                }
                row.tags = tags;
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// A text of the listing: ASCII and printable letters as they are; a backslash, white space other
// than a space, controls, format characters and lone surrogates as \uXXXX.
inline QString HardIdeaEscaped(QStringView text)
{
    QString escaped;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            escaped += c;
            escaped += text[++i];
            continue;
        }
        const QChar::Category category = c.category();
        if (c == u'\\' || (c.isSpace() && c != u' ') || category == QChar::Other_Control ||
            category == QChar::Other_Format || category == QChar::Other_Surrogate)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

// One way to read the generated rows: with or without their tags, the options, with or without
// the keyword lines.
struct HardIdeaCase
{
    // Written after "# " as the heading of the case's section.
    const char* name;
    // True reads the rows as generated; false reads the copy whose tag lists are unset.
    bool tags;
    // Copied into IdeaOptions::minVideos.
    int minVideos;
    // Copied into IdeaOptions::top.
    int top;
    // True passes HardIdeaKeywordLines; false passes an empty list.
    bool lines;
};

inline const std::vector<HardIdeaCase>& HardIdeaCases()
{
    // The order of these cases is the order of the sections in the listing, so renaming or
    // reordering one changes the listing.
    static const std::vector<HardIdeaCase> cases = {
        {"all ideas", true, 2, 0, true},         {"top 40", true, 2, 40, true},
        {"at least 4 videos", true, 4, 0, true}, {"without tags", false, 2, 0, true},
        {"no keyword lines", true, 0, 0, false},
    };
    return cases;
}

// The listing of the ideas that find (FindKeywordIdeas or another with its parameters) gives for
// each case of the rows made by HardIdeaRows(count, seed): a line "# " and the case's name, then
// a line per idea, its cells separated by tabs.
template <typename Find> QByteArray HardIdeasListing(Find find, int count, quint32 seed)
{
    // Generated once and shared, so every case reads the same rows.
    const std::vector<IdeaSourceRow> tagged = HardIdeaRows(count, seed);
    std::vector<IdeaSourceRow> untagged = tagged;
    // reset leaves no tag list at all, not an empty list, so these rows look like rows read
    // without tags.
    for (IdeaSourceRow& row : untagged)
        row.tags.reset();
    QString listing;
    for (const HardIdeaCase& c : HardIdeaCases()) {
        // A new IdeaOptions per case: any field the case does not set keeps its default.
        IdeaOptions options;
        options.minVideos = c.minVideos;
        options.top = c.top;
        listing += QStringLiteral("# %1\n").arg(QLatin1String(c.name));
        // find may be any callable taking rows, keyword lines and options and returning
        // KeywordIdea values. Its ideas are listed in the order it returns them.
        const std::vector<KeywordIdea> ideas = find(
            c.tags ? tagged : untagged, c.lines ? HardIdeaKeywordLines() : QStringList(), options);
        for (const KeywordIdea& idea : ideas) {
            QStringList cells = IdeaCells(idea);
            // Only the idea text is escaped; the number and source cells are written as IdeaCells
            // gives them.
            cells[IdeaText] = HardIdeaEscaped(cells[IdeaText]);
            listing += cells.join(u'\t') + u'\n';
        }
    }
    // Every heading and idea line ends in "\n", so the UTF-8 result always ends with a newline,
    // and splitting it on '\n' leaves an empty last element.
    return listing.toUtf8();
}
