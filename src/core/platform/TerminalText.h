#pragma once

#include <QString>
#include <QStringView>

// Text for a terminal. Every C0 control character (U+0000 to U+001F), DEL (U+007F) and C1
// control character (U+0080 to U+009F) is written as a visible escape: a backslash, "x" and two
// lower-case hexadecimal digits ("\x1b" for ESC, "\x0a" for LF). The bidirectional embedding,
// override and isolate characters (U+202A to U+202E, U+2066 to U+2069) are written as a
// backslash, "u" and four such digits ("\u202e"). So a text from a file or a response cannot
// move the cursor, retitle or recolour the terminal, fake further lines, or show its characters
// in another order than they are. Every other character stays as it is. Used for what the
// command line writes to standard error and standard output; files written keep their bytes.
QString EscapeControlCharacters(QStringView text);
