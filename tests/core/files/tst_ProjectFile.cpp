/*
 * Exercises the project file format from both ends: SaveProject writes keyword lines and the rows
 * of a ResultsModel, and LoadProject reads them back, either from the lines ReadTextLines decodes
 * or from a file name. The pinned layout is a UTF-8 mark, the keyword count, the trimmed keyword
 * lines, a row-count line, then one line per row with 20 fields in a fixed order. Expected rows
 * are spelled with '|' and passed through Soh, and the U+0001 counts checked below match one
 * U+0001 at the end of each field. Saved and Load run the two directions over memory, with Load
 * turning a thrown UserError into its message so data-driven rows can compare it. Further cases
 * cover bad input, files that cannot be opened or fully written, and the helpers CleanField,
 * RemoveLineBreaks and SplitFields.
 */
#include "FileTestSupport.h"

#include "core/UserError.h"
#include "core/files/ProjectFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

class ProjectFileTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyProject();
    void exactBytes();
    void roundTrip();
    void sortedTable();
    void countsBeyond32BitsSurviveSaveAndOpen();
    void reader_data();
    void reader();
    void controlCharactersWrittenAsBlanks();
    void partialLoadKeepsWhatWasAppended();
    void unopenableFileLeavesWorkUntouched();
    void failedWriteKeepsPreviousFile();
    void fileThatCannotBeCreated();
    void cleanField_data();
    void cleanField();
    void splitFields_data();
    void splitFields();
};

// Saves into an in-memory buffer and returns exactly what SaveProject produced, so tests can
// compare the whole encoding, mark and line ends included.
static QByteArray Saved(const QStringList& keywordLines, const ResultsModel& model)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveProject(keywordLines, model, buffer);
    return buffer.data();
}

// Loads the bytes; returns the failure message, empty when the load succeeded.
static QString Load(const QByteArray& bytes, QStringList& keywordLines, ResultsModel& model)
{
    try {
        // Goes through ReadTextLines first, so these tests see the same handling of marks,
        // encodings and line breaks as a project read from disk.
        LoadProject(ReadTextLines(bytes), keywordLines, model);
        return {};
    } catch (const UserError& error) {
        return error.Message();
    }
}

void ProjectFileTest::emptyProject()
{
    ResultsModel model;
    // An empty project is the UTF-8 mark, a keyword count of 0 and a row count of 0, each followed
    // by CR LF.
    QCOMPARE(Saved({}, model), QByteArray("\xEF\xBB\xBF"
                                          "0\r\n0\r\n"));
}

// Pins every byte of a two-row save. Fields go out in this order: id, uploaded, updated, uploader,
// category, title, description, tags, thumbnail width and height, duration, aspect ratio, like
// count, rating count, view count, favorite count, comment count, keyword, total results, rank.
// Rating has no field, and text is written unquoted, so the quotes in the title stay as they are.
void ProjectFileTest::exactBytes()
{
    ResultsModel model;
    auto first = std::make_unique<VideoRecord>();
    first->id = "vid1";
    first->uploaded = "3/4/21";
    first->category = "22";
    first->title = QString::fromUtf8("Caf\xC3\xA9 \"best\"");
    // Traced: each CR and LF becomes a blank and the ends are trimmed, giving 'line one  line
    // two\ttabbed', with two blanks where CR LF was and the tab kept.
    first->description = "\n line one\r\nline two\ttabbed\r\n";
    first->tags = "a, b";
    first->thumbnailWidth = "120";
    first->thumbnailHeight = "90";
    first->duration = 61;
    first->likeCount = "15";
    first->viewCount = 1000;
    first->favoriteCount = 3;
    first->commentCount = 7;
    first->keyword = "alpha";
    first->totalResults = 12345;
    first->rank = 1;
    first->rating = 4.5; // not stored
    model.AddResultRow(std::move(first));
    auto second = std::make_unique<VideoRecord>();
    second->id = "vid2";
    second->updated = "u";
    second->uploader = "someone";
    second->aspectRatio = "wide";
    second->ratingCount = -5;
    // The smallest 32-bit value is written as -2147483648. The unset number fields of this record
    // are written as 0, while its unset text fields stay empty.
    second->viewCount = -2147483647 - 1;
    second->keyword = "beta gamma";
    second->rank = 2;
    model.AddResultRow(std::move(second));

    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF"
                   "3\r\n"
                   "alpha\r\n"
                   "\r\n"
                   "beta gamma\r\n"
                   "2\r\n") +
        Soh("vid1|3/4/21|||22|Caf\xC3\xA9 \"best\"|line one  line two\ttabbed|"
            "a, b|120|90|61||15|0|1000|3|7|alpha|12345|1|\r\n"
            "vid2||u|someone|||||||0|wide||-5|-2147483648|0|0|beta gamma|0|2|"
            "\r\n");
    // Keyword lines are trimmed on save, so ' alpha\t' becomes 'alpha'. The empty one is kept as
    // an empty line, and the row count 2 follows the three of them.
    QCOMPARE(Saved({" alpha\t", "", "beta gamma "}, model), expected);
}

