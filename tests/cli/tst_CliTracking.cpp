// history compare and history trend through korvelo-cli as a separate process, over a
// hand-made history: the files, the channels setting, and the usage errors.

#include "CliProcess.h"
#include "TrackingHistory.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// Checks history compare and history trend of the built program, run as a child process, against a
// history that init writes by hand: two runs a week apart in a fresh data folder, with
// History/RetentionDays set to 0 in a fresh config. Outputs are compared with reference files
// under KORVELO_TRACKING_DATA or with expected bytes. Each usage error must exit with code 2 and
// leave no a.csv behind.
const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);

// Gives an empty array when the file cannot be opened, so a missing output fails the byte
// comparison.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Needs no test server; init gives each test new working, data and config folders and a new
// hand-made history.
class CliTrackingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void compareWritesTheExpectedFiles();
    void compareReadsChannelsFromSettings();
    void trendWritesItsForms();
    void usageErrors_data();
    void usageErrors();

private:
    Result Run(const QStringList& arguments);
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_config;
};

void CliTrackingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY2(ClearProgramFolders(), "run through scripts/build-windows.sh --test, in a Wine "
                                    "prefix of the test's own");
    // The hand-made runs are older than the retention period.
    ProgramSettings(m_config->path())->setValue("History/RetentionDays", 0);
    // Written straight into the history file of the data folder that Run passes as XDG_DATA_HOME,
    // where the program looks for it.
    HistoryStore store(ProgramDataFolder(m_data->path()) + QStringLiteral("/history.sqlite"), 0);
    QVERIFY(store.IsOpen());
    // Run 1 on 2024-06-01 with the older keywords, then run 2 a week later with the newer ones, so
    // last is run 2 and last-1 is run 1.
    WriteHandRun(store, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC), HandOlderKeywords(),
                 false);
    WriteHandRun(store, QDateTime(QDate(2024, 6, 8), QTime(10, 0), Qt::UTC), HandNewerKeywords());
}

// Starts the program with a fixed locale and time zone and with the test's data and config
// folders, setting no API key or server address.
Result CliTrackingTest::Run(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("TZ", "UTC");
    environment.insert("XDG_DATA_HOME", m_data->path());
    environment.insert("XDG_CONFIG_HOME", m_config->path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir->path());
    return RunProcess(process, Program, arguments);
}

void CliTrackingTest::compareWritesTheExpectedFiles()
{
    // Newest first on the command line: the run started first is still "then".
    const Result result = Run({"history", "compare", "last", "last-1", "--channel", "mine",
                               "--output", "compare.csv", "-o", "compare.html"});
    // Both files must match the references byte for byte, and standard error stays empty.
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(ReadAll(Path("compare.csv")),
             ReadAll(QStringLiteral(KORVELO_TRACKING_DATA "/compare.csv")));
    QCOMPARE(ReadAll(Path("compare.html")),
             ReadAll(QStringLiteral(KORVELO_TRACKING_DATA "/compare.html")));
}

void CliTrackingTest::compareReadsChannelsFromSettings()
{
    // With Tracking/Channels set to mine, compare needs no --channel and must give the same CSV as
    // compareWritesTheExpectedFiles.
    ProgramSettings(m_config->path())->setValue("Tracking/Channels", QStringList{"mine"});
    const Result result = Run({"history", "compare", "1", "2", "-o", "compare.csv"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(ReadAll(Path("compare.csv")),
             ReadAll(QStringLiteral(KORVELO_TRACKING_DATA "/compare.csv")));
    // --channel wins over the setting.
    QCOMPARE(Run({"history", "compare", "1", "2", "-o", "other.csv", "--channel", "chB"}).exitCode,
             0);
    // mine's row is absent and chB's row is present, so only the channel given on the command line
    // is tracked.
    QVERIFY(!ReadAll(Path("other.csv")).contains("\"mine\",\"500\",\"430\",\"-10\",\"Y\""));
    QVERIFY(ReadAll(Path("other.csv")).contains("\"chB\",\"300\",\"1000\",\"100\",\"Y\""));
}

void CliTrackingTest::trendWritesItsForms()
{
    // Two channels give two position columns in the CSV and two elements with class channel in the
    // SVG.
    const Result result = Run({"history", "trend", "espresso", "--channel", "mine", "--channel",
                               "chB", "-o", "trend.csv", "-o", "trend.svg", "-o", "trend.html"});
    QCOMPARE(result.exitCode, 0);
    // Quoted fields, lines ending in CRLF, one row per run after the header, and one position
    // column for each channel in the order given.
    QCOMPARE(ReadAll(Path("trend.csv")),
             QByteArray("\xEF\xBB\xBF"
                        "\"Run\",\"Date\",\"Results\",\"Median views per day\",\"Score\","
                        "\"Position: Title of mine\",\"Position: Title of chB\"\r\n"
                        "\"1\",\"2024-06-01 10:00\",\"5000\",\"10\",\"23\",\"2\",\"3\"\r\n"
                        "\"2\",\"2024-06-08 10:00\",\"5000\",\"27\",\"31\",\"3\",\"1\"\r\n"));
    // Counts start elements whose class is channel; a parse error also ends the loop, hence the
    // hasError check after it.
    QXmlStreamReader reader(ReadAll(Path("trend.svg")));
    int channels = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            channels += reader.attributes().value("class") == QLatin1String("channel");
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(channels, 2);
    QVERIFY(ReadAll(Path("trend.html")).contains("<svg "));
}

void CliTrackingTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // Run 2 and last name the same run of the two.
    QTest::newRow("itself") << QStringList{"history", "compare", "2", "last", "-o", "a.csv"}
                            << QByteArray("A run cannot be compared with itself.");
    QTest::newRow("unknown") << QStringList{"history", "compare", "1", "9", "-o", "a.csv"}
                             << QByteArray("There is no run 9 in the history.");
    // last-2 would come before run 1, the first of two, so it names no run.
    QTest::newRow("not a run") << QStringList{"history", "compare", "1", "last-2", "-o", "a.csv"}
                               << QByteArray("'last-2' is not a run");
    // With one run only, the usage text is shown, matched by its command name.
    QTest::newRow("one run") << QStringList{"history", "compare", "1", "-o", "a.csv"}
                             << QByteArray("korvelo-cli history compare");
    QTest::newRow("svg") << QStringList{"history", "compare", "1", "2", "-o", "a.svg"}
                         << QByteArray("cannot tell the format of output 'a.svg': use an "
                                       "extension .csv, .html or .htm");
    QTest::newRow("no output") << QStringList{"history", "trend", "espresso"}
                               << QByteArray("--output FILE is required");
    QTest::newRow("keyword never searched")
        << QStringList{"history", "trend", "Espresso", "-o", "t.csv"}
        << QByteArray("No run of the history searched \"Espresso\".");
}

void CliTrackingTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Result result = Run(arguments);
    // Exit code 2 for each row, and no a.csv is written.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), result.err.constData());
    QVERIFY(!QFileInfo::exists(Path("a.csv")));
}

QTEST_GUILESS_MAIN(CliTrackingTest)
#include "tst_CliTracking.moc"
