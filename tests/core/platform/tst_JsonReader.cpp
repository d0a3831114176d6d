/*
 * Tests the JSON reader through ParseJson and the JsonValue tree it returns. Table-driven rows
 * parse a small document, walk to a value with Find, and compare its kind and Text(). The error
 * rows check two things: the completion flag must come back false, and every member read before
 * the fault must still be reachable. Further tests cover lookups out of range, how copied values
 * live, and very deep nesting. The corpus tests read the JSONTestSuite folder named by an
 * environment variable. Every y_ file must parse completely, and every n_ file must be reported
 * incomplete.
 */
#include "core/platform/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Follows a path of member names and element indices ("a/0/b"); an empty path is the root.
const JsonValue* Find(const JsonValue& root, const QString& path)
{
    // The walk starts at the root, so an empty path returns the root itself. The "scalar document"
    // and "empty name" rows rely on this.
    const JsonValue* value = &root;
    if (path.isEmpty())
        return value;
    // Steps are split on '/', so a member name containing '/' cannot be reached through Find.
    for (const QString& step : path.split(u'/')) {
        bool isIndex = false;
        // A step that parses as an integer is used as an index only while the current value is an
        // array. On an object, "0" is looked up as a member name. For example, "snippet/tags/1"
        // reaches the tags array and takes At(1), which is "b c".
        const int index = step.toInt(&isIndex);
        value = isIndex && value->IsArray() ? value->At(index) : value->Member(step);
        // The first step that is missing ends the walk with null, and the tests read that as
        // "absent".
        if (!value)
            return nullptr;
    }
    return value;
}

// Gives the lowercase names used in the kind column of readsValues_data.
QString KindName(JsonValue::Kind kind)
{
    switch (kind) {
    case JsonValue::Kind::Null:
        return QStringLiteral("null");
    case JsonValue::Kind::Boolean:
        return QStringLiteral("boolean");
    case JsonValue::Kind::Number:
        return QStringLiteral("number");
    case JsonValue::Kind::String:
        return QStringLiteral("string");
    case JsonValue::Kind::Object:
        return QStringLiteral("object");
    case JsonValue::Kind::Array:
        return QStringLiteral("array");
    }
    return {};
}

// Returns the folder only when it has a test_parsing subfolder, otherwise an empty string, which
// REQUIRE_SUITE_FOLDER treats as a missing corpus.
QString SuiteFolder()
{
    const QString folder = qEnvironmentVariable("KORVELO_JSON_TEST_SUITE");
    // When the variable is unset, the path checked is "/test_parsing" taken literally.
    return QDir(folder + QStringLiteral("/test_parsing")).exists() ? folder : QString();
}

// Without the corpus the suite's tests fail where the build says it must be there (a checkout
// beside the shared data folder), and skip elsewhere.
#define REQUIRE_SUITE_FOLDER()                                                                     \
    do {                                                                                           \
        if (SuiteFolder().isEmpty()) {                                                             \
            if (qEnvironmentVariableIntValue("KORVELO_JSON_TEST_SUITE_REQUIRED") == 1)             \
                QFAIL(qPrintable(QStringLiteral("the JSONTestSuite corpus is missing: no "         \
                                                "test_parsing folder in \"%1\"")                   \
                                     .arg(qEnvironmentVariable("KORVELO_JSON_TEST_SUITE"))));      \
            QSKIP("no JSONTestSuite corpus (KORVELO_JSON_TEST_SUITE)");                            \
        }                                                                                          \
    } while (false)

} // namespace

// Each private slot is a test; a slot ending in _data fills the rows that its partner slot runs
// once each.
class JsonReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void readsValues_data();
    void readsValues();
    void keepsWhatStandsBeforeAnError_data();
    void keepsWhatStandsBeforeAnError();
    void arraysAndLookupsOutOfRange();
    void copiesKeepTheDocumentAlive();
    void deepNestingDoesNotCrash();
    void readsEveryValidSuiteFileInFull();
    void survivesEverySuiteFile();
};