// Checks that text beyond ASCII, including characters above U+FFFF, survives a save and a load,
// and that saving what was loaded gives the same bytes again.
void ProjectFileTest::roundTrip()
{
    ResultsModel model;
    const QStringList titles{
        QString::fromUtf8("Crème brûlée ÆØÅ"),
        QString::fromUtf8("東京タワー"),
        QString::fromUtf8("Party \xF0\x9F\x8E\x89\xF0\x9F\x98\x80 \xE2\x82\xAC"),
    };
    for (int i = 0; i < titles.size(); ++i) {
        auto record = MakeRecord(i + 1, QString::fromUtf8("k\xC3\xA9y"), QString("id%1").arg(i),
                                 titles[i], 10 * i, titles[i] + " and more");
        record->likeCount = QString::number(i);
        record->tags = QString::fromUtf8("\xE6\x97\xA5, \xC3\xA9");
        model.AddResultRow(std::move(record));
    }
    const QStringList keywords{QString::fromUtf8("k\xC3\xA9y"), "", QString::fromUtf8("日本")};
    const QByteArray first = Saved(keywords, model);

    QStringList loadedKeywords;
    ResultsModel loaded;
    QCOMPARE(Load(first, loadedKeywords, loaded), QString());
    QCOMPARE(loadedKeywords, keywords);
    QCOMPARE(loaded.RowCount(), model.RowCount());
    for (int i = 0; i < model.RowCount(); ++i) {
        QCOMPARE(StoredValues(*loaded.Row(i).record), StoredValues(*model.Row(i).record));
        QCOMPARE(loaded.Row(i).cells, model.Row(i).cells);
        // Rating is not in the file, so every loaded record here shows 0.0.
        QCOMPARE(loaded.Row(i).record->rating, 0.0);
    }
    // Byte-for-byte equality of the second save shows that loading keeps everything that saving
    // writes.
    QCOMPARE(Saved(loadedKeywords, loaded), first);
}

void ProjectFileTest::sortedTable()
{
    ResultsModel model;
    model.AddResultRow(MakeRecord(1, "k", "a", "A", 5));
    model.AddResultRow(MakeRecord(2, "k", "b", "B", 30));
    model.AddResultRow(MakeRecord(3, "k", "c", "C", 10));
    // Views are 5, 30 and 10, so largest first is rows 1, 2, 0, that is b, c, a.
    model.ApplyOrder({1, 2, 0}); // by views, largest first

    QStringList keywords;
    ResultsModel loaded;
    // Rows are written in the displayed order, not the order in which they were added.
    QCOMPARE(Load(Saved({"k"}, model), keywords, loaded), QString());
    QCOMPARE(loaded.RowCount(), 3);
    const QStringList captions{loaded.Row(0).Caption(), loaded.Row(1).Caption(),
                               loaded.Row(2).Caption()};
    // The captions travel with their rows, so the reloaded table shows 2, 3, 1 without being
    // sorted again.
    QCOMPARE(captions, (QStringList{"2", "3", "1"}));
    QCOMPARE(loaded.Row(0).record->id, QString("b"));
    // The last row is a, and its 5 views show in the views column.
    QCOMPARE(loaded.Row(2).SubItem(ColumnViews - 1), QString("5"));
}

