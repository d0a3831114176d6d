// The key store against the real desktop keyring of the private test session.

#include "core/UserError.h"
#include "core/platform/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QTest>

#include <cstdio>

namespace {

// Settings path of the plain-text key that may sit beside the keyring entry. The tests expect
// LoadApiKey to prefer a value here, and expect SaveApiKey and ClearApiKey to remove it.
const QString PlainPath = QStringLiteral("Settings/APIkey");

QSettings PlainSettings()
{
    // Every helper opens its own short-lived QSettings on this organization and application pair.
    // The tests assume the store reads and writes this same scope.
    return QSettings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
}

// Child mode: one store call in a process of its own, so it meets the environment it was given
// (the keyring library keeps its bus connection for the life of a process).
int RunChild(const QByteArray& action)
{
    if (action == "save") {
        try {
            SaveApiKey(qEnvironmentVariable("KORVELO_CHILD_KEY"));
            std::puts("saved");
        } catch (const UserError& error) {
            std::puts(error.Message().toUtf8().constData());
        }
        // The exit code is 0 whether the save worked or threw, so the parent judges only by the
        // printed text.
        return 0;
    }
    if (action == "load") {
        // "load" prints the key as hex of its UTF-8 bytes on the first line, so blanks, tabs, CR
        // and non-ASCII survive the line split in Child. The error text goes on the second line,
        // and an empty key gives an empty first line.
        const LoadedKey loaded = LoadApiKey();
        std::printf("%s\n%s\n", loaded.key.toUtf8().toHex().constData(),
                    loaded.error.toUtf8().constData());
        return 0;
    }
    // Any other action prints nothing and exits with 2.
    return 2;
}

} // namespace

