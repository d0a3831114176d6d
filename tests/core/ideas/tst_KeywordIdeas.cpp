/*
 * A Qt Test suite for FindKeywordIdeas and the functions around it. Data-driven rows check title
 * and tag ideas, their counts, spellings and order. Larger generated tables check that each tag is
 * counted once per video, that returned texts behave as independent strings, that row order has no
 * effect, and that the hard generated rows still give the stored listing. Other slots read rows
 * from a ResultsModel through IdeaSourceRows, check NewKeywordLines, and compare the bytes
 * IdeasCsv and IdeasHtml write to buffers and files. cleanup resets the default locale after each
 * test function.
 */
#include "HardIdeaRows.h"
#include "core/UserError.h"
#include "core/ideas/IdeasExports.h"
#include "core/ideas/KeywordIdeas.h"
#include "core/table/ResultsModel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// Each private slot is a test function run by QTEST_GUILESS_MAIN. A slot with a _data partner runs
// once for each row that partner adds.
class KeywordIdeasTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void ideas_data();
    void ideas();
    void manyTagsEachCountedOncePerVideo();
    void longListTextsBehaveAsTheirOwn();
    void rowOrderGivesTheSameIdeas();
    void hardRowsGiveTheIdeasTheyGaveBefore();
    void fromTheModel();
    void fromTheModelWithKeptTags();
    void newKeywordLines_data();
    void newKeywordLines();
    void csvBytes_data();
    void csvBytes();
    void htmlEscapesEveryText();
    void writeToFile();
};

void KeywordIdeasTest::cleanup()
{
    // csvBytes and writeToFile set a default locale. Resetting it to C after every test keeps one
    // test's locale, and with it the CSV separator, out of the next.
    QLocale::setDefault(QLocale(QLocale::C));
}

// Rows written one per text as "id|keyword|views|title|tags", the tags separated by ";" and "~"
// for a row without a tag list.
static std::vector<IdeaSourceRow> Rows(const QStringList& texts)
{
    std::vector<IdeaSourceRow> rows;
    for (const QString& text : texts) {
        // Splitting on '|' means no field may hold one. Q_ASSERT checks the field count only in
        // debug builds.
        const QStringList fields = text.split(u'|');
        Q_ASSERT(fields.size() == 5);
        IdeaSourceRow row;
        row.videoId = fields[0];
        row.keyword = fields[1];
        // toLongLong gives 0 for an empty or non-numeric field.
        row.views = fields[2].toLongLong();
        row.title = fields[3];
        // "~" leaves tags unset. An empty fifth field still splits into one empty tag, so it gives
        // a list holding a blank tag, not a missing list.
        if (fields[4] != u"~")
            row.tags = fields[4].split(u';');
        rows.push_back(row);
    }
    return rows;
}

// Joins each idea's cells with commas, giving strings such as "Easy Lesson,3,2,180,title" to
// compare with the expected lists.
static QStringList Shown(const std::vector<KeywordIdea>& ideas)
{
    QStringList shown;
    for (const KeywordIdea& idea : ideas)
        shown.append(IdeaCells(idea).join(u','));
    return shown;
}