// Counts above 2147483647 must stay exact through the model's text cells, the file and the reload.
// The int64_t extremes check both ends of the 64-bit range.
void ProjectFileTest::countsBeyond32BitsSurviveSaveAndOpen()
{
    ResultsModel model;
    auto record = MakeRecord(1, "k", "big", "Most watched", 3000000000LL);
    record->favoriteCount = std::numeric_limits<int64_t>::min();
    record->commentCount = std::numeric_limits<int64_t>::max();
    model.AddResultRow(std::move(record));
    QCOMPARE(model.Row(0).SubItem(ColumnViews - 1), QString("3000000000"));

    const QByteArray bytes = Saved({"k"}, model);
    // Views, favorites and comments are written in full as decimal, followed by the keyword field.
    // The raw bytes are printed if the check fails.
    QVERIFY2(bytes.contains(Soh("|3000000000|-9223372036854775808|9223372036854775807|k|")),
             bytes.constData());

    QStringList keywords;
    ResultsModel loaded;
    QCOMPARE(Load(bytes, keywords, loaded), QString());
    QCOMPARE(loaded.RowCount(), 1);
    const VideoRecord& read = *loaded.Row(0).record;
    QCOMPARE(read.viewCount, int64_t(3000000000LL));
    QCOMPARE(read.favoriteCount, std::numeric_limits<int64_t>::min());
    QCOMPARE(read.commentCount, std::numeric_limits<int64_t>::max());
    QCOMPARE(loaded.Row(0).SubItem(ColumnViews - 1), QString("3000000000"));
    QCOMPARE(loaded.Row(0).SubItem(ColumnComments - 1), QString("9223372036854775807"));
    QCOMPARE(Saved(keywords, loaded), bytes);
}

// Builds a row with all 20 fields, every integer field set to 0 except rank, so it loads without
// error. Both id and rank carry the given number. It has no line end, so callers can chop its last
// separator or append CR LF.
static QByteArray RowLine(int rank)
{
    return Soh("id" + QByteArray::number(rank) + "|||||Title|Text||||0|||0|0|0|0|kw|0|" +
               QByteArray::number(rank) + "|");
}

