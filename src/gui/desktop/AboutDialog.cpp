/*
 * Builds the About text and shows it in a plain, selectable label with an icon and an OK button.
 * AboutText gathers the version macro, the compiler from its predefined macros, the build ABI, and
 * the Qt versions at build time and at run time. It also reads library versions at run time:
 * libcurl's, the SSL library that libcurl reports, and SQLite's through a throwaway in-memory
 * connection. nlohmann_json's version comes from its header macros. A library whose version cannot
 * be read is listed by name alone, and the licence lines differ between Windows and other systems.
 */
#include "gui/desktop/AboutDialog.h"

#include "gui/desktop/SecondaryWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVBoxLayout>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#ifndef KORVELO_VERSION
// A build that does not define the macro shows "unknown" as its version.
#define KORVELO_VERSION "unknown"
#endif

namespace {

// Asks the SQLite that the QSQLITE driver uses for its version. The result is empty when the
// database does not open or the query fails.
QString SqliteVersion()
{
    // A connection of its own, so the history's connections are never touched.
    const QString name = QStringLiteral("about-") + QUuid::createUuid().toString();
    QString version;
    {
        // The inner scope destroys the database and query handles before removeDatabase, because
        // Qt expects a connection to be unused when it is removed.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(QStringLiteral(":memory:"));
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                version = query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

// Clang is tested first because Clang also defines __GNUC__.
QString Compiler()
{
#if defined(__clang__)
    return QStringLiteral("Clang %1.%2").arg(__clang_major__).arg(__clang_minor__);
#elif defined(__GNUC__)
    return QStringLiteral("GCC %1.%2").arg(__GNUC__).arg(__GNUC_MINOR__);
#else
    return QStringLiteral("an unknown compiler");
#endif
}

// An empty version gives the name alone, so ("SQLite", "") gives "SQLite"; otherwise it gives the
// name, a space and the version.
QString WithVersion(const char* name, const QString& version)
{
    return version.isEmpty() ? QString::fromLatin1(name)
                             : QString::fromLatin1(name) + QLatin1Char(' ') + version;
}

} // namespace

QString AboutDialog::AboutText()
{
    // The info struct or its string fields may be null; each one is checked, and an empty result
    // drops that version from its line.
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    const QString curlVersion =
        curl && curl->version ? QString::fromLatin1(curl->version) : QString();
    const QString sslVersion =
        curl && curl->ssl_version ? QString::fromLatin1(curl->ssl_version) : QString();
    QStringList lines;
    lines << QStringLiteral("Korvelo %1").arg(QStringLiteral(KORVELO_VERSION));
    lines << QStringLiteral("Research video keywords on YouTube through the YouTube Data API v3.");
    // The build-time Qt version and the running Qt version can differ, so both are listed.
    lines << QStringLiteral("Built %1 with %2 for %3, Qt %4 (running on Qt %5).")
                 .arg(QStringLiteral(__DATE__), Compiler(), QSysInfo::buildAbi(),
                      QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
    lines << QString();
    lines << QStringLiteral("Korvelo ships with these libraries, under their own licences:");
    lines << QStringLiteral("\u2022 ") + WithVersion("Qt", QString::fromLatin1(qVersion())) +
                 QStringLiteral(": GNU LGPL version 3; its source is at "
                                "https://download.qt.io/archive/qt/");
    lines << QStringLiteral("\u2022 ") + WithVersion("libcurl", curlVersion) +
                 QStringLiteral(": the curl licence (MIT style)");
    // libcurl's SSL string is used whole when present; otherwise the line names OpenSSL alone.
    lines << QStringLiteral("\u2022 ") +
                 (sslVersion.isEmpty() ? QStringLiteral("OpenSSL") : sslVersion) +
                 QStringLiteral(": Apache License 2.0");
    lines << QStringLiteral("\u2022 ") + WithVersion("SQLite", SqliteVersion()) +
                 QStringLiteral(": public domain");
    lines << QStringLiteral("\u2022 nlohmann_json %1.%2.%3: MIT licence")
                 .arg(NLOHMANN_JSON_VERSION_MAJOR)
                 .arg(NLOHMANN_JSON_VERSION_MINOR)
                 .arg(NLOHMANN_JSON_VERSION_PATCH);
    lines << QStringLiteral("\u2022 CLI11 (korvelo-cli): BSD 3-clause licence");
#ifdef Q_OS_WIN
    lines << QStringLiteral("\u2022 The MinGW-w64 runtime (libgcc, libstdc++, winpthreads): GPL "
                            "version 3 with the GCC Runtime Library Exception; winpthreads MIT "
                            "and BSD licences");
    lines << QString();
    lines << QStringLiteral(
        "Their licence texts are in the \"licences\" folder beside korvelo.exe.");
#else
    lines << QStringLiteral("\u2022 QtKeychain: BSD 3-clause licence");
    lines << QString();
    lines << QStringLiteral("Their licence texts are in /usr/share/doc of each library's package "
                            "and in /usr/share/doc/korvelo/copyright.");
#endif
    // One paragraph per line, and each empty entry gives a blank line.
    return lines.join(QLatin1Char('\n'));
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About Korvelo"));
    // Plain text, so nothing in the library strings is read as markup.
    auto* text = new QLabel(AboutText(), this);
    text->setObjectName(QStringLiteral("aboutText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap(QStringLiteral(":/icons/korvelo-64.png")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    MakeSecondaryWindow(this, QStringLiteral("About"), QSize(560, 420));
}
