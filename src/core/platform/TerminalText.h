#pragma once

#include <QString>
#include <QStringView>

// Text for a terminal. Every C0 control character (U+0000 to U+001F), DEL (U+007F) and C1
// control character (U+0080 to U+009F) is written as a visible escape: a backslash, "x" and two
// lower-case hexadecimal digits ("\x1b" for ESC, "\x0a" for LF). So a text from a file or a
// response cannot move the cursor, retitle or recolour the terminal, or fake further lines.
// Every other character stays as it is. Used for what the command line writes to standard
// error and standard output; files written keep their bytes.
QString EscapeControlCharacters(QStringView text);