// Each row gives the input bytes, the keywords and row count left behind, and the expected error
// message, empty for success. A failed load keeps what it read before the failure, so the keyword
// and row columns also describe partial results.
void ProjectFileTest::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");

    const QByteArray row1 = RowLine(1) + "\r\n";
    const QByteArray row2 = RowLine(2) + "\r\n";
    QTest::newRow("empty file") << QByteArray() << QStringList{} << 0 << "";
    QTest::newRow("only 0") << QByteArray("0\r\n") << QStringList{} << 0
                            << "List index out of bounds (0)";
    QTest::newRow("0 and 0") << QByteArray("0\r\n0\r\n") << QStringList{} << 0 << "";
    // With K = -1 there are no keyword lines, and the row-count slot falls on the count line
    // itself, so rows start right after it and both load.
    QTest::newRow("-1 with rows") << "-1\r\n" + row1 + row2 << QStringList{} << 2 << "";
    QTest::newRow("-1 alone") << QByteArray("-1") << QStringList{} << 0 << "";
    // The keyword lines that are present are kept, with ' b' trimmed to 'b', before the missing
    // third one fails.
    QTest::newRow("K larger than the lines")
        << QByteArray("3\r\na\r\n b\r\n") << QStringList{"a", "b"} << 0
        << "List index out of bounds (3)";
    QTest::newRow("K lines, no row-count line")
        << QByteArray("2\r\na\r\nb\r\n") << QStringList{"a", "b"} << 0
        << "List index out of bounds (0)";
    // Blanks and tabs around keyword lines are removed, and lines of blanks only become empty
    // keywords rather than being skipped.
    QTest::newRow("keyword lines trimmed, empty kept")
        << QByteArray("3\r\n\t x \r\n\r\n  \r\n0\r\n") << QStringList{"x", "", ""} << 0 << "";
    QTest::newRow("lone CR and LF")
        << QByteArray("2\rA\nB\r\n0") << QStringList{"A", "B"} << 0 << "";
    QTest::newRow("blanks before K")
        << QByteArray("  1\r\nk\r\n0\r\n") << QStringList{"k"} << 0 << "";
    // Blanks before K are accepted, as the row above shows, but a trailing blank or a leading tab
    // makes K invalid, and then no keywords are read.
    QTest::newRow("blank after K") << QByteArray("1 \r\nk\r\n0\r\n") << QStringList{} << 0
                                   << "'1 ' is not a valid integer value";
    QTest::newRow("tab before K") << QByteArray("\t1\r\nk\r\n0\r\n") << QStringList{} << 0
                                  << "'\t1' is not a valid integer value";
    QTest::newRow("K not a number")
        << QByteArray("abc\r\n") << QStringList{} << 0 << "'abc' is not a valid integer value";
    // The row count is not checked: every line after it is read as a row, whether the count is too
    // large, as here, or not a number at all.
    QTest::newRow("row count says 5, 2 rows")
        << "0\r\n5\r\n" + row1 + row2 << QStringList{} << 2 << "";
    QTest::newRow("row count not a number")
        << "1\r\nk\r\nmany\r\n" + row1 << QStringList{"k"} << 1 << "";
    // Without its last separator the line splits into only 19 pieces, so reading field 19, the
    // rank, is out of bounds. The first row stays loaded.
    QTest::newRow("row line missing its last U+0001")
        << "0\r\n2\r\n" + row1 + RowLine(2).chopped(1) + "\r\n"
        << QStringList{} << 1 << "List index out of bounds (19)";
    // An empty line splits into no pieces, so field 0 is out of bounds and the rows after it are
    // never read.
    QTest::newRow("empty line among row lines")
        << "0\r\n3\r\n" + row1 + "\r\n" + row2 << QStringList{} << 1
        << "List index out of bounds (0)";
    // A CR LF added after the writer's own final one makes an empty last line, which fails like
    // any other empty row.
    QTest::newRow("empty line at the end by hand")
        << "0\r\n1\r\n" + row1 + "\r\n"
        << QStringList{} << 1 << "List index out of bounds (0)";
    QTest::newRow("line without any U+0001")
        << QByteArray("0\r\n1\r\nplain text\r\n") << QStringList{} << 0
        << "List index out of bounds (0)";
    // Fields are converted in order, so the bad value 'abc' in the duration field is reported
    // before the missing pieces after 'x' are reached.
    QTest::newRow("bad integer field before the missing pieces")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||abc|x|\r\n") << QStringList{} << 0
        << "'abc' is not a valid integer value";
    // The message quotes the piece after trimming, and the blank inside it still makes it invalid.
    QTest::newRow("integer field message shows the trimmed piece")
        << "0\r\n1\r\n" + Soh("id|||||t|d|||| 1 2 |x||||||||||\r\n") << QStringList{} << 0
        << "'1 2' is not a valid integer value";
    // Duration is a 32-bit field, and 2147483648 is one past its largest value.
    QTest::newRow("integer field beyond 32 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||2147483648|x||||||||||\r\n") << QStringList{} << 0
        << "'2147483648' is not a valid integer value";
    // Views, favorites and comments accept the full int64_t range.
    QTest::newRow("counts read in 64 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||0|3000000000|-9223372036854775808|"
                              "9223372036854775807|kw|0|1|\r\n")
        << QStringList{} << 1 << "";
    QTest::newRow("view count beyond 64 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||0|9223372036854775808|0|0|kw|0|1|\r\n")
        << QStringList{} << 0 << "'9223372036854775808' is not a valid integer value";
    QTest::newRow("comment count beyond 64 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||0|0|0|-9223372036854775809|kw|0|1|\r\n")
        << QStringList{} << 0 << "'-9223372036854775809' is not a valid integer value";
    // Rating count, total results, rank and the keyword count stay 32-bit, so 3000000000 or
    // 2147483648 is rejected in each of the rows that follow.
    QTest::newRow("rating count keeps 32 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||3000000000|0|0|0|kw|0|1|\r\n") << QStringList{}
        << 0 << "'3000000000' is not a valid integer value";
    QTest::newRow("total results keep 32 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||0|0|0|0|kw|3000000000|1|\r\n") << QStringList{}
        << 0 << "'3000000000' is not a valid integer value";
    QTest::newRow("rank keeps 32 bits")
        << "0\r\n1\r\n" + Soh("id|||||t|d||||0|||0|0|0|0|kw|0|2147483648|\r\n") << QStringList{}
        << 0 << "'2147483648' is not a valid integer value";
    QTest::newRow("keyword count keeps 32 bits")
        << QByteArray("3000000000\r\n") << QStringList{} << 0
        << "'3000000000' is not a valid integer value";
    // An empty piece does not count as 0; it fails, with nothing between the quotes.
    QTest::newRow("empty integer field") << "0\r\n1\r\n" + Soh("id|||||t|d|||||x||||||||||\r\n")
                                         << QStringList{} << 0 << "'' is not a valid integer value";
    // Pieces are trimmed before use, so ' id ' loads. A plus sign and -0 are valid integers, both
    // ends of the 32-bit range load, and the piece after the 20th field is ignored.
    QTest::newRow("signed integers and trimmed pieces, extra pieces ignored")
        << "0\r\n1\r\n" +
               Soh(" id |||||t|d||||+7||| -2147483648 |2147483647|-0|1|kw|0|1|extra|\r\n")
        << QStringList{} << 1 << "";
    // The UTF-8 mark is dropped and the rest is decoded as UTF-8, including a character above
    // U+FFFF.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "1\r\nk\xC3\xA9y \xF0\x9F\x98\x80\r\n0\r\n")
                                << QStringList{QString::fromUtf8("k\xC3\xA9y \xF0\x9F\x98\x80")}
                                << 0 << "";
    // The true and false passed to Utf16 go with the LE and BE rows. Either mark selects UTF-16,
    // and the row line written in Latin-1 still loads.
    QTest::newRow("UTF-16 LE mark")
        << Utf16(QString::fromUtf8("1\r\n日本\r\n1\r\n") + QString::fromLatin1(row1), true)
        << QStringList{QString::fromUtf8("日本")} << 1 << "";
    QTest::newRow("UTF-16 BE mark")
        << Utf16(QString::fromUtf8("2\r\n日本\r\nx\U0001F600\r\n0\r\n"), false)
        << QStringList{QString::fromUtf8("日本"), QString::fromUtf8("x\U0001F600")} << 0 << "";
    // Without a mark, bytes that are not valid UTF-8 are read as Windows-1252: E9 becomes é and 80
    // becomes €.
    QTest::newRow("Windows-1252 without mark")
        << QByteArray("1\r\ncaf\xE9 \x80\r\n0\r\n")
        << QStringList{QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")} << 0 << "";
    // The length 13 keeps the NUL in the data. It cuts the keyword to 'ab' and drops everything
    // after it, so the row-count line is missing.
    QTest::newRow("U+0000 ends the text")
        << QByteArray("1\r\nab\0c\r\n0\r\n", 13) << QStringList{"ab"} << 0
        << "List index out of bounds (0)";
}

