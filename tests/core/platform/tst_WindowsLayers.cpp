// The Windows layers against the real system (under Wine in the Windows test run): the key in the
// Credential Manager, the plain value in the registry, the locale's list separator. Windows only.

#include "core/UserError.h"
#include "core/platform/LocaleFacts.h"
#include "core/platform/SecretStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>

#include <windows.h>

#include <wincred.h>

namespace {

const wchar_t TargetName[] = L"Korvelo/APIkey";
const wchar_t SettingsKey[] = L"Software\\Pelmont\\Korvelo\\Settings";
const wchar_t ValueName[] = L"APIkey";

// The credential as any program of the user reads it from the Credential Manager.
struct StoredCredential
{
    bool found = false;
    DWORD type = 0;
    DWORD persist = 0;
    QString userName;
    QByteArray blob;
};

StoredCredential ReadCredential()
{
    StoredCredential stored;
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(TargetName, CRED_TYPE_GENERIC, 0, &credential))
        return stored;
    stored.found = true;
    stored.type = credential->Type;
    stored.persist = credential->Persist;
    stored.userName = QString::fromWCharArray(credential->UserName);
    stored.blob = QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob),
                             qsizetype(credential->CredentialBlobSize));
    CredFree(credential);
    return stored;
}

// The plain value as a user or an older version puts it into the registry by hand.
bool SetRegistryValue(const QString& text)
{
    const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
    return RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, ValueName, REG_SZ, data,
                           DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryValueExists()
{
    return RegGetValueW(HKEY_CURRENT_USER, SettingsKey, ValueName, RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

QString ListSetting()
{
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH] = {};
    const int length =
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, buffer, LOCALE_NAME_MAX_LENGTH);
    return length > 1 ? QString::fromWCharArray(buffer, length - 1) : QString();
}

} // namespace

class WindowsLayersTest : public QObject
{
    Q_OBJECT

private:
    // The key as a new start of the program reads it: this program in child mode.
    static QString KeyAtNextStart()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVELO_WINDOWS_LAYERS_CHILD"), QStringLiteral("load"));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return QStringLiteral("child did not finish");
        }
        return QString::fromUtf8(QByteArray::fromHex(process.readAllStandardOutput().trimmed()));
    }

private slots:
    void initTestCase()
    {
        // The user's own Credential Manager and registry are never touched.
        if (qgetenv("KORVELO_IN_TEST_SESSION") != "1")
            QSKIP("runs only in a throwaway session (scripts/build-windows.sh --test)");
    }

    void init()
    {
        ClearApiKey();
        QVERIFY(!ReadCredential().found);
        QVERIFY(!RegistryValueExists());
    }

    void credentialRoundTrip_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("ordinary") << QStringLiteral("AIzaSyD-example_Key0123456789");
        QTest::newRow("non-ASCII") << QStringLiteral(u"kl\u00fcssel-\u20ac-\U0001F511");
    }

    void credentialRoundTrip()
    {
        QFETCH(QString, key);
        SaveApiKey(key);
        // A generic credential of this user, named as the keyring entry, holding the key as UTF-8.
        const StoredCredential stored = ReadCredential();
        QVERIFY(stored.found);
        QCOMPARE(stored.type, DWORD(CRED_TYPE_GENERIC));
        QCOMPARE(stored.persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
        QCOMPARE(stored.userName, QStringLiteral("APIkey"));
        QCOMPARE(stored.blob, key.toUtf8());
        QVERIFY(!RegistryValueExists());

        QCOMPARE(LoadApiKey().key, key);
        QCOMPARE(KeyAtNextStart(), key);

        ClearApiKey();
        QVERIFY(!ReadCredential().found);
        QCOMPARE(KeyAtNextStart(), QString());
        ClearApiKey(); // nothing left to remove is fine
    }

    void registryValueWinsOnceThenMoves()
    {
        SaveApiKey(QStringLiteral("stored-key"));
        QVERIFY(SetRegistryValue(QStringLiteral("typed-into-the-registry")));

        // At the next start the plain value is the key, over the stored one.
        QCOMPARE(KeyAtNextStart(), QStringLiteral("typed-into-the-registry"));
        const LoadedKey loaded = LoadApiKey();
        QCOMPARE(loaded.key, QStringLiteral("typed-into-the-registry"));
        QVERIFY(loaded.error.isEmpty());
        QCOMPARE(ReadCredential().blob, QByteArray("stored-key"));

        // Saving it moves it into the Credential Manager and out of the registry.
        SaveApiKey(loaded.key);
        QVERIFY(!RegistryValueExists());
        QCOMPARE(ReadCredential().blob, QByteArray("typed-into-the-registry"));
        QCOMPARE(KeyAtNextStart(), QStringLiteral("typed-into-the-registry"));
    }

    void listSeparatorFollowsTheUserSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("semicolon") << QStringLiteral(";");
        QTest::newRow("comma") << QStringLiteral(",");
        QTest::newRow("bar") << QStringLiteral("|");
        QTest::newRow("longer, used whole") << QStringLiteral(" ; ");
    }

    void listSeparatorFollowsTheUserSetting()
    {
        QFETCH(QString, setting);
        const QString before = ListSetting();
        QVERIFY(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST,
                               reinterpret_cast<const wchar_t*>(setting.utf16())));
        const QString separator = ListSeparator();
        SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST,
                       reinterpret_cast<const wchar_t*>(before.utf16()));
        QCOMPARE(separator, setting);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qgetenv("KORVELO_WINDOWS_LAYERS_CHILD") == "load") {
        std::printf("%s\n", LoadApiKey().key.toUtf8().toHex().constData());
        return 0;
    }
    WindowsLayersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsLayers.moc"