void JsonReaderTest::readsValues_data()
{
    // An empty kind means the path must not resolve. Text is what Text() must return for the value
    // found.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");

    // The document ends with a second "kind" member, so the first row can show which of the
    // duplicate names wins.
    const QByteArray video =
        R"({"kind":"youtube#video","id":"abc","snippet":{"title":"T\u00e9st \"q\"",
        "tags":["a","b c"],"thumbnails":{"default":{"width":120,"height":90}}},
        "statistics":{"viewCount":"12","likeCount":"3"},"kind":"second"})";
    // The first of the duplicate names is kept, so the later "second" value is not returned.
    QTest::newRow("first of duplicate names") << video << "kind"
                                              << "string"
                                              << "youtube#video";
    QTest::newRow("string with escapes") << video << "snippet/title"
                                         << "string"
                                         << "Tést \"q\"";
    QTest::newRow("array element") << video << "snippet/tags/1"
                                   << "string"
                                   << "b c";
    QTest::newRow("nested number") << video << "snippet/thumbnails/default/height"
                                   << "number"
                                   << "90";
    // Objects and arrays report an empty Text(), not a serialisation of their contents.
    QTest::newRow("object has empty text") << video << "snippet"
                                           << "object"
                                           << "";
    QTest::newRow("array has empty text") << video << "snippet/tags"
                                          << "array"
                                          << "";
    // Member lookup is case-sensitive, so "Kind" does not match "kind".
    QTest::newRow("name compared with case") << video << "Kind"
                                             << ""
                                             << "";
    QTest::newRow("missing member") << video << "snippet/description"
                                    << ""
                                    << "";

    QTest::newRow("true") << QByteArray(R"({"v":true})") << "v"
                          << "boolean"
                          << "true";
    QTest::newRow("false") << QByteArray(R"({"v":false})") << "v"
                           << "boolean"
                           << "false";
    QTest::newRow("null") << QByteArray(R"({"v":null})") << "v"
                          << "null"
                          << "null";
    QTest::newRow("zero") << QByteArray(R"({"v":0})") << "v"
                          << "number"
                          << "0";
    // Numbers keep the text as written: -0 stays "-0", 1.50 is not shortened to 1.5, and 1E+2 is
    // not turned into 100.
    QTest::newRow("minus zero") << QByteArray(R"({"v":-0})") << "v"
                                << "number"
                                << "-0";
    QTest::newRow("negative") << QByteArray(R"({"v":-42})") << "v"
                              << "number"
                              << "-42";
    QTest::newRow("fraction as written") << QByteArray(R"({"v":1.50})") << "v"
                                         << "number"
                                         << "1.50";
    QTest::newRow("exponent as written") << QByteArray(R"({"v":1E+2})") << "v"
                                         << "number"
                                         << "1E+2";
    // The row at the unsigned 64-bit maximum, the one at the signed minimum, and the 30-digit row
    // all pass because only the written text is compared.
    QTest::newRow("largest unsigned") << QByteArray(R"({"v":18446744073709551615})") << "v"
                                      << "number"
                                      << "18446744073709551615";
    QTest::newRow("lowest signed") << QByteArray(R"({"v":-9223372036854775808})") << "v"
                                   << "number"
                                   << "-9223372036854775808";
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"v":123456789012345678901234567890})") << "v"
                                    << "number"
                                    << "123456789012345678901234567890";
    // Names with non-ASCII letters are matched exactly, so "é" does not fall back to the "e"
    // member.
    QTest::newRow("non-ASCII name") << QByteArray(R"({"é":"x","e":"y"})") << "é"
                                    << "string"
                                    << "x";
    QTest::newRow("escaped name") << QByteArray(R"({"\u0061b":"x"})") << "ab"
                                  << "string"
                                  << "x";
    // With an empty path, Find returns the root, so this row only shows that an empty member name
    // parses into an object.
    QTest::newRow("empty name") << QByteArray(R"({"":"x"})") << ""
                                << "object"
                                << "";
    // fromUtf16 with an explicit length of 3 keeps the embedded NUL, which a NUL-terminated
    // literal would cut off.
    QTest::newRow("string with NUL") << QByteArray(R"(["a\u0000b"])") << "0"
                                     << "string" << QString::fromUtf16(u"a\0b", 3);
    // The escaped pair joins into one character, the same one that the four-byte UTF-8 literal
    // encodes.
    QTest::newRow("surrogate pair") << QByteArray(R"(["\ud83c\udfb5"])") << "0"
                                    << "string" << QString::fromUtf8("\xF0\x9F\x8E\xB5");
    // A surrogate escape without its partner is valid JSON: U+FFFD, and the rest is read.
    const QString replacement(QChar(0xFFFD));
    // The lone surrogate sits deep in the document so that the next row can check that
    // "statistics", which comes later, is still read.
    const QByteArray loneInTags =
        R"({"id":"v1","snippet":{"tags":["ok","a\ud800b"]},"statistics":{"viewCount":"77"}})";
    QTest::newRow("lone high surrogate") << loneInTags << "snippet/tags/1"
                                         << "string"
                                         << "a" + replacement + "b";
    QTest::newRow("values after a lone surrogate") << loneInTags << "statistics/viewCount"
                                                   << "string"
                                                   << "77";
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\uDC00x",1])") << "0"
                                        << "string" << replacement + "x";
    // A high surrogate followed by an escape that is not a low surrogate gives U+FFFD, then the
    // escape's own character.
    QTest::newRow("high surrogate before a letter escape")
        << QByteArray(R"(["\ud800\u0041"])") << "0"
        << "string" << replacement + "A";
    QTest::newRow("high surrogate before a line feed escape")
        << QByteArray(R"(["\uD800\n"])") << "0"
        << "string" << replacement + "\n";
    // Only the member after the string is checked, to show that parsing continues past a surrogate
    // that ends a string.
    QTest::newRow("high surrogate at the end of a string")
        << QByteArray(R"({"a":"x\ud800","b":2})") << "b"
        << "number"
        << "2";
    // The first high surrogate has no partner and becomes U+FFFD, while the second pairs with the
    // low surrogate that follows it.
    QTest::newRow("two high surrogates, the second paired")
        << QByteArray(R"(["\ud800\ud83c\udfb5"])") << "0"
        << "string" << replacement + QString::fromUtf8("\xF0\x9F\x8E\xB5");
    QTest::newRow("escaped backslash before u is text") << QByteArray(R"(["\\ud800"])") << "0"
                                                        << "string"
                                                        << "\\ud800";
    // A lone surrogate inside a member name does not stop the object, so "n" after it is still
    // found.
    QTest::newRow("lone surrogate in a name") << QByteArray(R"({"\udfff":1,"n":2})") << "n"
                                              << "number"
                                              << "2";
    QTest::newRow("scalar document") << QByteArray("42") << ""
                                     << "number"
                                     << "42";
    // A leading UTF-8 byte-order mark is skipped before the document is read.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"v\":1}") << "v"
                                     << "number"
                                     << "1";
}