void ProjectFileTest::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keywords);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QStringList loadedKeywords;
    ResultsModel model;
    // The message is checked first, then the keywords and rows the load left behind, which on
    // failure are its partial results.
    QCOMPARE(Load(bytes, loadedKeywords, model), message);
    QCOMPARE(loadedKeywords, keywords);
    QCOMPARE(model.RowCount(), rows);
}

// Control characters in saved text, U+0000 and U+0001 included, must not reach the file, where
// U+0001 ends fields and U+0000 would end the text when it is read.
void ProjectFileTest::controlCharactersWrittenAsBlanks()
{
    ResultsModel model;
    auto record = MakeRecord(1, QString::fromUtf16(u"a\u0001b"), "id",
                             QString::fromUtf16(u"x\u0000y\u0001z", 5), 3,
                             QString::fromUtf16(u"line\r\nnext\u0001"));
    model.AddResultRow(std::move(record));
    const QStringList keywords{QString::fromUtf16(u"one\u0000two", 7),
                               QString::fromUtf16(u"\u0001three\u0001four")};
    const QByteArray bytes = Saved(keywords, model);
    QVERIFY(!bytes.contains('\0'));
    // 20 is exactly one row's field ends, so none of the U+0001 bytes came from the text itself.
    QCOMPARE(bytes.count('\x01'), 20);

    QStringList loadedKeywords;
    ResultsModel loaded;
    QCOMPARE(Load(bytes, loadedKeywords, loaded), QString());
    // Each control character became a blank. The blank that leads 'three' is trimmed away, and the
    // inner ones stay.
    QCOMPARE(loadedKeywords, (QStringList{"one two", "three four"}));
    QCOMPARE(loaded.RowCount(), 1);
    const VideoRecord& read = *loaded.Row(0).record;
    QCOMPARE(read.title, QString("x y z"));
    // CR LF gives two blanks, and the trailing U+0001 gives a blank that trimming removes.
    QCOMPARE(read.description, QString("line  next"));
    QCOMPARE(read.keyword, QString("a b"));
    QCOMPARE(read.viewCount, int64_t(3));
    QCOMPARE(read.rank, 1);
}