class SecretStoreTest : public QObject
{
    Q_OBJECT

private:
    // Runs this program in child mode; returns its standard output lines.
    QStringList Child(const QByteArray& action, const QProcessEnvironment& environment)
    {
        QProcess process;
        // Works on a copy, so the caller's environment stays unchanged. The added variable makes
        // main call RunChild instead of running the tests.
        QProcessEnvironment childEnvironment = environment;
        childEnvironment.insert(QStringLiteral("KORVELO_SECRET_STORE_CHILD"),
                                QString::fromLatin1(action));
        process.setProcessEnvironment(childEnvironment);
        // Starts this same test binary with no arguments; only the environment tells it what to
        // do.
        process.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 60 s. On timeout the child is killed and reaped, and the single line
        // returned makes the caller's comparisons fail with a readable value.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {QStringLiteral("child did not finish")};
        }
        // Windows' C runtime ends the child's printed lines with CR LF.
        return QString::fromUtf8(process.readAllStandardOutput())
            .remove(QLatin1Char('\r'))
            .split(QLatin1Char('\n'));
    }

    // Writes the plain value straight through QSettings, as a hand edit would, and records a
    // failure if the write did not reach storage.
    static void SetPlain(const QVariant& value)
    {
        QSettings settings = PlainSettings();
        settings.setValue(PlainPath, value);
        // sync flushes at once, so the store's own settings object and any child process see the
        // value.
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    // sync before contains also reloads storage, so a removal made by the store through another
    // QSettings object shows up here.
    static bool PlainExists()
    {
        QSettings settings = PlainSettings();
        settings.sync();
        return settings.contains(PlainPath);
    }

private slots:
    // A QSKIP in initTestCase skips the whole class, including the ClearApiKey in init.
    void initTestCase()
    {
        // Never touch the real user's keyring or settings.
        if (qgetenv("KORVELO_IN_TEST_SESSION") != "1")
            QSKIP("runs only inside scripts/test-session.sh");
    }

    void init()
    {
        // Before each test the keyring entry and the plain value are both removed, so every test
        // starts with no key. The QVERIFY confirms the plain half is gone.
        ClearApiKey();
        QVERIFY(!PlainExists());
    }

    void firstStartGivesEmptyKey()
    {
        // Deleting the settings file stands for a first start. Load must then give neither key nor
        // error, and reading settings must not leave an error status.
        QFile::remove(PlainSettings().fileName());
        const LoadedKey loaded = LoadApiKey();
        QVERIFY(loaded.key.isEmpty());
        QVERIFY(loaded.error.isEmpty());
        QCOMPARE(PlainSettings().status(), QSettings::NoError);
    }

    void savedKeyReadsBack_data()
    {
        QTest::addColumn<QString>("key");
        // The rows with blanks check that the key comes back byte for byte, never trimmed. The
        // last row holds a character outside the BMP, which takes a surrogate pair.
        QTest::newRow("ordinary") << QStringLiteral("AIzaSyD-example_Key0123456789");
        QTest::newRow("blanks only") << QStringLiteral("   ");
        QTest::newRow("trailing blank") << QStringLiteral("abc ");
        QTest::newRow("leading blank and tab") << QStringLiteral(" \tabc");
        QTest::newRow("non-ASCII") << QStringLiteral(u"kl\u00fcssel-\u20ac-\U0001F511");
    }

    void savedKeyReadsBack()
    {
        QFETCH(QString, key);
        SaveApiKey(key);
        const LoadedKey loaded = LoadApiKey();
        QCOMPARE(loaded.key, key);
        QVERIFY(loaded.error.isEmpty());
        // A save must not leave a plain-text copy behind.
        QVERIFY(!PlainExists());

        // A new process finds it too.
        const QStringList lines = Child("load", QProcessEnvironment::systemEnvironment());
        // The key is compared as hex of its UTF-8 bytes, as RunChild prints it. For example, "abc
        // " becomes "61626320".
        QCOMPARE(lines.value(0), QString::fromLatin1(key.toUtf8().toHex()));
        // An empty second line means the child's load reported no error.
        QCOMPARE(lines.value(1), QString());
    }

    void secondSaveReplacesKey()
    {
        SaveApiKey(QStringLiteral("first"));
        SaveApiKey(QStringLiteral("second"));
        // The second save overwrites the first rather than adding an entry.
        QCOMPARE(LoadApiKey().key, QStringLiteral("second"));
    }

    void plainValue_data()
    {
        // Each row stores one QVariant as the plain value and gives the key and error load must
        // return. Text is taken as it is, empty text or empty bytes count as no value, and any
        // other type gives the invalid-type error with an empty key.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("Invalid data type for 'APIkey'");
        QTest::newRow("text") << QVariant(QStringLiteral("plain-key")) << "plain-key"
                              << "";
        QTest::newRow("text with blanks") << QVariant(QStringLiteral("  k  ")) << "  k  "
                                          << "";
        // The explicit length of 7 keeps the embedded NUL and "def" in the stored string. The key
        // is expected to end at the NUL, giving "abc".
        QTest::newRow("text up to NUL") << QVariant(QString::fromUtf16(u"abc\0def", 7)) << "abc"
                                        << "";
        QTest::newRow("empty text") << QVariant(QString()) << ""
                                    << "";
        QTest::newRow("empty bytes") << QVariant(QByteArray()) << ""
                                     << "";
        // Non-empty bytes are rejected, unlike the empty bytes of the row above.
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02\x03")) << "" << invalid;
        QTest::newRow("list") << QVariant(QStringList{"a", "b"}) << "" << invalid;
        QTest::newRow("size") << QVariant(QSize(3, 4)) << "" << invalid;
    }

    void plainValue()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, key);
        QFETCH(QString, error);
        SetPlain(stored);
        const LoadedKey loaded = LoadApiKey();
        QCOMPARE(loaded.key, key);
        QCOMPARE(loaded.error, error);
    }

    void plainValueWinsOverKeyring_data()
    {
        // A keyring key is saved first in each row. Non-empty plain text overrides it, and a
        // non-text value gives the error instead of falling back to the keyring. Only empty text
        // lets the keyring key through.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << QVariant(QStringLiteral("from-plain")) << "from-plain"
                              << "";
        QTest::newRow("not text") << QVariant(QByteArray("\x01\x02")) << ""
                                  << "Invalid data type for 'APIkey'";
        // Nothing there: the keyring's key.
        QTest::newRow("empty text") << QVariant(QString()) << "from-keyring"
                                    << "";
    }

    void plainValueWinsOverKeyring()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, key);
        QFETCH(QString, error);
        SaveApiKey(QStringLiteral("from-keyring"));
        // A value placed by hand is used at the next start, also by a new process.
        SetPlain(stored);
        const LoadedKey loaded = LoadApiKey();
        QCOMPARE(loaded.key, key);
        QCOMPARE(loaded.error, error);
        // A fresh process must give the same key and the same error text on its second line.
        const QStringList lines = Child("load", QProcessEnvironment::systemEnvironment());
        QCOMPARE(lines.value(0), QString::fromLatin1(key.toUtf8().toHex()));
        QCOMPARE(lines.value(1), error);

        // The next save moves the key into the keyring and removes the plain value.
        SaveApiKey(loaded.key.isEmpty() ? QStringLiteral("saved") : loaded.key);
        // After saving (the loaded key, or "saved" when the load gave none) the plain value is
        // gone and load returns what was saved.
        QVERIFY(!PlainExists());
        QCOMPARE(LoadApiKey().key, loaded.key.isEmpty() ? QStringLiteral("saved") : loaded.key);
    }

    void saveMovesPlainValueIntoKeyring()
    {
        SetPlain(QStringLiteral("old-plain"));
        // The plain value counts while nothing newer has been saved.
        QCOMPARE(LoadApiKey().key, QStringLiteral("old-plain"));
        SaveApiKey(QStringLiteral("new-key"));
        QVERIFY(!PlainExists());
        QCOMPARE(LoadApiKey().key, QStringLiteral("new-key"));
        // Accepts either a settings file that was deleted or one that no longer lists the path.
        QVERIFY(!QFile(PlainSettings().fileName()).exists() ||
                !PlainSettings().allKeys().contains(PlainPath));
    }

    void clearRemovesBoth()
    {
        SaveApiKey(QStringLiteral("to-clear"));
        SetPlain(QStringLiteral("plain-to-clear"));
        // One ClearApiKey removes the keyring entry and the plain value together.
        ClearApiKey();
        QVERIFY(!PlainExists());
        const LoadedKey loaded = LoadApiKey();
        QVERIFY(loaded.key.isEmpty());
        QVERIFY(loaded.error.isEmpty());
        ClearApiKey(); // nothing left to remove is fine
    }

    void noSecretService_data()
    {
#ifdef Q_OS_WIN
        QSKIP("the desktop keyring's D-Bus session; Windows has the Credential Manager");
#endif
        QTest::addColumn<QString>("bus");
        QTest::newRow("bus address unset") << QString();
        QTest::newRow("bus address pointing nowhere")
            << QStringLiteral("unix:path=%1/no-such-bus").arg(QDir::tempPath());
    }

    void noSecretService()
    {
        QFETCH(QString, bus);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY")); // no bus may be autolaunched
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // An empty row value removes the bus variable rather than setting it to an empty string.
        if (bus.isEmpty())
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        else
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);

        // A plain value is already there before the failing save, so the test can check it is left
        // untouched.
        SetPlain(QStringLiteral("old-plain"));
        // A distinctive key, so a raw search of the settings file would find it if it had been
        // written there.
        const QString newKey = QStringLiteral("never-in-plain-text-7f3a");
        environment.insert(QStringLiteral("KORVELO_CHILD_KEY"), newKey);
        // The save must fail with the UserError message as the child's first line, rather than
        // fall back to plain text.
        QCOMPARE(Child("save", environment).value(0),
                 QStringLiteral("Failed to set data for 'APIkey'"));

        // Nothing written in plain text; the old plain value is left as it was.
        QFile file(PlainSettings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the raw file bytes rather than going through QSettings, so the key would be found
        // under any entry name.
        QVERIFY(!file.readAll().contains(newKey.toUtf8()));
        QCOMPARE(PlainSettings().value(PlainPath).toString(), QStringLiteral("old-plain"));

        // An unreachable keyring is not reported on load; the plain value still counts.
        const QStringList lines = Child("load", environment);
        // With the same unreachable bus, the child still loads "old-plain" (hex-encoded) and
        // prints an empty error line.
        QCOMPARE(lines.value(0), QString::fromLatin1(QByteArray("old-plain").toHex()));
        QCOMPARE(lines.value(1), QString());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A non-empty action turns this process into a helper that makes one store call and exits
    // without running any test.
    const QByteArray action = qgetenv("KORVELO_SECRET_STORE_CHILD");
    if (!action.isEmpty())
        return RunChild(action);
    SecretStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SecretStore.moc"
