/*
 * Table-driven tests of the address builders: how query text is percent-encoded, and where the
 * key, the keyword, the id lists and the part lists sit in search, video details and channel
 * addresses. Each test fetches one data row and compares the built address with an exact string,
 * so parameter order and hex case both matter. The overloads without a base are checked only on
 * rows that use the default base.
 */
#include "core/search/RequestBuilding.h"

#include <QtTest>

class RequestBuildingTest : public QObject
{
    Q_OBJECT

private slots:
    void apiBase();
    void encodeQueryText_data();
    void encodeQueryText();
    void searchAddress_data();
    void searchAddress();
    void detailsAddress_data();
    void detailsAddress();
    void idListAddresses_data();
    void idListAddresses();
};

void RequestBuildingTest::apiBase()
{
    // The builders use this origin when no base is given.
    QCOMPARE(ApiBase(), QStringLiteral("https://www.googleapis.com"));
}

void RequestBuildingTest::encodeQueryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plusForSpace");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("empty") << "" << false << "";
    // Only letters, digits, -, . and _ pass through; everything else, even ~ and *, becomes %XX
    // with capital hex digits.
    QTest::newRow("unreserved stay") << "AZaz09-._" << false << "AZaz09-._";
    QTest::newRow("blank as %20") << "a b" << false << "a%20b";
    // plusForSpace changes only the blank; a literal + is %2B either way.
    QTest::newRow("blank as plus") << "a b" << true << "a+b";
    QTest::newRow("number sign") << "c#" << false << "c%23";
    QTest::newRow("ampersand") << "rock & roll" << false << "rock%20%26%20roll";
    QTest::newRow("plus sign") << "a+b" << false << "a%2Bb";
    QTest::newRow("plus sign with plus switch") << "a+b" << true << "a%2Bb";
    QTest::newRow("tilde") << "a~b" << false << "a%7Eb";
    QTest::newRow("asterisk") << "a*b" << false << "a%2Ab";
    QTest::newRow("ASCII punctuation")
        << "!\"$%'(),/:;<=>?@[\\]^`{|}" << false
        << "%21%22%24%25%27%28%29%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D";
    // The length 5 keeps the leading NUL in the text, and it is encoded as %00 like the other
    // control characters.
    QTest::newRow("control characters")
        << QString::fromUtf16(u"\u0000\t\n\u001F\u007F", 5) << false << "%00%09%0A%1F%7F";
    // Text goes out as UTF-8 bytes, each one encoded: é is two bytes and € is three.
    QTest::newRow("small e acute") << QString::fromUtf8("é") << false << "%C3%A9";
    QTest::newRow("capital E acute") << QString::fromUtf8("É") << false << "%C3%89";
    QTest::newRow("three bytes") << QString::fromUtf8("€") << false << "%E2%82%AC";
    // A surrogate pair makes one 4-byte UTF-8 character, not two replacement characters.
    QTest::newRow("surrogate pair is one character")
        << QString::fromUtf8("\xF0\x9F\x8E\xB5") << false << "%F0%9F%8E%B5";
    // An unpaired surrogate, high or low, at the end or before another character, becomes U+FFFD,
    // sent as %EF%BF%BD; a valid pair after it still encodes normally.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83C)) + u'a' << false << "%EF%BF%BDa";
    QTest::newRow("lone low surrogate") << u'a' + QString(QChar(0xDFB5)) << false << "a%EF%BF%BD";
    QTest::newRow("high surrogate at the end") << QString(QChar(0xD83C)) << false << "%EF%BF%BD";
    QTest::newRow("two high surrogates")
        << QString(QChar(0xD83C)) + QString::fromUtf8("\xF0\x9F\x8E\xB5") << false
        << "%EF%BF%BD%F0%9F%8E%B5";
    // U+FFFF is a valid code point, so it is encoded, not replaced.
    QTest::newRow("non-character U+FFFF") << QString(QChar(0xFFFF)) << false << "%EF%BF%BF";
}

void RequestBuildingTest::encodeQueryText()
{
    QFETCH(QString, text);
    QFETCH(bool, plusForSpace);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeQueryText(text, plusForSpace), encoded);
}