// A row that fails to convert stops the load but keeps the keywords and the rows added before it.
// The fourth row is never reached.
void ProjectFileTest::partialLoadKeepsWhatWasAppended()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("partial.kvo");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("2\r\nfirst\r\nsecond\r\n3\r\n" + RowLine(1) + "\r\n" + RowLine(2) + "\r\n" +
               Soh("bad||||||||||x||||||||||\r\n") + RowLine(4) + "\r\n");
    file.close();

    QStringList keywords;
    ResultsModel model;
    try {
        LoadProject(fileName, keywords, model);
        QFAIL("no error");
    } catch (const UserError& error) {
        QCOMPARE(error.Message(), QString("'x' is not a valid integer value"));
    }
    QCOMPARE(keywords, (QStringList{"first", "second"}));
    QCOMPARE(model.RowCount(), 2);
    QCOMPARE(model.Row(1).record->id, QString("id2"));
}

// A file that cannot be opened fails before anything is replaced, so the keyword and the row
// already in place stay.
void ProjectFileTest::unopenableFileLeavesWorkUntouched()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("gone.kvo");
    QStringList keywords{"kept"};
    ResultsModel model;
    model.AddResultRow(MakeRecord(1, "kept", "id", "T"));
    try {
        LoadProject(fileName, keywords, model);
        QFAIL("no error");
    } catch (const UserError& error) {
        const QString start =
            QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(fileName));
        QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
        QVERIFY(error.Message().size() > start.size());
    }
    QCOMPARE(keywords, QStringList{"kept"});
    QCOMPARE(model.RowCount(), 1);
}