void KeywordIdeasTest::ideas_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("keywordLines");
    QTest::addColumn<int>("minVideos");
    QTest::addColumn<int>("top");
    // Idea, Videos, Keywords, Views, Source.
    QTest::addColumn<QStringList>("expected");

    const QStringList lessons{
        "v1|guitar|100|How to Play Guitar: Easy Lesson!|~",
        "v2|guitar|50|how to play GUITAR - easy lesson for beginners|~",
        "v3|piano|30|Easy Lesson, how to play piano|~",
    };
    // Punctuation ends a phrase; "to" and "for" never end one; a letter-case tie goes to the form
    // first in code-unit order.
    QTest::newRow("title phrases")
        << lessons << QStringList{"guitar", "piano"} << 2 << 0
        << QStringList{"Easy Lesson,3,2,180,title", "how to play,3,2,180,title",
                       "How to Play Guitar,2,1,150,title", "Play Guitar,2,1,150,title"};
    // With a minimum of 3 videos, only the two ideas found in all three titles remain.
    QTest::newRow("min videos 3") << lessons << QStringList{} << 3 << 0
                                  << QStringList{"Easy Lesson,3,2,180,title",
                                                 "how to play,3,2,180,title"};
    // top 3 keeps the first three ideas of the full list, in the same order.
    QTest::newRow("top 3") << lessons << QStringList{} << 2 << 3
                           << QStringList{"Easy Lesson,3,2,180,title", "how to play,3,2,180,title",
                                          "How to Play Guitar,2,1,150,title"};
    QTest::newRow("min videos 1 is 2")
        << lessons << QStringList{} << 1 << 0
        << QStringList{"Easy Lesson,3,2,180,title", "how to play,3,2,180,title",
                       "How to Play Guitar,2,1,150,title", "Play Guitar,2,1,150,title"};

    // "funny cats": "funny cats" in v2 and in v3's tag beats "Funny Cats" and "FUNNY CATS"; the
    // tag "CATS" is a keyword of the rows; views add up past 32 bits.
    QTest::newRow("tags") << QStringList{"v1|cats|3000000000|Funny Cats Compilation|Funny "
                                         "Cats;cute  kittens ;CATS",
                                         "v2|cats|4000000000|funny cats 2024|funny cats;Cute "
                                         "Kittens",
                                         "v3|dogs|5|FUNNY CATS and dogs|funny cats;;  "}
                          << QStringList{} << 2 << 0
                          << QStringList{"funny cats,3,2,7000000005,both",
                                         "Cute Kittens,2,1,7000000000,tag"};

    // "chill beats" matches the listed line "  CHILL beats " after trimming and case folding, so
    // it is left out. The empty and unmatched lines change nothing. The tie between "lofi radio"
    // and "LOFI RADIO" goes to 'L' before 'l'.
    QTest::newRow("listed keyword left out")
        << QStringList{"v1|study|10|Chill Beats to Study / lofi radio|~",
                       "v2|sleep|20|chill beats for sleep - LOFI RADIO|~"}
        << QStringList{"  CHILL beats ", "", "guitar"} << 2 << 0
        << QStringList{"LOFI RADIO,2,2,30,title"};

    // v1 holds "top 10" twice and is found under two keywords: one video, counted once.
    QTest::newRow("one video only, numbers, ties by text")
        << QStringList{"v1|music|100|Top 10 songs of 2024 top 10|~",
                       "v1|hits|100|Top 10 songs of 2024 top 10|~",
                       "v2|music|7|My top 10 songs ever|~"}
        << QStringList{} << 2 << 0
        << QStringList{"10 songs,2,2,107,title", "top 10,2,2,107,title",
                       "Top 10 songs,2,2,107,title"};

    // Each row without an id is a video of its own; a video's views are its largest count.
    QTest::newRow("videos without an id, views of a video once")
        << QStringList{"|k|5|Piano Cover|~", "|k|7|piano cover|~", "v1|k|10|PIANO COVER live|~",
                       "v1|j|30|Piano Cover|~"}
        << QStringList{} << 2 << 0 << QStringList{"Piano Cover,3,2,42,title"};

    // A trailing apostrophe is not inside a word; U+2019 reads as an apostrophe.
    QTest::newRow("apostrophes")
        << QStringList{"v1|x|1|Don't Stop Believin' live|~",
                       QString::fromUtf8("v2|x|2|don\u2019t stop believin\u2019 (cover)|~")}
        << QStringList{} << 2 << 0
        << QStringList{"Don't Stop,2,1,3,title", "Don't Stop Believin,2,1,3,title",
                       "Stop Believin,2,1,3,title"};

    // Single-word titles give no phrase. Of the phrases in "the Best of the Best", only the one
    // that neither starts nor ends with "the" or "of" is listed.
    QTest::newRow("one-word titles and fillers at the edges")
        << QStringList{"v1|k|5|Tutorial|~", "v2|k|5|tutorial|~", "v3|k|1|The Best of the Best|~",
                       "v4|k|1|best of the best, and more|~"}
        << QStringList{} << 2 << 0 << QStringList{"Best of the Best,2,1,2,title"};

    // "besten Tipps" gets 3 + 4 = 7 views and "Recette de la tarte" gets 5 + 6 = 11. In these
    // rows, ideas with equal videos run from more views to fewer.
    QTest::newRow("fillers in German and French")
        << QStringList{QString::fromUtf8("v1|k|3|Die besten Tipps für Anfänger|~"),
                       "v2|k|4|die besten Tipps|~", "v3|k|5|Recette de la tarte aux pommes|~",
                       "v4|k|6|recette de la tarte aux pommes facile|~"}
        << QStringList{} << 2 << 0
        << QStringList{"Recette de la tarte,2,1,11,title", "tarte aux pommes,2,1,11,title",
                       "besten Tipps,2,1,7,title"};

    // Japanese letters are not words: no phrase, even with spaces between them; their tags
    // still count. Cyrillic with spaces gives phrases.
    QTest::newRow("non-Latin titles")
        << QStringList{QString::fromUtf8("v1|k|10|東京の夜散歩 Tokyo night walk|~"),
                       QString::fromUtf8("v2|k|20|東京の夜散歩 4K|~"),
                       QString::fromUtf8("v3|k|30|夜の東京を歩く Tokyo Night Walk|~"),
                       QString::fromUtf8("v4|k|40|東京 夜 散歩|東京散歩"),
                       QString::fromUtf8("v5|k|50|東京 夜 散歩 vlog|東京散歩"),
                       QString::fromUtf8("v6|k|60|Прогулка по ночному Токио|~"),
                       QString::fromUtf8("v7|k|70|прогулка по ночному городу|~")}
        << QStringList{} << 2 << 0
        << QStringList{QString::fromUtf8("по ночному,2,1,130,title"),
                       QString::fromUtf8("Прогулка по,2,1,130,title"),
                       QString::fromUtf8("Прогулка по ночному,2,1,130,title"),
                       QString::fromUtf8("東京散歩,2,1,90,tag"),
                       "Night Walk,2,1,40,title",
                       "Tokyo Night,2,1,40,title",
                       "Tokyo Night Walk,2,1,40,title"};

    // No rows give no ideas, even with a keyword line.
    QTest::newRow("no rows") << QStringList{} << QStringList{"a b"} << 2 << 0 << QStringList{};
}

