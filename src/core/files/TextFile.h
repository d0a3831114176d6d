#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

class QIODevice;

// Text files the program writes and reads: the project file and both exports.
//
// Writing: every line, the last one included, ends with CR LF. The text is UTF-8 after the UTF-8
// byte-order mark, on Windows too, so no character is lost to a code page.
//
// Reading: the whole file at once; a byte-order mark picks UTF-8, UTF-16 LE or UTF-16 BE. Without
// one, the text is UTF-8 when it is valid UTF-8, else the ANSI code page on Windows and
// Windows-1252 elsewhere, so files written on Western Windows machines load. U+0000 ends the text.

// Writes lines to a device, converting and buffering as it goes. Throws UserError
// "Stream write error" when the device takes fewer bytes than given.
class TextLineWriter
{
public:
    explicit TextLineWriter(QIODevice& device);
    ~TextLineWriter();
    TextLineWriter(const TextLineWriter&) = delete;
    TextLineWriter& operator=(const TextLineWriter&) = delete;

    // Writes the line and CR LF.
    void WriteLine(QStringView line);
    // Writes what is still buffered; call once after the last line.
    void Finish();

private:
    void Flush();

    QIODevice& m_device;
    QString m_pending;
};

// Writes all the bytes to the device. Throws UserError "Stream write error" when it takes fewer.
void WriteBytes(QIODevice& device, QByteArrayView bytes);

// Writes the whole list of lines to the device (see TextLineWriter).
void WriteTextLines(QIODevice& device, const QStringList& lines);

// Creates or replaces the named file through QSaveFile, lets write fill it, and commits it, so a
// failed write keeps the previous file. A link is followed: its target is replaced and the link
// stays. Throws UserError "Cannot create file "%s". %s" with the file's full path and the
// system's reason when the file cannot be created or written in full (a full disk: "No space
// left on device"), with the reason "Not a regular file" at once for a device, a pipe, a socket
// or a folder, also behind a link. Other errors thrown by write pass unchanged.
void WriteTextFile(const QString& fileName, const std::function<void(QIODevice&)>& write);

// The full path of the file that WriteTextFile(fileName, ...) creates or replaces: links
// followed, also to a file not made yet, and the folder's path without links, "." or "..". Two
// names with the same path name the same output.
QString WrittenFilePath(const QString& fileName);

// The lines of a text: cut at CR LF, at a lone CR and at a lone LF. A line break at the very end
// starts no further line; an empty text has no lines. An 8-bit file is kept as its bytes and each
// line decoded when asked for, so a large file is never held twice in memory.
class TextLines
{
public:
    TextLines() = default;
    // The lines of a decoded text.
    explicit TextLines(QString text);
    // The lines of a whole file's bytes, decoded by the reading rules above.
    static TextLines FromBytes(QByteArray bytes);

    qsizetype Count() const { return qsizetype(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    QString Line(qsizetype index) const;
    QStringList ToStringList() const;

private:
    enum class Source
    {
        Text,
        Utf8,
        Windows1252,
        Ansi
    };

    Source m_source = Source::Text;
    QString m_text;
    QByteArray m_bytes;
    std::vector<std::pair<qsizetype, qsizetype>> m_lines;
};

// Decodes the bytes and cuts them into lines.
TextLines ReadTextLines(const QByteArray& bytes);

// Reads the named file whole and cuts it into lines. Throws UserError
// "Cannot open file "%s". %s" when it cannot be opened or read, with the reason
// "Not a regular file" at once for a device, a pipe, a socket or a folder.
TextLines ReadTextFile(const QString& fileName);