void JsonReaderTest::readsValues()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(QString, text);

    // Every row here must parse completely, including those with lone surrogates.
    bool complete = false;
    const JsonValue root = ParseJson(json, &complete);
    QVERIFY(complete);
    const JsonValue* value = Find(root, path);
    // Rows with an empty kind expect Find to fail, and nothing more is checked.
    if (kind.isEmpty()) {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(KindName(value->kind()), kind);
    QCOMPARE(value->Text(), text);
}

void JsonReaderTest::keepsWhatStandsBeforeAnError_data()
{
    QTest::addColumn<QByteArray>("json");
    // Paths that must be found, with their texts, and paths that must be absent.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The expected number of members or elements at the root, counted by the test itself.
    QTest::addColumn<int>("rootMembersOrElements");

    // The member whose value never arrived is left out, while totalResults, read before the cut,
    // is kept.
    QTest::newRow("cut inside an object")
        << QByteArray(R"({"pageInfo":{"totalResults":7,"resultsPerPage":)")
        << QStringList{"pageInfo/totalResults=7"} << QStringList{"pageInfo/resultsPerPage"} << 1;
    QTest::newRow("cut inside a string")
        << QByteArray(R"({"a":"x","b":"unfinish)") << QStringList{"a=x"} << QStringList{"b"} << 1;
    QTest::newRow("cut after a name")
        << QByteArray(R"({"a":"x","b")") << QStringList{"a=x"} << QStringList{"b"} << 1;
    QTest::newRow("cut inside an array")
        << QByteArray(R"({"items":[{"id":"1"},{"id":"2"},{"id":)")
        << QStringList{"items/0/id=1", "items/1/id=2"} << QStringList{"items/2/id", "items/3"} << 1;
    // A number that ends the input without a closing brace is still read whole.
    QTest::newRow("number before the break is read")
        << QByteArray(R"({"a":12)") << QStringList{"a=12"} << QStringList{} << 1;
    // Reading stops at the stray x, so a and b are kept and c is lost, giving 2 root members.
    QTest::newRow("garbage after a member") << QByteArray(R"({"a":1,"b":2 x "c":3})")
                                            << QStringList{"a=1", "b=2"} << QStringList{"c"} << 2;
    QTest::newRow("garbage after the document")
        << QByteArray(R"({"a":1} trailing)") << QStringList{"a=1"} << QStringList{} << 1;
    // The invalid byte 0xFF drops the whole string member b and everything after it.
    QTest::newRow("invalid UTF-8 in a string") << QByteArray("{\"a\":1,\"b\":\"\xFF\",\"c\":2}")
                                               << QStringList{"a=1"} << QStringList{"b", "c"} << 1;
    QTest::newRow("trailing comma")
        << QByteArray(R"({"a":1,})") << QStringList{"a=1"} << QStringList{} << 1;
    // Nothing is kept here, but the test below still requires the root to be an object or an
    // array, with no members.
    QTest::newRow("single quotes")
        << QByteArray("{'a':1}") << QStringList{} << QStringList{"a"} << 0;
    QTest::newRow("HTML page") << QByteArray("<html><body>Not Found</body></html>") << QStringList{}
                               << QStringList{"pageInfo"} << 0;
    QTest::newRow("empty body") << QByteArray() << QStringList{} << QStringList{"pageInfo"} << 0;
    QTest::newRow("blanks only") << QByteArray(" \r\n\t") << QStringList{} << QStringList{"a"} << 0;
    QTest::newRow("cut after a lone surrogate")
        << QByteArray(R"({"a":1,"b":"x\ud800)") << QStringList{"a=1"} << QStringList{"b"} << 1;
    QTest::newRow("cut inside the escape after a high surrogate")
        << QByteArray(R"({"a":1,"b":"x\ud800\udc)") << QStringList{"a=1"} << QStringList{"b"} << 1;
    // Here a holds U+FFFD and b is 2. Both count, so the root has 2 members, while c after the
    // error is lost.
    QTest::newRow("lone surrogate, then an error") << QByteArray(R"({"a":"\ud800","b":2 x "c":3})")
                                                   << QStringList{"b=2"} << QStringList{"c"} << 2;
    QTest::newRow("cut string at top")
        << QByteArray(R"("abc)") << QStringList{} << QStringList{"a"} << 0;
}

