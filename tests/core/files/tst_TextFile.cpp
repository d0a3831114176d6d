/*
 * Tests the text-file layer beneath project files. WriteTextLines encodes lines as UTF-8 with a
 * mark and a CR LF after each line, and ReadTextLines decodes bytes back into lines. WriteTextFile
 * and ReadTextFile work by file name and add opening, file-type checks and the replacement of an
 * existing file; WriteTextFile hands the device it opened to a callback that writes the content.
 * The tests show that a failed write leaves the previous file as it was, with no extra file beside
 * it, and that errors arrive as UserError messages naming the native path and a reason. Devices,
 * pipes, sockets and folders are refused, while a symbolic link to a regular file is written
 * through.
 */
#include "FileTestSupport.h"
#include "FullDisk.h"
#include "core/UserError.h"
#include "core/files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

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
    void failedWriteKeepsPreviousFile_data();
    void failedWriteKeepsPreviousFile();
    void specialOutputsRefused_data();
    void specialOutputsRefused();
    void writeThroughLinkKeepsLink();

private:
    // Lives as long as the test object, so the links, pipes and sockets made in a _data function
    // still exist when the matching test function runs; a local QTemporaryDir would delete them on
    // return.
    QTemporaryDir m_dir;
};

void TextFileTest::writeLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    // Even an empty list gives the UTF-8 mark, and every line, the last one included, is followed
    // by CR LF.
    QTest::newRow("no lines") << QStringList{} << QByteArray("\xEF\xBB\xBF");
    // One empty line differs from no lines only by its CR LF; reading maps a single break back to
    // one empty line.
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

// The rows show that a mark selects UTF-8 or UTF-16. Text without a mark is UTF-8 only if all of
// it before any U+0000 is valid UTF-8, and otherwise the whole text is read as Windows-1252.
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
    // A break at the very end starts no further line, which is what lets a written file read back
    // with the same lines.
    QTest::newRow("final break starts no line")
        << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR, lone LF, CR LF")
        << QByteArray("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    // LF followed by CR is not a single break, so the CR starts a second, empty line.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty lines kept") << QByteArray("\n\na\n\n") << QStringList{"", "", "a", ""};
    // The length 10 keeps the NUL in the data, and reading stops there, so 'c' and 'd' are lost.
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
    // Only the first mark of the text is removed; each further U+FEFF, even at the start of a
    // line, is kept as text.
    QTest::newRow("U+FEFF at the start of a line stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
                      "b")
        << QStringList{Mark + "a", Mark + Mark + "b"};
    QTest::newRow("U+FEFF at the start of a line stays, no mark") << QByteArray("x\n\xEF\xBB\xBF"
                                                                                "y")
                                                                  << QStringList{"x", Mark + "y"};
    // These invalid forms send the whole text to Windows-1252, so C0 AF reads as À and ¯.
    QTest::newRow("overlong form is not UTF-8")
        << QByteArray("\xC0\xAF") << QStringList{QString::fromUtf16(u"\u00C0\u00AF")};
    QTest::newRow("encoded surrogate is not UTF-8")
        << QByteArray("\xED\xA0\x80") << QStringList{QString::fromUtf16(u"\u00ED\u00A0\u20AC")};
    QTest::newRow("above U+10FFFF is not UTF-8")
        << QByteArray("\xF4\x90\x80\x80")
        << QStringList{QString::fromUtf16(u"\u00F4\u0090\u20AC\u20AC")};
    // U+10FFFF is the largest code point and still decodes as UTF-8.
    QTest::newRow("U+10FFFF is UTF-8")
        << QByteArray("ab\xF4\x8F\xBF\xBF") << QStringList{QString::fromUtf8("ab\xF4\x8F\xBF\xBF")};
    // A sequence cut off at the end is invalid even after a 16-byte ASCII run, so E6 and 97 read
    // as æ and an em dash.
    QTest::newRow("long ASCII run, then a cut sequence")
        << QByteArray("abcdefghijklmnop\xE6\x97")
        << QStringList{QString::fromUtf16(u"abcdefghijklmnop\u00E6\u2014")};
    // FF after the NUL would be invalid UTF-8, but only the bytes before the NUL are judged.
    QTest::newRow("bytes after U+0000 do not count")
        << QByteArray("\xC3\xA9\0\xFF", 4) << QStringList{QString::fromUtf8("\xC3\xA9")};
    // One stray E9 after a valid é makes the whole text Windows-1252, so the valid C3 A9 also
    // reads as two characters, Ã and ©.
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
    // A buffer opened only for reading refuses the write, which must come back as a UserError
    // rather than be lost silently.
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
        // The part after the prefix carries the system's reason, so it must not be empty.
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
    // The link lives in m_dir so that it still exists when specialFilesRefused runs.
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
        // The message names the link's own absolute path, not its target, yet the link is refused
        // because of what it points to.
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
    // No temporary file is left beside the result.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

void TextFileTest::failedWriteKeepsPreviousFile_data()
{
    QTest::addColumn<bool>("diskFull"); // else a file-size limit
    QTest::addColumn<qint64>("room");   // bytes the disk or the limit still takes
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("reason");
    const QString noSpace = QStringLiteral("No space left on device");
    const QString tooLarge = QStringLiteral("File too large");
    // A small file is held back and written only when it is saved; a large one goes out in
    // pieces as it is made.
    QTest::newRow("full disk, small file") << true << qint64(0) << 10 << noSpace;
    QTest::newRow("full disk, cut off") << true << qint64(4096) << 2000 << noSpace;
    QTest::newRow("full disk, large file") << true << qint64(0) << 40000 << noSpace;
    QTest::newRow("size limit, small file") << false << qint64(100) << 10 << tooLarge;
    QTest::newRow("size limit, large file") << false << qint64(64 * 1024) << 40000 << tooLarge;
}

