// Every character survives the files, on Windows too: project files and CSV exports are UTF-8
// with the byte-order mark whatever the machine's code page, and a keyword list saved as UTF-8
// without a mark (Notepad's default) is read as UTF-8.

#include "FileTestSupport.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/files/TextFile.h"
#include "core/search/RequestBuilding.h"
#include "core/table/ResultsModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each data row writes into the same temporary folder, which lives as long as the test object, so
// files of an earlier row are overwritten by name rather than removed.
class UnicodeFilesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // An unreadable file gives an empty array, so a missing file fails the startsWith checks below
    // instead of stopping the test.
    static QByteArray Bytes(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void projectAndCsvKeepEveryCharacter_data();
    void projectAndCsvKeepEveryCharacter();
    void keywordListWithoutMark_data();
    void keywordListWithoutMark();
};

// The rows mix Japanese, Cyrillic, characters outside the Basic Multilingual Plane (which QString
// holds as surrogate pairs) and all of these in one text.
void UnicodeFilesTest::projectAndCsvKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("title");
    QTest::newRow("Japanese") << QStringLiteral(u"朝ごはん")
                              << QStringLiteral(u"東京の朝ごはん 10選");
    QTest::newRow("Cyrillic") << QStringLiteral(u"кофе") << QStringLiteral(u"Утренний кофе дома");
    QTest::newRow("emoji") << QStringLiteral(u"latte art")
                           << QStringLiteral(u"Latte art \u2615\U0001F389 in 60 s");
    QTest::newRow("all at once") << QStringLiteral(u"café кофе 珈琲")
                                 << QStringLiteral(
                                        u"Café \u00e9\u00e8 \u0416 \u73c8\u7432 \U0001F600");
}

void UnicodeFilesTest::projectAndCsvKeepEveryCharacter()
{
    QFETCH(QString, keyword);
    QFETCH(QString, title);
    QVERIFY(m_dir.isValid());
    ResultsModel model;
    model.AddResultRow(MakeRecord(1, keyword, QStringLiteral("vid00000001"), title, 1234));
    const QStringList keywordLines{keyword};

    const QString project = Path(QStringLiteral("unicode.kvo"));
    SaveProject(keywordLines, model, project);
    const QByteArray saved = Bytes(project);
    // The three bytes are the UTF-8 byte-order mark, expected even where the machine's code page
    // is not UTF-8.
    QVERIFY(saved.startsWith("\xEF\xBB\xBF"));
    // Keyword lines are written with CR LF line ends, so the keyword must appear directly followed
    // by them.
    QVERIFY(saved.contains(keyword.toUtf8() + "\r\n"));
    QVERIFY(saved.contains(title.toUtf8()));

    // Read back, the texts are the same, and saving them again gives the same bytes.
    QStringList loadedLines;
    ResultsModel loaded;
    LoadProject(project, loadedLines, loaded);
    QCOMPARE(loadedLines, keywordLines);
    QCOMPARE(loaded.RowCount(), 1);
    QCOMPARE(loaded.Row(0).record->title, title);
    QCOMPARE(loaded.Row(0).record->keyword, keyword);
    const QString again = Path(QStringLiteral("again.kvo"));
    SaveProject(loadedLines, loaded, again);
    // A byte-for-byte match with the first save shows that loading kept every text, the mark and
    // the line ends exactly.
    QCOMPARE(Bytes(again), saved);

    const QString csv = Path(QStringLiteral("unicode.csv"));
    ExportToCSV(loaded, csv, QStringLiteral(","));
    const QByteArray exported = Bytes(csv);
    QVERIFY(exported.startsWith("\xEF\xBB\xBF"));
    // The export quotes text fields, so each text must appear whole between double quotes in
    // UTF-8.
    QVERIFY(exported.contains("\"" + keyword.toUtf8() + "\""));
    QVERIFY(exported.contains("\"" + title.toUtf8() + "\""));
    // Reading the export back as text, the title must come out unchanged in the second line.
    QCOMPARE(ReadTextFile(csv).Line(1).contains(title), true);
}

void UnicodeFilesTest::keywordListWithoutMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("query");
    // Each row gives the percent-encoded UTF-8 query the address must contain; the code-page row
    // expects the same query as the UTF-8 rows, so a lone byte that is not valid UTF-8 is read
    // through the machine's code page.
    QTest::newRow("UTF-8 without a mark") << QByteArray("caf\xC3\xA9\r\n") << "q=caf%C3%A9&";
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF"
                                                     "caf\xC3\xA9\r\n")
                                       << "q=caf%C3%A9&";
    QTest::newRow("Japanese without a mark")
        << QStringLiteral(u"珈琲\n").toUtf8() << "q=%E7%8F%88%E7%90%B2&";
    // Not UTF-8: the older files of Western Windows machines (Windows-1252 "é" is E9).
    QTest::newRow("Western code page") << QByteArray("caf\xE9\r\n") << "q=caf%C3%A9&";
}

void UnicodeFilesTest::keywordListWithoutMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, query);
    const QString fileName = Path(QStringLiteral("keywords.txt"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QFile::write returns the number of bytes written, so this confirms the file holds exactly
    // the row's bytes.
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const TextLines lines = ReadTextFile(fileName);
    // One line only: neither the final line end nor a leading mark may produce an extra line.
    QCOMPARE(lines.Count(), 1);
    // Only the part from "q=" to the next "&" is checked, so the rest of the address and the key's
    // place in it do not matter.
    const QString address = BuildSearchAddress(lines.Line(0), QStringLiteral("KEY"));
    QVERIFY2(address.contains(query), qPrintable(address));
}

QTEST_GUILESS_MAIN(UnicodeFilesTest)
#include "tst_UnicodeFiles.moc"