void KeywordIdeasTest::ideas()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, keywordLines);
    QFETCH(int, minVideos);
    QFETCH(int, top);
    QFETCH(QStringList, expected);
    IdeaOptions options;
    options.minVideos = minVideos;
    options.top = top;
    // Rows builds the source from the data strings; the same keyword lines and options are used
    // for both calls below.
    std::vector<IdeaSourceRow> source = Rows(rows);
    QCOMPARE(Shown(FindKeywordIdeas(source, keywordLines, options)), expected);
    // The rows' order does not matter.
    std::reverse(source.begin(), source.end());
    QCOMPARE(Shown(FindKeywordIdeas(source, keywordLines, options)), expected);
}

// More distinct tags than the ideas keep at hand while reading, spread over the rows, some twice
// in one row: each is still counted once in each of its videos.
void KeywordIdeasTest::manyTagsEachCountedOncePerVideo()
{
    // 40000 distinct tags over 2000 rows, each row its own video with 1 view.
    const int rowCount = 2000;
    const int tagCount = 40000;
    std::vector<IdeaSourceRow> rows(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        rows[size_t(r)].videoId = QStringLiteral("v%1").arg(r);
        rows[size_t(r)].keyword = QStringLiteral("k%1").arg(r);
        rows[size_t(r)].views = 1;
        rows[size_t(r)].tags = QStringList();
    }
    // Tag i (its letters spell i) is in 2 + i % 3 videos.
    QHash<QString, int> expected;
    for (int i = 0; i < tagCount; ++i) {
        QString tag = QStringLiteral("tag ");
        // Appends i's base-26 digits, lowest first, as letters, so every i gets a distinct tag.
        // The size check gives i = 0 one letter, "tag a"; i = 27 gives "tag bb".
        for (int n = i; n > 0 || tag.size() == 4; n /= 26)
            tag.append(QChar(u'a' + n % 26));
        const int videos = 2 + i % 3;
        expected.insert(tag, videos);
        for (int v = 0; v < videos; ++v) {
            // The rows of one tag are i*7 apart from other tags and 131 apart from each other (at
            // most 393 apart in total), so they are always distinct rows mod 2000. A tag's video
            // count is therefore exactly its number of rows.
            QStringList& tags = *rows[size_t((i * 7 + v * 131) % rowCount)].tags;
            // Every tenth tag gets a leading space, yet it must still be found under its unpadded
            // text, as the expected hash records it.
            tags.append(i % 10 == 0 ? u' ' + tag : tag);
            // Every fiftieth tag is added twice to the same row and must still count that row's
            // video once.
            if (i % 50 == 0)
                tags.append(tag);
        }
    }
    IdeaOptions options;
    options.minVideos = 2;
    QHash<QString, int> found;
    // With a minimum of 2, every tag qualifies, since each is in 2 to 4 videos.
    for (const KeywordIdea& idea : FindKeywordIdeas(rows, {}, options)) {
        if (idea.text.startsWith(u"tag "))
            found.insert(idea.text, idea.videos);
    }
    QCOMPARE(found, expected);
}

