#include "FileTestSupport.h"
#include "UserError.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TextFileTest : public QObject
{
    Q_OBJECT

private slots:
    void writeLines_data();
    void writeLines();
    void readLines_data();
    void readLines();
    void writeToDeviceThatRefuses();
    void fileThatCannotBeCreated();
    void fileThatCannotBeOpened();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void fileRoundTrip();

private:
    QTemporaryDir m_dir;
};

void TextFileTest::writeLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no lines") << QStringList{} << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("one empty line") << QStringList{""} << QByteArray("\xEF\xBB\xBF\r\n");
    QTest::newRow("CR LF after the last line too") << QStringList{"a", "", "b"}
                                                   << QByteArray("\xEF\xBB\xBF"
                                                                 "a\r\n\r\nb\r\n");
    QTest::newRow("non-ASCII as UTF-8")
        << QStringList{QString::fromUtf8("caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80")}
        << QByteArray("\xEF\xBB\xBF"
                      "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\r\n");
}

void TextFileTest::writeLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTextLines(buffer, lines);
    QCOMPARE(buffer.data(), bytes);
}

void TextFileTest::readLines_data()
{
    // Built by hand: converting a text that starts with U+FEFF drops it.
    const QString Mark(QChar(0xFEFF));
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList{};
    QTest::newRow("one break") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("last line without break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("final break starts no line")
        << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR, lone LF, CR LF")
        << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines kept") << QByteArray("\n\na\n\n") << QStringList{"", "", "a", ""};
    QTest::newRow("U+0000 ends the text")
        << QByteArray("a\r\nb\0c\r\nd", 10) << QStringList{"a", "b"};
    QTest::newRow("UTF-8 with mark")
        << QByteArray("\xEF\xBB\xBF"
                      "caf\xC3\xA9\r\n\xF0\x9F\x98\x80")
        << QStringList{QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("\xF0\x9F\x98\x80")};
    QTest::newRow("UTF-8 without mark")
        << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC") << QStringList{QString::fromUtf8("日本")};
    QTest::newRow("UTF-16 LE") << Utf16(QString::fromUtf8("日本\r\nx\U0001F600"), true)
                               << QStringList{QString::fromUtf8("日本"),
                                              QString::fromUtf8("x\U0001F600")};
    QTest::newRow("UTF-16 BE") << Utf16(QString::fromUtf8("caf\xC3\xA9\ny"), false)
                               << QStringList{QString::fromUtf8("caf\xC3\xA9"), "y"};
    QTest::newRow("UTF-16 LE, U+0000 ends the text")
        << Utf16(QString::fromUtf16(u"ab\0cd", 5), true) << QStringList{"ab"};
    QTest::newRow("Windows-1252 without mark")
        << QByteArray("caf\xE9 \x80 \x93q\x94\r\n\x9F")
        << QStringList{QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"),
                       QString::fromUtf8("\xC5\xB8")};
    QTest::newRow("U+FEFF at the start of a line stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
                      "b")
        << QStringList{Mark + "a", Mark + Mark + "b"};
    QTest::newRow("U+FEFF at the start of a line stays, no mark") << QByteArray("x\n\xEF\xBB\xBF"
                                                                                "y")
                                                                  << QStringList{"x", Mark + "y"};
    QTest::newRow("overlong form is not UTF-8")
        << QByteArray("\xC0\xAF") << QStringList{QString::fromUtf16(u"\u00C0\u00AF")};
    QTest::newRow("encoded surrogate is not UTF-8")
        << QByteArray("\xED\xA0\x80") << QStringList{QString::fromUtf16(u"\u00ED\u00A0\u20AC")};
    QTest::newRow("above U+10FFFF is not UTF-8")
        << QByteArray("\xF4\x90\x80\x80")
        << QStringList{QString::fromUtf16(u"\u00F4\u0090\u20AC\u20AC")};
    QTest::newRow("U+10FFFF is UTF-8")
        << QByteArray("ab\xF4\x8F\xBF\xBF") << QStringList{QString::fromUtf8("ab\xF4\x8F\xBF\xBF")};
    QTest::newRow("long ASCII run, then a cut sequence")
        << QByteArray("abcdefghijklmnop\xE6\x97")
        << QStringList{QString::fromUtf16(u"abcdefghijklmnop\u00E6\u2014")};
    QTest::newRow("bytes after U+0000 do not count")
        << QByteArray("\xC3\xA9\0\xFF", 4) << QStringList{QString::fromUtf8("\xC3\xA9")};
    QTest::newRow("invalid UTF-8 reads as Windows-1252")
        << QByteArray("\xC3\xA9\xE9") << QStringList{QString::fromUtf8("\xC3\x83\xC2\xA9\xC3\xA9")};
}

void TextFileTest::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(ReadTextLines(bytes).ToStringList(), lines);
}

void TextFileTest::writeToDeviceThatRefuses()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    try {
        WriteTextLines(buffer, {"a"});
        QFAIL("no error");
    } catch (const UserError& error) {
        QCOMPARE(error.Message(), QStringLiteral("Stream write error"));
    }
}

void TextFileTest::fileThatCannotBeCreated()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("missing/out.txt");
    try {
        WriteTextFile(fileName, [](QIODevice& device) { WriteTextLines(device, {"a"}); });
        QFAIL("no error");
    } catch (const UserError& error) {
        const QString start =
            QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(fileName));
        QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
        QVERIFY2(error.Message().size() > start.size(), "the system's reason is missing");
    }
}

void TextFileTest::fileThatCannotBeOpened()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("missing.kvo");
    try {
        ReadTextFile(fileName);
        QFAIL("no error");
    } catch (const UserError& error) {
        const QString start =
            QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(fileName));
        QVERIFY2(error.Message().startsWith(start), qPrintable(error.Message()));
        QVERIFY2(error.Message().size() > start.size(), "the system's reason is missing");
    }
}

void TextFileTest::specialFilesRefused_data()
{
    QTest::addColumn<QString>("fileName");
#ifdef Q_OS_UNIX
    // A device that reads as empty; a symbolic link to it. (A device without end and a pipe
    // without a writer are tried through the command line, with a time limit.)
    QTest::newRow("device") << QStringLiteral("/dev/null");
    const QString link = m_dir.filePath(QStringLiteral("link-to-null.kvo"));
    QFile::link(QStringLiteral("/dev/null"), link);
    QTest::newRow("link to a device") << link;
#endif
    QTest::newRow("folder") << m_dir.path();
}

void TextFileTest::specialFilesRefused()
{
    QFETCH(QString, fileName);
    try {
        ReadTextFile(fileName);
        QFAIL("no error");
    } catch (const UserError& error) {
        QCOMPARE(error.Message(),
                 QStringLiteral("Cannot open file \"%1\". Not a regular file")
                     .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
    }
}

void TextFileTest::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("out.txt");
    const QStringList lines{"first", "", QString::fromUtf8("\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80")};
    // Written twice: the second write replaces the first file whole.
    WriteTextFile(fileName, [](QIODevice& device) { WriteTextLines(device, {"old", "old"}); });
    WriteTextFile(fileName, [&](QIODevice& device) { WriteTextLines(device, lines); });
    QCOMPARE(ReadTextFile(fileName).ToStringList(), lines);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_TextFile.moc"