void RequestBuildingTest::searchAddress_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("address");

    const QString base = QStringLiteral("https://www.googleapis.com");
    // The expected search address puts the key right after search?, then part, q, maxResults=20
    // and type=video, in that order.
    const auto address = [](const QString& origin, const QString& key, const QString& q) {
        return origin + QStringLiteral("/youtube/v3/search?key=") + key +
               QStringLiteral("&part=snippet&q=") + q + QStringLiteral("&maxResults=20&type=video");
    };
    // The line is trimmed of blanks and control characters at both ends and lowered: "  Rock
    // Music\t" gives rock%20music.
    QTest::newRow("trimmed and lowered") << "  Rock Music\t"
                                         << "KEY" << base << address(base, "KEY", "rock%20music");
    // The length 9 counts the NUL and U+001F, which are trimmed along with U+0001, CR, LF and the
    // space.
    QTest::newRow("control characters trimmed")
        << QString::fromUtf16(u"\u0001\r\nabc\u0000\u001F ", 9) << "KEY" << base
        << address(base, "KEY", "abc");
    // Whitespace inside the line stays and is encoded.
    QTest::newRow("inner tab kept and encoded") << "a\tb"
                                                << "KEY" << base << address(base, "KEY", "a%09b");
    // A no-break space is not trimmed and is encoded as its UTF-8 bytes.
    QTest::newRow("no-break space is not trimmed")
        << QString::fromUtf8("\xC2\xA0x") << "KEY" << base << address(base, "KEY", "%C2%A0x");
    QTest::newRow("number sign") << "C#"
                                 << "KEY" << base << address(base, "KEY", "c%23");
    QTest::newRow("ampersand") << "Rock & Roll"
                               << "KEY" << base << address(base, "KEY", "rock%20%26%20roll");
    QTest::newRow("plus sign") << "a+b"
                               << "KEY" << base << address(base, "KEY", "a%2Bb");
    // Lowering covers ASCII letters only: É stays and is encoded, while C# becomes c%23.
    QTest::newRow("accented capital not lowered")
        << QString::fromUtf8("É") << "KEY" << base << address(base, "KEY", "%C3%89");
    QTest::newRow("small e acute")
        << QString::fromUtf8("é") << "KEY" << base << address(base, "KEY", "%C3%A9");
    QTest::newRow("tilde") << "a~b"
                           << "KEY" << base << address(base, "KEY", "a%7Eb");
    // The key goes in as given, neither encoded nor trimmed, even with &, = or blanks.
    QTest::newRow("key with ampersand unencoded")
        << "x"
        << "k&y=1 z" << base << address(base, "k&y=1 z", "x");
    QTest::newRow("key is not trimmed") << "x"
                                        << " key " << base << address(base, " key ", "x");
    // No placeholders are replaced. Braces in the key stay, while in the keyword they are lowered
    // and encoded like any text.
    QTest::newRow("key holding the keyword placeholder stays")
        << "x"
        << "{KEYWORD}{keyword}" << base << address(base, "{KEYWORD}{keyword}", "x");
    QTest::newRow("keyword holding the key placeholder is encoded")
        << "{API_Key}"
        << "KEY" << base << address(base, "KEY", "%7Bapi_key%7D");
    // A line of blanks leaves an empty q value.
    QTest::newRow("empty line") << "   "
                                << "KEY" << base << address(base, "KEY", "");
    QTest::newRow("empty key") << "x"
                               << "" << base << address(base, "", "x");
    // Another origin, such as a local server, takes the default one's place unchanged.
    QTest::newRow("local server") << "x"
                                  << "KEY"
                                  << "https://127.0.0.1:8443"
                                  << address("https://127.0.0.1:8443", "KEY", "x");
}

void RequestBuildingTest::searchAddress()
{
    QFETCH(QString, line);
    QFETCH(QString, apiKey);
    QFETCH(QString, apiBase);
    QFETCH(QString, address);
    QCOMPARE(BuildSearchAddress(line, apiKey, apiBase), address);
    // The default-base overload is checked only where the row's base is the default.
    if (apiBase == ApiBase())
        QCOMPARE(BuildSearchAddress(line, apiKey), address);
}

