// The command-line program with hostile inputs: special files in place of a project or a
// keyword list.

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);

struct Result
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class tst_CliSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void specialFilesRefused_data();
    void specialFilesRefused();

private:
    // Runs the program in the test's folder with the given standard input; a run that takes
    // longer than the limit is killed and reported as not finished.
    Result Run(const QStringList& arguments, const QByteArray& input = QByteArray(),
               int limitMs = 20000);
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void tst_CliSafety::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    QVERIFY(m_dir.isValid());
}

Result tst_CliSafety::Run(const QStringList& arguments, const QByteArray& input, int limitMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", "Safety-Key_0c1d");
    // Nothing listens here: a run that reaches the network fails at once.
    environment.insert("KORVELO_TEST_API_BASE", "https://127.0.0.1:9");
    environment.insert("LC_ALL", "en_US.UTF-8");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.start(Program, arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.finished = true;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void tst_CliSafety::specialFilesRefused_data()
{
#ifndef Q_OS_UNIX
    QSKIP("devices and named pipes of Unix");
#else
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refused"); // empty: not refused

    const QString fifo = Path(QStringLiteral("no-writer.kvo"));
    if (!QFileInfo::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // /dev/zero never ends; a pipe without a writer blocks its reader for good.
    QTest::newRow("convert a device without end")
        << QStringList{"convert", "/dev/zero", "-o", "out.csv"} << "/dev/zero";
    QTest::newRow("convert a pipe without writer")
        << QStringList{"convert", fifo, "-o", "out.csv"} << fifo;
    QTest::newRow("convert a folder")
        << QStringList{"convert", ".", "-o", "out.csv"} << m_dir.path();
    QTest::newRow("keywords from a device without end")
        << QStringList{"search", "--keywords", "/dev/zero", "-o", "out.csv"} << "/dev/zero";
    QTest::newRow("keywords from a pipe without writer")
        << QStringList{"search", "--keywords", fifo, "-o", "out.csv"} << fifo;
    // Standard input stays the way to give a keyword list from a pipe.
    QTest::newRow("keywords from standard input")
        << QStringList{"search", "--keywords", "-", "-o", "out.csv"} << QString();
#endif
}

void tst_CliSafety::specialFilesRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refused);

    QFile::remove(Path(QStringLiteral("out.csv")));
    const Result result = Run(arguments);
    QVERIFY2(result.finished, "the program did not end");
    QCOMPARE(result.out, QByteArray());
    if (refused.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(QFile::exists(Path(QStringLiteral("out.csv"))));
        return;
    }
    QCOMPARE(result.err, "Cannot open file \"" + refused.toUtf8() + "\". Not a regular file.\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY(!QFile::exists(Path(QStringLiteral("out.csv"))));
}

QTEST_GUILESS_MAIN(tst_CliSafety)
#include "tst_CliSafety.moc"