// A long list's texts may share storage: changing one, or keeping one after the list is gone,
// leaves every other text as it was.
void KeywordIdeasTest::longListTextsBehaveAsTheirOwn()
{
    // Tag i goes to rows i % 1000 and (7i + 1) % 1000. These are never the same row, because that
    // would need 6i ≡ 999 (mod 1000), and 6i is even. So each of the 30000 tags is in exactly two
    // videos and becomes an idea with the default options.
    const int tagCount = 30000;
    std::vector<IdeaSourceRow> rows(1000);
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].videoId = QStringLiteral("v%1").arg(r);
        rows[r].keyword = QStringLiteral("k%1").arg(r);
        rows[r].tags = QStringList();
    }
    for (int i = 0; i < tagCount; ++i) {
        const QString tag = QStringLiteral("tag%1").arg(i);
        rows[size_t(i) % rows.size()].tags->append(tag);
        rows[size_t(i * 7 + 1) % rows.size()].tags->append(tag);
    }
    std::vector<KeywordIdea> ideas = FindKeywordIdeas(rows, {});
    QCOMPARE(int(ideas.size()), tagCount);
    QStringList texts;
    for (const KeywordIdea& idea : ideas)
        texts.append(idea.text);
    // Each copy is built from the raw characters, so it gets its own storage, whatever storage the
    // idea texts share.
    const QStringList expected = [&] {
        QStringList copies;
        for (const QString& text : texts)
            copies.append(QString(text.constData(), text.size()));
        return copies;
    }();

    // Appending to one text and writing a character into another must leave the neighbour
    // ideas[12] and the copies held in texts unchanged.
    ideas[10].text.append(u'!');
    ideas[11].text[0] = u'T';
    QCOMPARE(ideas[10].text, expected[10] + u'!');
    QCOMPARE(ideas[11].text, u'T' + expected[11].mid(1));
    QCOMPARE(ideas[12].text, expected[12]);
    QCOMPARE(texts[10], expected[10]);
    QCOMPARE(texts[11], expected[11]);

    // kept must stay valid and editable after both the ideas and the list of their texts are gone.
    QString kept = ideas[20000].text;
    ideas.clear();
    texts.clear();
    kept.append(QStringLiteral(" and more"));
    QCOMPARE(kept, expected[20000] + QStringLiteral(" and more"));
    kept.prepend(u'>');
    QCOMPARE(kept, u'>' + expected[20000] + QStringLiteral(" and more"));
}