void JsonReaderTest::keepsWhatStandsBeforeAnError()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(int, rootMembersOrElements);

    // The flag starts true so that the check below proves ParseJson cleared it.
    bool complete = true;
    const JsonValue root = ParseJson(json, &complete);
    QVERIFY(!complete);
    // Even when nothing could be read, the root must be a container rather than null or a scalar.
    QVERIFY(root.IsObject() || root.IsArray());
    for (const QString& entry : present) {
        const QStringList parts = entry.split(u'=');
        const JsonValue* value = Find(root, parts[0]);
        QVERIFY2(value, qPrintable(parts[0]));
        QCOMPARE(value->Text(), parts[1]);
    }
    for (const QString& path : absent)
        QVERIFY2(!Find(root, path), qPrintable(path));
    // Count the root's members through their names.
    int count = root.IsArray() ? root.Count() : 0;
    if (root.IsObject()) {
        const QByteArray names[] = {"a", "b", "c", "pageInfo", "items"};
        for (const QByteArray& name : names)
            count += root.Member(QString::fromLatin1(name)) ? 1 : 0;
    }
    QCOMPARE(count, rootMembersOrElements);
}

// The checks establish that At() is out of range below 0 and from Count(), and then returns null.
// Member() on an array returns null, and so does At() on an object. Count() is 0 for objects and
// scalars.
void JsonReaderTest::arraysAndLookupsOutOfRange()
{
    const JsonValue root = ParseJson(R"({"items":[1,"two",[3]],"object":{"x":1}})");
    const JsonValue* items = root.Member(u"items");
    QVERIFY(items);
    QCOMPARE(items->Count(), 3);
    QCOMPARE(items->At(1)->Text(), QStringLiteral("two"));
    QCOMPARE(items->At(2)->Count(), 1);
    QVERIFY(!items->At(3));
    QVERIFY(!items->At(-1));
    QVERIFY(!items->Member(u"x"));
    const JsonValue* object = root.Member(u"object");
    QCOMPARE(object->Count(), 0);
    QVERIFY(!object->At(0));
    // Name() returns the member's own name.
    QCOMPARE(object->Member(u"x")->Name(), QStringLiteral("x"));
    QCOMPARE(root.Count(), 0);
    QCOMPARE(items->At(0)->Count(), 0);
    QVERIFY(!items->At(0)->Member(u"x"));

    // A default-constructed value is Null, with Text "null", and every lookup on it returns null.
    const JsonValue empty;
    QCOMPARE(empty.kind(), JsonValue::Kind::Null);
    QCOMPARE(empty.Text(), QStringLiteral("null"));
    QVERIFY(!empty.Member(u"x"));
    QVERIFY(!empty.At(0));
}

