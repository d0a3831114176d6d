#include "core/platform/TerminalText.h"

#include <QTest>

class TerminalTextTest : public QObject
{
    Q_OBJECT

private slots:
    void escapes_data();
    void escapes();
};

void TerminalTextTest::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain text stays") << "Cats & dogs <3"
                                      << "Cats & dogs <3";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("title and colour sequences") << "\x1b]0;pwned\x07\x1b[31mred"
                                                << "\\x1b]0;pwned\\x07\\x1b[31mred";
    // fromUtf16 with an explicit length of 8 keeps the NUL; a plain literal would end at it.
    QTest::newRow("NUL, tab, line breaks")
        << QString::fromUtf16(u"a\0b\tc\r\nd", 8) << "a\\x00b\\x09c\\x0d\\x0ad";
    // The edge of the range: 0x1f is escaped, and the space after it is kept.
    QTest::newRow("last C0 and first printable") << "\x1f "
                                                 << "\\x1f ";
    QTest::newRow("DEL") << "a\x7f"
                         << "a\\x7f";
    // C1 codes take two hex digits, like C0 codes; for example, U+009B gives "\x9b".
    QTest::newRow("C1: CSI, NEL, APC, last")
        << QStringLiteral(u"\u009b2J\u0085\u009f\u0080") << "\\x9b2J\\x85\\x9f\\x80";
    // An override shows "exe.txt" as "txt.exe"; embeddings and isolates reorder text too.
    QTest::newRow("bidirectional overrides and isolates")
        << QStringLiteral(u"a\u202eexe.txt\u202c \u2066x\u2069 \u202a\u202b\u202d\u2067\u2068")
        << "a\\u202eexe.txt\\u202c \\u2066x\\u2069 \\u202a\\u202b\\u202d\\u2067\\u2068";
    // Next to those ranges: the direction marks and other characters stay.
    QTest::newRow("around the bidirectional ranges stays")
        << QStringLiteral(u"\u200e\u200f\u2029\u202f\u2065\u206a")
        << QStringLiteral(u"\u200e\u200f\u2029\u202f\u2065\u206a");
    QTest::newRow("non-ASCII stays") << QStringLiteral(u"caf\u00e9\u00a0\u00a0\u65e5\U0001F600")
                                     << QStringLiteral(u"caf\u00e9\u00a0\u00a0\u65e5\U0001F600");
    // The input is "C:" followed by a literal backslash, "x", "1" and "b", and it must come back
    // unchanged.
    QTest::newRow("a backslash stays") << "C:\\x1b"
                                       << "C:\\x1b";
}

void TerminalTextTest::escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // QCOMPARE prints both strings when they differ, so a failing row shows the escaped text that
    // was produced.
    QCOMPARE(EscapeControlCharacters(text), shown);
}

QTEST_GUILESS_MAIN(TerminalTextTest)
#include "tst_TerminalText.moc"
