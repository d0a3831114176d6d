#include "core/files/TextFile.h"

#include "core/UserError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Lines are converted and written in pieces of about this many characters, so a large file
// never needs a second full copy in memory.
constexpr qsizetype FlushThreshold = 256 * 1024;

const char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";

#ifdef Q_OS_WIN
// Reads bytes in the ANSI code page, for files without a mark that are not valid UTF-8.
QString FromAnsi(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const int length = int(bytes.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
}
#endif

// UTF-8 everywhere, Windows included: the ANSI code page would turn every character it cannot
// hold into a look-alike or "?".
QByteArray Encode(QStringView text)
{
    return text.toUtf8();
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
        out[i] = (byte >= 0x80 && byte < 0xA0) ? high[byte - 0x80] : char16_t(byte);
    }
    return text;
}
#endif

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII are the common case.
        while (end - p >= 8) {
            quint64 block;
            std::memcpy(&block, p, 8);
            if (block & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trail = 0;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trail = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trail = 2;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trail = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= trail)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= trail; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += trail + 1;
    }
    return true;
}

// QString::fromUtf8 drops a leading U+FEFF; inside a file's text it is a character like any other.
QString FromUtf8KeepingMarks(QByteArrayView bytes)
{
    qsizetype marks = 0;
    while (bytes.sliced(marks * 3).startsWith("\xEF\xBB\xBF"))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(bytes);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(marks * 3));
}

template <typename Char>
void CutLines(const Char* data, qsizetype begin, qsizetype end,
              std::vector<std::pair<qsizetype, qsizetype>>& lines)
{
    qsizetype start = begin;
    qsizetype i = begin;
    while (i < end) {
        const Char c = data[i];
        if (c != Char('\r') && c != Char('\n')) {
            ++i;
            continue;
        }
        lines.emplace_back(start, i - start);
        ++i;
        if (c == Char('\r') && i < end && data[i] == Char('\n'))
            ++i;
        start = i;
    }
    if (start < end)
        lines.emplace_back(start, end - start);
}

QString FileCreationMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason);
}

} // namespace

TextLineWriter::TextLineWriter(QIODevice& device) : m_device(device)
{
    WriteBytes(m_device, QByteArrayView(Utf8ByteOrderMark, 3));
}

TextLineWriter::~TextLineWriter() = default;

void TextLineWriter::WriteLine(QStringView line)
{
    m_pending.append(line);
    m_pending.append(u"\r\n");
    // Only whole lines are converted, so a surrogate pair is never cut in two.
    if (m_pending.size() >= FlushThreshold)
        Flush();
}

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
    WriteBytes(m_device, bytes);
}

void WriteBytes(QIODevice& device, QByteArrayView bytes)
{
    // A file takes part of the bytes when the disk fills up as they are written; the next write
    // then fails and leaves the system's reason on the device.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 taken = device.write(bytes.data() + written, bytes.size() - written);
        if (taken <= 0)
            throw UserError(QStringLiteral("Stream write error"));
        written += taken;
    }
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
    // QSaveFile would put a regular file in the place of a device, a pipe or a socket, also at
    // the far end of a link. A link to a regular file is written through: the link stays.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        throw UserError(FileCreationMessage(fileName, QStringLiteral("Not a regular file")));
    QSaveFile file(fileName);
    // Unbuffered: every write reaches the file at once and reports its own failure. Buffered,
    // the last piece is written only by commit(), which (Qt 6.4) then renames a cut-off file
    // over the previous one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw UserError(FileCreationMessage(fileName, file.errorString()));
    const auto writeFailure = [&] {
        return UserError(FileCreationMessage(fileName, file.errorString()));
    };
    // A throw drops the temporary file; the previous file stays.
    try {
        write(file);
    } catch (const UserError&) {
        if (file.error() != QFileDevice::NoError)
            throw writeFailure();
        throw;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
        throw writeFailure();
    if (!file.commit())
        throw writeFailure();
}

QString WrittenFilePath(const QString& fileName)
{
    // Followed as QSaveFile follows links, up to the same depth.
    QFileInfo info(fileName);
    for (int depth = 1; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    const QString folder = info.absoluteDir().canonicalPath();
    if (folder.isEmpty()) // a folder that does not exist: no file can be made there anyway
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(folder).filePath(info.fileName());
}

TextLines::TextLines(QString text) : m_text(std::move(text))
{
    const qsizetype end = m_text.indexOf(QChar(u'\0'));
    CutLines(reinterpret_cast<const char16_t*>(m_text.constData()), 0,
             end >= 0 ? end : m_text.size(), m_lines);
}

TextLines TextLines::FromBytes(QByteArray bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        return TextLines(FromUtf16(view.sliced(2), true));
    if (view.startsWith("\xFE\xFF"))
        return TextLines(FromUtf16(view.sliced(2), false));

    TextLines lines;
    qsizetype begin = 0;
    if (view.startsWith("\xEF\xBB\xBF")) {
        begin = 3;
        lines.m_source = Source::Utf8;
    }
    // In every 8-bit encoding used here the bytes 00, 0D and 0A stand only for U+0000, CR and LF.
    const void* zero = view.size() > begin
                           ? std::memchr(view.data() + begin, 0, size_t(view.size() - begin))
                           : nullptr;
    const qsizetype end = zero ? static_cast<const char*>(zero) - view.data() : view.size();
    if (begin == 0) {
        // Valid UTF-8 is UTF-8 (Notepad saves without a mark by default); anything else is the
        // ANSI code page, or Windows-1252 in its place elsewhere.
        const bool utf8 = IsValidUtf8(view.sliced(0, end));
#ifdef Q_OS_WIN
        lines.m_source = utf8 ? Source::Utf8 : Source::Ansi;
#else
        lines.m_source = utf8 ? Source::Utf8 : Source::Windows1252;
#endif
    }
    CutLines(view.data(), begin, end, lines.m_lines);
    lines.m_bytes = std::move(bytes);
    return lines;
}

QString TextLines::Line(qsizetype index) const
{
    const auto& [begin, length] = m_lines[size_t(index)];
    switch (m_source) {
    case Source::Text:
        return m_text.mid(begin, length);
    case Source::Utf8:
        return FromUtf8KeepingMarks(QByteArrayView(m_bytes).sliced(begin, length));
    case Source::Windows1252:
#ifndef Q_OS_WIN
        return FromWindows1252(QByteArrayView(m_bytes).sliced(begin, length));
#else
        break;
#endif
    case Source::Ansi:
#ifdef Q_OS_WIN
        return FromAnsi(QByteArrayView(m_bytes).sliced(begin, length));
#else
        break;
#endif
    }
    return {};
}

QStringList TextLines::ToStringList() const
{
    QStringList lines;
    lines.reserve(Count());
    for (qsizetype i = 0; i < Count(); ++i)
        lines.append(Line(i));
    return lines;
}

TextLines ReadTextLines(const QByteArray& bytes)
{
    return TextLines::FromBytes(bytes);
}

TextLines ReadTextFile(const QString& fileName)
{
    QFile file(fileName);
    const auto failure = [&](const QString& reason) {
        return UserError(
            QStringLiteral("Cannot open file \"%1\". %2")
                .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), reason));
    };
    // Refused before opening: a device may never end, and a pipe without a writer blocks the
    // open itself.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile())
        throw failure(QStringLiteral("Not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        throw failure(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw failure(file.errorString());
    return TextLines::FromBytes(std::move(bytes));
}