// A generated table of many chunks of rows, of the kinds real results hold: titles in mixed
// case with punctuation, apostrophes, accents, Cyrillic and Japanese; tags with extra spaces,
// symbols and repeats; rows without tags or without an id; videos found under several keywords.
// Shuffled, the rows give exactly the same ideas.
void KeywordIdeasTest::rowOrderGivesTheSameIdeas()
{
    // A fixed seed, so the table is the same on every run.
    QRandomGenerator random(7);
    const QStringList words{
        "how",  "To",   "the",    "BEST",   "guitar", "Guitar", "lesson", "don't",    "rock'n'roll",
        "café", "Café", "straße", "Москва", "урок",   "2024",   "10",     "de",       "la",
        "und",  "die",  "for",    "of",     "easy",   "EASY",   "tips",   "review",   "vlog",
        "São",  "ação", "naïve",  "Naïve",  "cover",  "live",   "LIVE",   "acoustic", "mix"};
    const QStringList separators{" ", " ", " ", " ", "  ", " | ", " - ", ": ", ", ", "! "};
    const QStringList oddTags{" guitar  lesson ", "c++",   "#shorts",        "",           "  ",
                              "ギター",           "tips!", "Guitar\tLesson", "rock & roll"};
    const auto pick = [&](const QStringList& list) {
        return list[int(random.bounded(list.size()))];
    };
    std::vector<IdeaSourceRow> rows;
    for (int k = 0; k < 60; ++k) {
        // The number k makes each of the 60 keywords distinct even when the words repeat.
        const QString keyword = pick(words) + u' ' + pick(words) + QString::number(k);
        for (int v = 0; v < 100; ++v) {
            IdeaSourceRow row;
            const int index = int(rows.size());
            // After the first 101 rows, one row in eight reuses an earlier row's id, which may be
            // empty. Otherwise 49 rows in 50 get their own id and the rest keep an empty one.
            if (index > 100 && random.bounded(8) == 0)
                row.videoId = rows[size_t(random.bounded(index))].videoId;
            else if (random.bounded(50) != 0)
                row.videoId = QStringLiteral("id%1").arg(index);
            row.keyword = keyword;
            // A product of two draws below 100000 can reach almost 10^10, past 32 bits.
            row.views = qint64(random.bounded(100000)) * qint64(random.bounded(100000));
            // One title in forty is the fixed Japanese title.
            if (random.bounded(40) == 0) {
                row.title = QStringLiteral("ギターの弾き方 初心者");
            } else {
                const int count = 1 + int(random.bounded(9));
                for (int w = 0; w < count; ++w)
                    row.title += (w ? pick(separators) : QString()) + pick(words);
            }
            // Four rows in five get a tag list, possibly empty; the fifth leaves tags unset.
            if (random.bounded(5) != 0) {
                QStringList tags;
                const int count = int(random.bounded(12));
                for (int t = 0; t < count; ++t) {
                    const quint32 kind = random.bounded(10);
                    // kind 0 takes an odd tag, 1 to 5 give two words, and 6 to 9 give one.
                    tags.append(kind == 0  ? pick(oddTags)
                                : kind < 6 ? pick(words) + u' ' + pick(words)
                                           : pick(words));
                }
                row.tags = tags;
            }
            rows.push_back(row);
        }
    }
    const QStringList keywordLines{"guitar lesson", " EASY tips ", "café"};
    std::vector<IdeaSourceRow> shuffled = rows;
    // A second fixed seed serves as the random engine, so the shuffled order is also the same on
    // every run.
    std::shuffle(shuffled.begin(), shuffled.end(), QRandomGenerator(3));
    for (const int top : {0, 25}) {
        IdeaOptions options;
        options.top = top;
        const QStringList expected = Shown(FindKeywordIdeas(rows, keywordLines, options));
        // Guards against two trivially equal, near-empty results: the table must give at least 500
        // ideas, or top of them when top is set.
        QVERIFY(expected.size() >= (top ? top : 500));
        QCOMPARE(Shown(FindKeywordIdeas(shuffled, keywordLines, options)), expected);
    }
}