void ProjectFileTest::failedWriteKeepsPreviousFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file-size limit to make the disk refuse a write");
#else
    QTemporaryDir dir;
    const QString fileName = dir.filePath("project.kvo");
    ResultsModel small;
    small.AddResultRow(MakeRecord(1, "k", "id", "T"));
    SaveProject({"k"}, small, fileName);
    QFile previous(fileName);
    QVERIFY(previous.open(QIODevice::ReadOnly));
    const QByteArray before = previous.readAll();
    previous.close();

    ResultsModel large;
    for (int i = 0; i < 400; ++i)
        large.AddResultRow(MakeRecord(i + 1, "k", "id", "T", i, QString(1000, QChar(u'd'))));

    // The disk refuses every byte beyond 64 KiB, as a full disk would.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ would end the process when the size limit is hit. Ignoring it makes the write fail
    // with EFBIG instead, which the message reports as 'File too large'.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        SaveProject({"k"}, large, fileName);
    } catch (const UserError& error) {
        message = error.Message();
    }
    // The limit and the signal handler are restored before any check, because a failing QCOMPARE
    // returns at once and would leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". File too large")
                          .arg(QDir::toNativeSeparators(fileName)));
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), before);
    // Only the original file remains, so the failed save left no partial or temporary file beside
    // it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"project.kvo"});
#endif
}

void ProjectFileTest::fileThatCannotBeCreated()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("no/such/folder/p.kvo");
    ResultsModel model;
    try {
        // The parent folders do not exist, so creating the file fails and the message names the
        // path and a system reason.
        SaveProject({}, model, fileName);
        QFAIL("no error");
    } catch (const UserError& error) {
        const QString start =
            QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(fileName));
        QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
        QVERIFY(error.Message().size() > start.size());
    }
}

// The rows fit this rule: CleanField turns each CR and LF into a blank and then trims blanks and
// control characters from both ends, while RemoveLineBreaks only does the replacement. Traced for
// the third row: the replacement gives '  a  b c d  ', and trimming gives 'a  b c d'.
void ProjectFileTest::cleanField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<QString>("withoutBreaks");
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("trimmed, tabs inside stay") << " \ta\tb \x1F"
                                               << "a\tb"
                                               << " \ta\tb \x1F";
    QTest::newRow("CR LF inside is two blanks") << "\r\na\r\nb\nc\rd\r\n"
                                                << "a  b c d"
                                                << "  a  b c d  ";
    QTest::newRow("only control characters") << "\r\n\t \x01"
                                             << ""
                                             << "  \t \x01";
    // Trimming stops at ASCII: U+00A0 and U+3000 are kept by both functions.
    QTest::newRow("non-ASCII blanks stay")
        << QString::fromUtf16(u"\u00A0x\u3000") << QString::fromUtf16(u"\u00A0x\u3000")
        << QString::fromUtf16(u"\u00A0x\u3000");
}

void ProjectFileTest::cleanField()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QFETCH(QString, withoutBreaks);
    const QString original = text;
    QCOMPARE(CleanField(text), cleaned);
    QCOMPARE(RemoveLineBreaks(text), withoutBreaks);
    // Neither call may change the string it was given.
    QCOMPARE(text, original);
}

// Each delimiter ends one piece. Text after the last delimiter is dropped, and each piece is
// trimmed of blanks and control characters.
void ProjectFileTest::splitFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("no delimiter") << "abc" << QStringList{};
    QTest::newRow("one per delimiter") << "a|b|" << QStringList{"a", "b"};
    QTest::newRow("rest dropped") << "a|b|c" << QStringList{"a", "b"};
    QTest::newRow("empty pieces") << "||x||" << QStringList{"", "", "x", ""};
    QTest::newRow("pieces trimmed") << " a \t|\r\n|" << QStringList{"a", ""};
}

void ProjectFileTest::splitFields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    // The list starts non-empty to show that SplitFields replaces its contents instead of
    // appending to them.
    QStringList result{"left over"};
    SplitFields(QChar(u'|'), text, result);
    QCOMPARE(result, pieces);
}

QTEST_GUILESS_MAIN(ProjectFileTest)
#include "tst_ProjectFile.moc"
