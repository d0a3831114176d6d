/*
 * Reads and writes line-based text with an encoding that depends on the platform. Writing goes
 * through TextLineWriter, which gathers lines with CRLF endings and encodes them in pieces: as
 * UTF-8 after a byte order mark, or on Windows through the ANSI code page when that page is not
 * UTF-8. WriteTextFile wraps the output in a QSaveFile, so a failed write keeps the old file.
 * Reading decodes by a leading mark, otherwise as UTF-8 with a fallback, cuts the text at the
 * first NUL, and TextLines splits it into offset ranges over the one kept string.
 */
#include "files/TextFile.h"

#include "UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Lines are converted and written in pieces of about this many characters, so a large file
// never needs a second full copy in memory.
constexpr qsizetype FlushThreshold = 256 * 1024;

const char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";

#ifdef Q_OS_WIN
bool AnsiCodePageIsUtf8()
{
    return GetACP() == CP_UTF8;
}

// Converts through the ANSI code page; characters it cannot hold become the code page's
// best-fit look-alike or its default character.
QByteArray ToAnsi(QStringView text)
{
    if (text.isEmpty())
        return {};
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    // The first call only measures the converted size; the second fills a buffer of exactly that
    // size.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

QString FromAnsi(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const int length = int(bytes.size());
    // As in ToAnsi: measure first, then convert into a string of that length.
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
}
#endif

QByteArray Encode(QStringView text)
{
#ifdef Q_OS_WIN
    // Falls through to UTF-8 when the ANSI code page is UTF-8, the only Windows case in which a
    // byte order mark is written.
    if (!AnsiCodePageIsUtf8())
        return ToAnsi(text);
#endif
    return text.toUtf8();
}

bool WritesByteOrderMark()
{
#ifdef Q_OS_WIN
    return AnsiCodePageIsUtf8();
#else
    return true;
#endif
}

void WriteAll(QIODevice& device, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // A short write throws; inside WriteTextFile that leaves the previous file as it was.
    if (device.write(bytes.data(), bytes.size()) != bytes.size())
        throw UserError(QStringLiteral("Stream write error"));
}

QString FromUtf16(QByteArrayView bytes, bool littleEndian)
{
    const qsizetype count = bytes.size() / 2; // an odd last byte holds no character
    QString text(count, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned first = in[2 * i];
        const unsigned second = in[2 * i + 1];
        // For example, bytes 0x41 0x00 give U+0041 as little-endian and U+4100 as big-endian.
        out[i] = littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    return text;
}

#ifndef Q_OS_WIN
// Windows-1252; the five bytes it leaves undefined map to the C1 controls of the same code,
// as Windows' own conversion does.
QString FromWindows1252(QByteArrayView bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Only bytes from 0x80 to 0x9F go through the table; every other byte keeps its own value
        // as the code point.
        out[i] = (byte >= 0x80 && byte < 0xA0) ? high[byte - 0x80] : char16_t(byte);
    }
    return text;
}
#endif

QString DecodeWithoutMark(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    return FromAnsi(bytes);
#else
    // The fast conversion marks invalid input with U+FFFD; only then is the strict check needed,
    // since the text may hold that character itself.
    QString text = QString::fromUtf8(bytes);
    if (!text.contains(QChar::ReplacementCharacter))
        return text;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    // Bytes that are not valid UTF-8 are read as Windows-1252, which gives a character for every
    // byte, so this path never fails.
    return FromWindows1252(bytes);
#endif
}

QString FileCreationMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason);
}

} // namespace

TextLineWriter::TextLineWriter(QIODevice& device) : m_device(device)
{
    // The mark is written at construction, so it comes first even when no line follows.
    if (WritesByteOrderMark())
        WriteAll(m_device, QByteArrayView(Utf8ByteOrderMark, 3));
}

TextLineWriter::~TextLineWriter() = default;

void TextLineWriter::WriteLine(QStringView line)
{
    // Text is kept as UTF-16 until a flush, and each line gets a CRLF ending on every platform.
    m_pending.append(line);
    m_pending.append(u"\r\n");
    // Only whole lines are converted, so a surrogate pair is never cut in two.
    if (m_pending.size() >= FlushThreshold)
        Flush();
}

// The defaulted destructor writes nothing, so Finish must be called or the last partial piece is
// lost.
void TextLineWriter::Finish()
{
    Flush();
}

void TextLineWriter::Flush()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = Encode(m_pending);
    m_pending.resize(0); // keeps the capacity for the next piece
    WriteAll(m_device, bytes);
}

void WriteTextLines(QIODevice& device, const QStringList& lines)
{
    TextLineWriter writer(device);
    for (const QString& line : lines)
        writer.WriteLine(line);
    writer.Finish();
}

void WriteTextFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(FileCreationMessage(fileName, file.errorString()));
    write(file); // a throw here drops the temporary file; the previous file stays
    // commit moves the finished temporary file over fileName; the old file is replaced only at
    // this point.
    if (!file.commit())
        throw UserError(QStringLiteral("Stream write error"));
}

QString DecodeText(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    QString text;
    // A leading mark picks the decoding and is dropped: the UTF-8 mark gives UTF-8, and the two
    // two-byte marks give little- and big-endian UTF-16.
    if (view.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(view.sliced(3));
    else if (view.startsWith("\xFF\xFE"))
        text = FromUtf16(view.sliced(2), true);
    else if (view.startsWith("\xFE\xFF"))
        text = FromUtf16(view.sliced(2), false);
    else
        text = DecodeWithoutMark(view);
    // Everything from the first NUL on is dropped; for example, "ab\0cd" yields "ab".
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return text;
}

TextLines::TextLines(QString text) : m_text(std::move(text))
{
    // m_text is kept as a member, so the (begin, length) ranges stored in m_lines keep pointing
    // into valid text.
    const char16_t* data = reinterpret_cast<const char16_t*>(m_text.constData());
    const qsizetype size = m_text.size();
    qsizetype begin = 0;
    qsizetype i = 0;
    // Each CR, LF or CR LF ends a line; for example, "a\r\nb\rc\n" gives a, b and c. A last line
    // without an ending is still added, but a trailing ending adds no empty line.
    while (i < size) {
        const char16_t c = data[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        m_lines.emplace_back(begin, i - begin);
        ++i;
        if (c == u'\r' && i < size && data[i] == u'\n')
            ++i;
        begin = i;
    }
    if (begin < size)
        m_lines.emplace_back(begin, size - begin);
}

QStringList TextLines::ToStringList() const
{
    QStringList lines;
    // Each line is copied into its own QString.
    lines.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        lines.append(Line(i).toString());
    return lines;
}

TextLines ReadTextLines(const QByteArray& bytes)
{
    return TextLines(DecodeText(bytes));
}

TextLines ReadTextFile(const QString& fileName)
{
    QFile file(fileName);
    const auto failure = [&] {
        return UserError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()),
                                  file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw failure();
    const QByteArray bytes = file.readAll();
    // An error after a successful open is checked here instead of trusting the bytes that readAll
    // returned.
    if (file.error() != QFileDevice::NoError)
        throw failure();
    return ReadTextLines(bytes);
}