void RequestBuildingTest::detailsAddress_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("address");

    const QString base = QStringLiteral("https://www.googleapis.com");
    // The details address puts id before key and ends with the fixed part list.
    QTest::newRow("id and key in place")
        << "dQw4w9WgXcQ"
        << "KEY" << base
        << "https://www.googleapis.com/youtube/v3/videos?id=dQw4w9WgXcQ&key=KEY"
           "&part=snippet,contentDetails,statistics,status";
    // The id is encoded but, unlike a search line, neither trimmed nor lowered; the key stays raw.
    QTest::newRow("id encoded, key as it is")
        << " a&b "
        << "k&y" << base
        << "https://www.googleapis.com/youtube/v3/videos?id=%20a%26b%20&key=k&y"
           "&part=snippet,contentDetails,statistics,status";
    // & and = inside the id are encoded, so its text stays within the id value and adds no key or
    // part parameter.
    QTest::newRow("id with a parameter of its own")
        << "x&key=STOLEN&part=id"
        << "KEY" << base
        << "https://www.googleapis.com/youtube/v3/videos?id=x%26key%3DSTOLEN%26part%3Did&key=KEY"
           "&part=snippet,contentDetails,statistics,status";
    QTest::newRow("id holding the key placeholder")
        << "{API_Key}"
        << "KEY" << base
        << "https://www.googleapis.com/youtube/v3/videos?id=%7BAPI_Key%7D&key=KEY"
           "&part=snippet,contentDetails,statistics,status";
    // Braces in the key are kept as given.
    QTest::newRow("key holding the id placeholder stays")
        << "abc"
        << "{ID}" << base
        << "https://www.googleapis.com/youtube/v3/videos?id=abc&key={ID}"
           "&part=snippet,contentDetails,statistics,status";
    QTest::newRow("local server") << "abc"
                                  << "KEY"
                                  << "https://127.0.0.1:8443"
                                  << "https://127.0.0.1:8443/youtube/v3/videos?id=abc&key=KEY"
                                     "&part=snippet,contentDetails,statistics,status";
}

void RequestBuildingTest::detailsAddress()
{
    QFETCH(QString, id);
    QFETCH(QString, apiKey);
    QFETCH(QString, apiBase);
    QFETCH(QString, address);
    QCOMPARE(BuildDetailsAddress(id, apiKey, apiBase), address);
    if (apiBase == ApiBase())
        QCOMPARE(BuildDetailsAddress(id, apiKey), address);
}

void RequestBuildingTest::idListAddresses_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("encoded"); // the id value of both addresses

    // Each id is encoded on its own, and the ids are joined with plain commas.
    QTest::newRow("plain ids, plain commas") << QStringList({"UCa", "UC-b_c"}) << "UCa,UC-b_c";
    QTest::newRow("an id adding a key")
        << QStringList({"UC&key=STOLEN&part=x", "UCb"}) << "UC%26key%3DSTOLEN%26part%3Dx,UCb";
    QTest::newRow("an id with a blank") << QStringList({"UC a", "UCb"}) << "UC%20a,UCb";
    // A comma inside an id becomes %2C, so only the joining commas separate ids.
    QTest::newRow("an id with a comma") << QStringList({"a,b", "c"}) << "a%2Cb,c";
    QTest::newRow("an id with a number sign and a line feed")
        << QStringList({"a#b\nc"}) << "a%23b%0Ac";
    QTest::newRow("non-ASCII id") << QStringList({QStringLiteral("é")}) << "%C3%A9";
}

void RequestBuildingTest::idListAddresses()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, encoded);
    const QString base = QStringLiteral("https://127.0.0.1:8443");
    // The videos batch and channels addresses share the encoded id list; videos asks for four
    // parts, channels for snippet,statistics.
    QCOMPARE(BuildBatchDetailsAddress(ids, QStringLiteral("KEY"), base),
             base + "/youtube/v3/videos?id=" + encoded +
                 "&key=KEY&part=snippet,contentDetails,statistics,status");
    QCOMPARE(BuildChannelsAddress(ids, QStringLiteral("KEY"), base),
             base + "/youtube/v3/channels?id=" + encoded + "&key=KEY&part=snippet,statistics");
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(RequestBuildingTest)
#include "tst_RequestBuilding.moc"