// Values taken from the tree, whether by copy, assignment or move, must stay readable after the
// root that parsed them goes out of scope.
void JsonReaderTest::copiesKeepTheDocumentAlive()
{
    JsonValue inner;
    JsonValue assigned;
    {
        const JsonValue root = ParseJson(R"({"a":{"b":"x"},"c":[1,2]})");
        inner = *root.Member(u"a");
        JsonValue copied(*root.Member(u"c"));
        assigned = copied;
    }
    QCOMPARE(inner.Member(u"b")->Text(), QStringLiteral("x"));
    QCOMPARE(assigned.Count(), 2);
    QCOMPARE(assigned.At(1)->Text(), QStringLiteral("2"));
    JsonValue moved = std::move(inner);
    QCOMPARE(moved.Member(u"b")->Text(), QStringLiteral("x"));
}

void JsonReaderTest::deepNestingDoesNotCrash()
{
    // 200000 levels are used to show that the parser does not fail on very deep input. Unclosed
    // brackets must give an incomplete array root, and matched brackets must parse completely.
    const int depth = 200000;
    QByteArray open(depth, '[');
    bool complete = true;
    JsonValue root = ParseJson(open, &complete);
    QVERIFY(!complete);
    QVERIFY(root.IsArray());

    const QByteArray closed = open + QByteArray(depth, ']');
    root = ParseJson(closed, &complete);
    QVERIFY(complete);
    const JsonValue* value = &root;
    // The root counts as level 1, and each single-element array adds one. For example, "[[[]]]"
    // gives 3, because the innermost array has Count() 0.
    int levels = 1;
    while (value->Count() == 1) {
        value = value->At(0);
        ++levels;
    }
    QCOMPARE(levels, depth);

    // Builds the same depth using objects nested under member "a", with 1 at the bottom.
    QByteArray objects;
    for (int i = 0; i < depth; ++i)
        objects += "{\"a\":";
    root = ParseJson(objects + "1" + QByteArray(depth, '}'), &complete);
    QVERIFY(complete);
}

void JsonReaderTest::readsEveryValidSuiteFileInFull()
{
    REQUIRE_SUITE_FOLDER();
    const QDir folder(SuiteFolder() + QStringLiteral("/test_parsing"));
    const QStringList files = folder.entryList({QStringLiteral("y_*.json")}, QDir::Files);
    // More than 90 files guards against a folder that exists but is nearly empty, which would let
    // the loop pass on almost nothing.
    QVERIFY(files.size() > 90);
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool complete = false;
        ParseJson(file.readAll(), &complete);
        QVERIFY2(complete, qPrintable(name));
    }
}

void JsonReaderTest::survivesEverySuiteFile()
{
    REQUIRE_SUITE_FOLDER();
    int rejected = 0;
    int invalid = 0;
    // Both subfolders are parsed, but a file is counted only when its name starts with "n_".
    for (const QString& sub : {QStringLiteral("test_parsing"), QStringLiteral("test_transform")}) {
        const QDir folder(SuiteFolder() + u'/' + sub);
        for (const QString& name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            bool complete = false;
            const JsonValue root = ParseJson(file.readAll(), &complete);
            // Touch every value once.
            std::vector<const JsonValue*> pending{&root};
            // A stack replaces recursion, so deeply nested corpus files are walked without deep
            // calls.
            while (!pending.empty()) {
                const JsonValue* value = pending.back();
                pending.pop_back();
                (void)value->Text();
                for (int i = 0; i < value->Count(); ++i)
                    pending.push_back(value->At(i));
            }
            if (name.startsWith(u"n_")) {
                ++invalid;
                rejected += complete ? 0 : 1;
            }
        }
    }
    // The counts are printed before the comparison, so a failure shows how many n_ files were
    // accepted.
    qInfo("n_ files rejected: %d of %d", rejected, invalid);
    QCOMPARE(rejected, invalid);
}

// Runs the tests with a non-GUI application object, because nothing here needs a display.
QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_JsonReader.moc"