// The listing of the ideas of a generated table of hard rows, read in several ways, as the
// hand-tuned implementation before this one gave it (data/hard-rows-ideas.txt, written by it).
void KeywordIdeasTest::hardRowsGiveTheIdeasTheyGaveBefore()
{
    QFile file(QStringLiteral(KORVELO_IDEAS_DATA "/hard-rows-ideas.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QList<QByteArray> expected = file.readAll().split('\n');
    // Count 400 and seed 1 must be the ones the stored file was listed from. Changing either, or
    // anything HardIdeaRows draws, changes the listing.
    const QList<QByteArray> listing = HardIdeasListing(FindKeywordIdeas, 400, 1).split('\n');
    // Compares line by line first so a failure names the first line that differs; the sizes are
    // checked afterwards.
    for (qsizetype i = 0; i < std::min(expected.size(), listing.size()); ++i)
        QCOMPARE(listing[i], expected[i]);
    QCOMPARE(listing.size(), expected.size());
}

void KeywordIdeasTest::fromTheModel()
{
    ResultsModel model;
    const auto add = [&](const QString& id, const QString& keyword, qint64 views,
                         const QString& title) {
        auto record = std::make_unique<VideoRecord>();
        // Ranks follow insertion order, starting at 1.
        record->rank = model.RowCount() + 1;
        record->id = id;
        record->keyword = keyword;
        record->viewCount = views;
        record->title = title;
        // Project files join tags without a separator: never read.
        record->tags = QStringLiteral("lofihiphop");
        model.AddResultRow(std::move(record));
    };
    add("a1", "lofi", 5000000000, "Lofi Hip Hop Radio");
    add("a2", "beats", 7, "lofi hip hop mix");

    // IdeaSourceRows copies id, keyword, title and view count from each record. With no extras
    // given, each row's tags stay unset.
    const std::vector<IdeaSourceRow> rows = IdeaSourceRows(model);
    QCOMPARE(rows.size(), size_t(2));
    QCOMPARE(rows[0].videoId, QStringLiteral("a1"));
    QCOMPARE(rows[0].keyword, QStringLiteral("lofi"));
    QCOMPARE(rows[0].title, QStringLiteral("Lofi Hip Hop Radio"));
    QCOMPARE(rows[0].views, qint64(5000000000));
    QVERIFY(!rows[0].tags);
    QVERIFY(!rows[1].tags);
    // "Hip Hop" is in both titles, under lofi and beats: 5000000000 + 7 = 5000000007 views. "Lofi
    // Hip" takes the capital L over "lofi hip" on the tie.
    QCOMPARE(Shown(FindKeywordIdeas(rows, {})),
             (QStringList{"Hip Hop,2,2,5000000007,title", "Lofi Hip,2,2,5000000007,title",
                          "Lofi Hip Hop,2,2,5000000007,title"}));
}

void KeywordIdeasTest::fromTheModelWithKeptTags()
{
    // Rows of a run keep their tags beside the record; a row read from a project file has none.
    ResultsModel model;
    const auto add = [&](const QString& id, const QString& keyword,
                         std::optional<QStringList> tags) {
        auto record = std::make_unique<VideoRecord>();
        record->rank = model.RowCount() + 1;
        record->id = id;
        record->keyword = keyword;
        record->viewCount = 10;
        record->title = id;
        // The tags travel in RowExtras beside the record; nullopt stands for a row with no tag
        // list.
        RowExtras extras;
        extras.tags = std::move(tags);
        model.AddResultRow(std::move(record), extras);
    };
    add("a1", "lofi", QStringList{"Study Beats", "chill"});
    add("a2", "beats", QStringList{"study beats"});
    add("a3", "beats", std::nullopt);
    const std::vector<IdeaSourceRow> rows = IdeaSourceRows(model);
    QCOMPARE(rows.size(), size_t(3));
    QVERIFY(rows[0].tags);
    QCOMPARE(*rows[0].tags, QStringList({"Study Beats", "chill"}));
    QVERIFY(!rows[2].tags);
    // "Study Beats" and "study beats" are one tag in a1 and a2: 2 videos, keywords lofi and beats,
    // 10 + 10 views. "chill" is in one video, and the one-word titles give no phrase.
    QCOMPARE(Shown(FindKeywordIdeas(rows, {})), QStringList{"Study Beats,2,2,20,tag"});
}

void KeywordIdeasTest::newKeywordLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("ideas");
    QTest::addColumn<QStringList>("added");
    // Ideas not among the lines come back in their given order.
    QTest::newRow("all new") << QStringList{"a"} << QStringList{"b c", "d"}
                             << QStringList{"b c", "d"};
    // The line "  Latte ART\t" matches "latte art" once trimmed and case folded, so only "milk" is
    // new.
    QTest::newRow("listed in other case and blanks")
        << QStringList{"  Latte ART\t", "x"} << QStringList{"latte art", "milk"}
        << QStringList{"milk"};
    QTest::newRow("folded beyond ASCII")
        << QStringList{QString::fromUtf8("STRASSE \u00c9T\u00c9")}
        << QStringList{QString::fromUtf8("strasse \u00e9t\u00e9"), QString::fromUtf8("Caf\u00e9"),
                       QString::fromUtf8("cafe\u0301")}
        << QStringList{QString::fromUtf8("Caf\u00e9")};
    // Spellings that fold and trim to the same text count once, and the first one is kept.
    QTest::newRow("repeated among the ideas")
        << QStringList{} << QStringList{"a b", "A B", " a b"} << QStringList{"a b"};
    // Blank ideas are never returned, and blank lines match nothing.
    QTest::newRow("blank ideas and lines")
        << QStringList{"", "  "} << QStringList{"", " ", "a"} << QStringList{"a"};
    QTest::newRow("trimmed as the run trims")
        << QStringList{} << QStringList{"  a b \r"} << QStringList{"a b"};
}

void KeywordIdeasTest::newKeywordLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, ideas);
    QFETCH(QStringList, added);
    QCOMPARE(NewKeywordLines(lines, ideas), added);
}