void TextFileTest::failedWriteKeepsPreviousFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a small file system or a file-size limit of Unix");
#else
    QFETCH(bool, diskFull);
    QFETCH(qint64, room);
    QFETCH(int, lineCount);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    std::unique_ptr<FullDisk> disk;
    if (diskFull) {
        disk = std::make_unique<FullDisk>(dir.path());
        // A real full disk needs a small file system of its own; where FullDisk cannot provide
        // one, the row is skipped with its reason.
        if (!disk->IsMounted())
            QSKIP(qPrintable(disk->Problem()));
    }
    const QString fileName = dir.filePath("out.txt");
    const QStringList before{"previous", "file"};
    // The previous file is written before the disk is filled, so it exists intact to compare
    // against afterwards.
    WriteTextFile(fileName, [&](QIODevice& device) { WriteTextLines(device, before); });
    if (disk)
        QVERIFY(disk->Fill(room));
    QStringList lines;
    // Ten lines come to 243 bytes with the mark, above the 100-byte limit, and 40000 lines to
    // about 1.1 MB, above both 64 KiB and a 4096-byte gap on the full disk.
    for (int i = 0; i < lineCount; ++i)
        lines.append(QStringLiteral("line %1 of the new file").arg(i));

    QString message;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (!diskFull)
            limit = std::make_unique<FileSizeLimit>(rlim_t(room));
        try {
            WriteTextFile(fileName, [&](QIODevice& device) { WriteTextLines(device, lines); });
        } catch (const UserError& error) {
            message = error.Message();
        }
    }
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(fileName), reason));
    // Reading back the old contents shows that the failed write replaced nothing.
    QCOMPARE(ReadTextFile(fileName).ToStringList(), before);
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // Apart from the entry named filler, only out.txt may remain, so no half-written file is left
    // behind.
    files.removeOne(QStringLiteral("filler"));
    QCOMPARE(files, QStringList{"out.txt"});
#endif
}

void TextFileTest::specialOutputsRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("linkTarget"); // what fileName links to; empty: not a link
    QTest::addColumn<int>("type");           // the file type (st_mode & S_IFMT) that must stay
#ifndef Q_OS_UNIX
    // Without Unix file types there is nothing to test, so every row of the test is skipped.
    QSKIP("named pipes, sockets and devices of Unix");
#else
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_dir.filePath(QStringLiteral("folder.csv"));
    QVERIFY(QDir().mkpath(folder));
    const QString socketName = m_dir.filePath(QStringLiteral("socket.csv"));
    // Binding a Unix socket creates a socket file at the path, and closing the descriptor leaves
    // that file in place.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketName).constData(), sizeof(address.sun_path));
    QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(socket);

    QTest::newRow("named pipe") << fifo << QString() << int(S_IFIFO);
    QTest::newRow("folder") << folder << QString() << int(S_IFDIR);
    QTest::newRow("socket") << socketName << QString() << int(S_IFSOCK);
    const QString fifoLink = m_dir.filePath(QStringLiteral("link-to-pipe.csv"));
    QVERIFY(QFile::link(fifo, fifoLink));
    QTest::newRow("link to a named pipe") << fifoLink << fifo << int(S_IFIFO);
    const QString folderLink = m_dir.filePath(QStringLiteral("link-to-folder.csv"));
    QVERIFY(QFile::link(folder, folderLink));
    QTest::newRow("link to a folder") << folderLink << folder << int(S_IFDIR);
    // A device of our own (the one /dev/full is), so that a fault replaces nothing of the
    // system's; making one needs root.
    const QString device = m_dir.filePath(QStringLiteral("full.csv"));
    // mknod fails without the needed privilege, and then the device rows are simply not added.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        QTest::newRow("device") << device << QString() << int(S_IFCHR);
        const QString deviceLink = m_dir.filePath(QStringLiteral("link-to-device.csv"));
        QVERIFY(QFile::link(device, deviceLink));
        QTest::newRow("link to a device") << deviceLink << device << int(S_IFCHR);
    }
#endif
}

void TextFileTest::specialOutputsRefused()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, fileName);
    QFETCH(QString, linkTarget);
    QFETCH(int, type);
    bool written = false;
    try {
        // The callback records whether it ran: a refused output must fail before anything is
        // written to it.
        WriteTextFile(fileName, [&](QIODevice& device) {
            written = true;
            WriteTextLines(device, {"a"});
        });
        QFAIL("no error");
    } catch (const UserError& error) {
        QCOMPARE(error.Message(),
                 QStringLiteral("Cannot create file \"%1\". Not a regular file")
                     .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())));
    }
    QVERIFY(!written);
    // A link must still point where it did, and for a name that was not a link the empty result
    // shows it was not turned into one.
    QCOMPARE(QFileInfo(fileName).symLinkTarget(), linkTarget);
    struct stat status
    {
    };
    // stat follows links, so this checks that whatever the name resolves to still has its original
    // type.
    QCOMPARE(::stat(QFile::encodeName(fileName).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & S_IFMT), type);
#endif
}

// Writing through a symbolic link changes the contents of the target and leaves the link itself in
// place.
void TextFileTest::writeThroughLinkKeepsLink()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links of Unix (QFile::link makes a shortcut file there)");
#endif
    QTemporaryDir dir;
    const QString target = dir.filePath("target.csv");
    const QString link = dir.filePath("link.csv");
    WriteTextFile(target, [](QIODevice& device) { WriteTextLines(device, {"old"}); });
    QVERIFY(QFile::link(target, link));
    WriteTextFile(link, [](QIODevice& device) { WriteTextLines(device, {"new"}); });
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(ReadTextFile(target).ToStringList(), QStringList{"new"});
}

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_TextFile.moc"