static std::vector<KeywordIdea> SmallIdeas()
{
    // Fields in the order text, videos, keywords, views, source. The texts hold quotes, a
    // semicolon, a comma, markup, an ampersand and accented letters, and the views pass 32 bits,
    // to test the quoting and escaping in CSV and HTML.
    return {{QStringLiteral("say \"hi\"; a,b"), 3, 2, 7000000000, IdeaSource::Both},
            {QString::fromUtf8("café crème"), 2, 1, 5, IdeaSource::Tag},
            {QStringLiteral("<b>bold</b> & co"), 2, 1, 0, IdeaSource::Title}};
}

// Every field is quoted and each line ends in CRLF.
static const QByteArray CsvHeader = "\"Idea\",\"Videos\",\"Keywords\",\"Views\",\"Source\"\r\n";

void KeywordIdeasTest::csvBytes_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("bytes");
    // Inner quotes are doubled, and the accented letters appear as their UTF-8 bytes.
    const QByteArray rows = "\"say \"\"hi\"\"; a,b\",\"3\",\"2\",\"7000000000\",\"both\"\r\n"
                            "\"caf\xC3\xA9 cr\xC3\xA8me\",\"2\",\"1\",\"5\",\"tag\"\r\n"
                            "\"<b>bold</b> & co\",\"2\",\"1\",\"0\",\"title\"\r\n";
    // The output starts with the UTF-8 byte order mark.
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << QByteArray("\xEF\xBB\xBF") + CsvHeader + rows;
    // Where the decimal point is a comma, the separator is ';'. Only the quote-comma-quote pattern
    // between fields is replaced, so the comma inside "a,b" stays.
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                           << QByteArray("\xEF\xBB\xBF") +
                                  QByteArray(CsvHeader).replace("\",\"", "\";\"") +
                                  QByteArray(rows).replace("\",\"", "\";\"");
}

void KeywordIdeasTest::csvBytes()
{
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, bytes);
    // Changes the default locale for this row; cleanup resets it after the test.
    QLocale::setDefault(locale);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Windows takes the separator from the Region setting, not from the locale's decimal point.
#ifdef Q_OS_WIN
    IdeasCsv(SmallIdeas(), buffer,
             locale.decimalPoint() == QLatin1String(",") ? QStringLiteral(";")
                                                         : QStringLiteral(","));
#else
    // Without a separator argument, the separator follows the default locale, as the two data rows
    // expect.
    IdeasCsv(SmallIdeas(), buffer);
#endif
    QCOMPARE(buffer.data(), bytes);
}

void KeywordIdeasTest::htmlEscapesEveryText()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    IdeasHtml(SmallIdeas(), buffer);
    const QByteArray html = buffer.data();
    // A byte order mark, then the page head with its title.
    QVERIFY(html.startsWith("\xEF\xBB\xBF<html><head><title>Korvelo Keyword Ideas</title>\r\n"));
    QVERIFY(html.endsWith("</table>\r\n</body></html>\r\n"));
    QVERIFY(html.contains("<tr bgcolor=\"#f5f5f5\"><th>Idea</th><th>Videos</th><th>Keywords</th>"
                          "<th>Views</th><th>Source</th></tr>\r\n"));
    QVERIFY(html.contains("<tr><td>say &quot;hi&quot;; a,b</td><td class=\"number\">3</td>"
                          "<td class=\"number\">2</td><td class=\"number\">7000000000</td>"
                          "<td>both</td></tr>\r\n"));
    // <, > and & in an idea text are escaped, and quotes become &quot;.
    QVERIFY(html.contains("<td>&lt;b&gt;bold&lt;/b&gt; &amp; co</td>"));
    // No markup from an idea text reaches the page unescaped.
    QVERIFY(!html.contains("<b>"));
    QVERIFY(!html.contains("<script"));
}

void KeywordIdeasTest::writeToFile()
{
    // A fixed locale makes the CSV bytes the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir dir;
    // For each format, the path overload and the device overload must write identical bytes.
    for (const QString& name : QStringList{"ideas.csv", "ideas.html"}) {
        const QString fileName = dir.filePath(name);
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        if (name.endsWith("csv")) {
            IdeasCsv(SmallIdeas(), fileName);
            IdeasCsv(SmallIdeas(), expected);
        } else {
            IdeasHtml(SmallIdeas(), fileName);
            IdeasHtml(SmallIdeas(), expected);
        }
        QFile written(fileName);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected.data());
    }
    // The path's folders do not exist, so IdeasCsv must throw UserError. Its message starts with
    // the path in native separators, in quotes.
    const QString missing = dir.filePath("no/such/folder/ideas.csv");
    try {
        IdeasCsv(SmallIdeas(), missing);
        // Reached only if IdeasCsv returned without throwing.
        QFAIL("no error");
    } catch (const UserError& error) {
        QVERIFY2(error.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ")
                                                .arg(QDir::toNativeSeparators(missing))),
                 qPrintable(error.Message()));
    }
}

// Creates a QCoreApplication, not a GUI one, and runs every slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(KeywordIdeasTest)
#include "tst_KeywordIdeas.moc"
