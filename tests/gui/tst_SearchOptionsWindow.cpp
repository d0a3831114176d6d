// The search options in the window: the Options dialog (its lists, its refusals), the Search
// menu and its state during a run, the status bar, the settings, and a run with the options
// against the local HTTPS server.

#include "FakeApi.h"
#include "TestHttpsServer.h"
#include "WindowTestSupport.h"
#include "core/platform/SecretStore.h"
#include "core/search/SearchSettings.h"
#include "core/table/ResultsModel.h"
#include "gui/MainWindow.h"
#include "gui/SearchOptionsDialog.h"
#include "gui/platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using Response = TestHttpsServer::Response;

namespace {

// OK pressed on a dialog opened with the defaults: refused with the command line's own words in
// one plain box, the dialog still open and its options untouched.
void ExpectRefused(SearchOptionsDialog& dialog, const QString& message)
{
    dialog.accept();
    QVERIFY(dialog.isVisible());
    // A refused accept must never set Accepted; the caller has shown the dialog, so isVisible
    // proves it was not closed.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Plain);
    QCOMPARE(records[0].text, message);
    // Callers open the dialog with the defaults, so any refused text must not reach Options.
    QCOMPARE(dialog.Options(), SearchOptions());
}

} // namespace

// m_home holds temporary config and data folders and one HTTPS server serves every test; init
// restores saved default options, clears boxes and forgets recorded requests before each test.
class SearchOptionsWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { MessageBox::ResetSeam(); }

    void dialogListsStartWithAny();
    void dialogTakesNamesAndCodes_data();
    void dialogTakesNamesAndCodes();
    void dialogRefusesMalformedCodes_data();
    void dialogRefusesMalformedCodes();
    void dialogTakesDeeperValues();
    void dialogRefusesMalformedDeeperValues_data();
    void dialogRefusesMalformedDeeperValues();
    void menuOpensTheDialogAndSettingsRemember();
    void runUsesTheOptions();

private:
    QTemporaryDir m_home;
    std::unique_ptr<TestHttpsServer> m_server;
};

void SearchOptionsWindowTest::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Both folders point inside m_home before any window or settings code runs.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    m_server = std::make_unique<TestHttpsServer>();
}

void SearchOptionsWindowTest::init()
{
    // Windows load the saved options when made, as the second window below shows, so each test
    // starts from the defaults.
    SaveSearchOptions(SearchOptions());
    MessageBox::ResetSeam();
    MessageBox::SetAutoAnswer(true);
    m_server->ClearRecords();
}

void SearchOptionsWindowTest::dialogListsStartWithAny()
{
    SearchOptionsDialog dialog{SearchOptions()};
    auto* region = Find<QComboBox>(dialog, "regionList");
    auto* language = Find<QComboBox>(dialog, "languageList");
    QCOMPARE(region->itemText(0), QStringLiteral("Any"));
    QCOMPARE(language->itemText(0), QStringLiteral("Any"));
    QCOMPARE(region->currentIndex(), 0);
    // A result above 0 means the entry exists and is not the leading "Any".
    QVERIFY(region->findText(QStringLiteral("France (FR)")) > 0);
    QVERIFY(language->findText(QStringLiteral("Chinese (Simplified) (zh-Hans)")) > 0);
    QVERIFY(Find<QRadioButton>(dialog, "perVideoButton")->isChecked());
    QVERIFY(!Find<QCheckBox>(dialog, "channelSizesBox")->isChecked());
    // Typing filters the list by any part of the names.
    QCOMPARE(region->completer()->filterMode(), Qt::MatchContains);

    // Shown as they were chosen.
    SearchOptionsDialog chosen{
        {QStringLiteral("JP"), QStringLiteral("pt-BR"), DetailsRequests::PerKeyword, true}};
    QCOMPARE(Find<QComboBox>(chosen, "regionList")->currentText(), QStringLiteral("Japan (JP)"));
    QCOMPARE(Find<QComboBox>(chosen, "languageList")->currentText(), QStringLiteral("pt-BR"));
    QVERIFY(Find<QRadioButton>(chosen, "perKeywordButton")->isChecked());
    QVERIFY(Find<QCheckBox>(chosen, "channelSizesBox")->isChecked());
}

void SearchOptionsWindowTest::dialogTakesNamesAndCodes_data()
{
    // Each row has the text typed into the two editable lists and the codes Options must return.
    // Entries, names in any case ("germany" to DE) and codes in any case ("us" to US, "ZH-hant" to
    // zh-Hant) are all accepted, while "Any" and empty give empty codes.
    QTest::addColumn<QString>("regionText");
    QTest::addColumn<QString>("languageText");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("language");

    QTest::newRow("entries") << "France (FR)"
                             << "French (fr)"
                             << "FR"
                             << "fr";
    QTest::newRow("names") << "germany"
                           << "German"
                           << "DE"
                           << "de";
    QTest::newRow("codes") << "us"
                           << "ZH-hant"
                           << "US"
                           << "zh-Hant";
    QTest::newRow("any") << "Any"
                         << ""
                         << ""
                         << "";
}

void SearchOptionsWindowTest::dialogTakesNamesAndCodes()
{
    QFETCH(QString, regionText);
    QFETCH(QString, languageText);
    QFETCH(QString, region);
    QFETCH(QString, language);
    SearchOptionsDialog dialog{SearchOptions()};
    Find<QComboBox>(dialog, "regionList")->setEditText(regionText);
    Find<QComboBox>(dialog, "languageList")->setEditText(languageText);
    // Setting both controls away from their defaults lets the whole struct be compared below.
    Find<QRadioButton>(dialog, "perKeywordButton")->setChecked(true);
    Find<QCheckBox>(dialog, "channelSizesBox")->setChecked(true);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Options(),
             (SearchOptions{region, language, DetailsRequests::PerKeyword, true}));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
}

void SearchOptionsWindowTest::dialogRefusesMalformedCodes_data()
{
    // Covers a name that is no country, a grouping refused both by its code and by its name, and a
    // malformed language tag.
    QTest::addColumn<QString>("regionText");
    QTest::addColumn<QString>("languageText");
    QTest::addColumn<QString>("message");

    QTest::newRow("region")
        << "Atlantis"
        << ""
        << "'Atlantis' is not a region code: give the two letters of a country, such as FR or US";
    QTest::newRow("region of a grouping by code")
        << "EU"
        << ""
        << "'EU' is not a region code: give the two letters of a country, such as FR or US";
    QTest::newRow("region of a grouping by name")
        << "European Union"
        << ""
        << "'European Union' is not a region code: give the two letters of a country, such as FR "
           "or US";
    QTest::newRow("language") << "FR"
                              << "xx-"
                              << "'xx-' is not a language code: give the two letters of a "
                                 "language, such as fr or de, or a language tag such as zh-Hans";
}

void SearchOptionsWindowTest::dialogRefusesMalformedCodes()
{
    QFETCH(QString, regionText);
    QFETCH(QString, languageText);
    QFETCH(QString, message);
    SearchOptionsDialog dialog{SearchOptions()};
    // Shown first, so the isVisible check in ExpectRefused is meaningful.
    dialog.show();
    Find<QComboBox>(dialog, "regionList")->setEditText(regionText);
    Find<QComboBox>(dialog, "languageList")->setEditText(languageText);
    ExpectRefused(dialog, message);
}

void SearchOptionsWindowTest::dialogTakesDeeperValues()
{
    SearchOptions given;
    given.results = 250;
    given.order = ResultOrder::Date;
    SearchOptionsDialog dialog{given};
    dialog.show();
    // 250 and Date must show as loaded before the fields are changed.
    QCOMPARE(Find<QLineEdit>(dialog, "resultsEdit")->text(), QStringLiteral("250"));
    QCOMPARE(Find<QComboBox>(dialog, "orderList")->currentText(),
             QStringLiteral("Date (newest first)"));
    Find<QLineEdit>(dialog, "resultsEdit")->setText(QStringLiteral(" 120 "));
    Find<QLineEdit>(dialog, "uploadedAfterEdit")->setText(QStringLiteral("30D"));
    Find<QLineEdit>(dialog, "uploadedBeforeEdit")->setText(QStringLiteral("2099-01-01"));
    Find<QComboBox>(dialog, "lengthList")->setCurrentIndex(1);
    Find<QComboBox>(dialog, "orderList")->setCurrentIndex(2);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    SearchOptions expected;
    expected.results = 120;
    expected.uploadedAfter = QStringLiteral("30d");
    expected.uploadedBefore = QStringLiteral("2099-01-01");
    expected.length = VideoLength::Short;
    expected.order = ResultOrder::Views;
    // " 120 " is trimmed to 120 and "30D" lowercased to "30d"; length index 1 gives Short and
    // order index 2 gives Views.
    QCOMPARE(dialog.Options(), expected);
    // The settings keep the days as days: each run counts them from its own start.
    SaveSearchOptions(expected);
    // Saving and loading must round-trip the days unchanged; the next line restores the defaults
    // for later tests.
    QCOMPARE(LoadSearchOptions(), expected);
    SaveSearchOptions(SearchOptions());
}

void SearchOptionsWindowTest::dialogRefusesMalformedDeeperValues_data()
{
    // Results must lie from 1 to 500 inclusive, so 0 and 501 are refused. Uploaded-after takes a
    // date or days while uploaded-before takes only a date, hence the two messages, and the last
    // row checks their order.
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("message");

    QTest::newRow("no results") << "0"
                                << ""
                                << ""
                                << "'0' is not a number of results: give a whole number from 1 "
                                   "to 500";
    QTest::newRow("too many") << "501"
                              << ""
                              << ""
                              << "'501' is not a number of results: give a whole number from 1 "
                                 "to 500";
    QTest::newRow("words") << "ten"
                           << ""
                           << ""
                           << "'ten' is not a number of results: give a whole number from 1 to "
                              "500";
    QTest::newRow("no month 13") << "20"
                                 << "2024-13-01"
                                 << ""
                                 << "'2024-13-01' is not a date or a number of days: give a date "
                                    "such as 2024-01-31, or days such as 30d";
    QTest::newRow("no 30 February") << "20"
                                    << ""
                                    << "2024-02-30"
                                    << "'2024-02-30' is not a date: give a date such as 2024-01-31";
    QTest::newRow("wrong way round") << "20"
                                     << "2024-05-01"
                                     << "2024-01-01"
                                     << "the uploaded-after date (2024-05-01) must come before the "
                                        "uploaded-before date (2024-01-01)";
}

void SearchOptionsWindowTest::dialogRefusesMalformedDeeperValues()
{
    QFETCH(QString, results);
    QFETCH(QString, after);
    QFETCH(QString, before);
    QFETCH(QString, message);
    SearchOptionsDialog dialog{SearchOptions()};
    dialog.show();
    Find<QLineEdit>(dialog, "resultsEdit")->setText(results);
    Find<QLineEdit>(dialog, "uploadedAfterEdit")->setText(after);
    Find<QLineEdit>(dialog, "uploadedBeforeEdit")->setText(before);
    ExpectRefused(dialog, message);
}

void SearchOptionsWindowTest::menuOpensTheDialogAndSettingsRemember()
{
    auto window = ShowWindowFor(*m_server);
    QStringList menus;
    // Collects the menu bar's titles in order, mnemonics included.
    for (QAction* action : window->menuBar()->actions())
        menus.append(action->text());
    QCOMPARE(menus, QStringList({"&File", "&Search", "&View", "&Help"}));
    auto* optionsLabel = Find<QLabel>(*window, "optionsLabel");
    // With default options the status-bar label stays hidden.
    QVERIFY(optionsLabel->isHidden());

    // Search > Options...: the dialog opens modal; choose and press OK.
    bool seen = false;
    // The timer is bound to the window and fires inside the modal loop that trigger starts;
    // "Brazil" must resolve to BR.
    QTimer::singleShot(0, window.get(), [&] {
        auto* dialog = qobject_cast<SearchOptionsDialog*>(QApplication::activeModalWidget());
        seen = dialog != nullptr;
        if (!dialog)
            return;
        Find<QComboBox>(*dialog, "regionList")->setEditText(QStringLiteral("Brazil"));
        Find<QRadioButton>(*dialog, "perKeywordButton")->setChecked(true);
        dialog->accept();
    });
    Find<QAction>(*window, "searchOptionsAction")->trigger();
    QVERIFY(seen);
    // The language stays empty and channel sizes stay off because the lambda left them untouched.
    const SearchOptions chosen{QStringLiteral("BR"), QString(), DetailsRequests::PerKeyword, false};
    QCOMPARE(window->CurrentSearchOptions(), chosen);
    QVERIFY(optionsLabel->isVisible());
    // The label names only the region and the details mode, leaving out the empty language and the
    // unchecked channel sizes.
    QCOMPARE(optionsLabel->text(),
             QStringLiteral("Search options: region BR, details per keyword"));

    // A new window starts with them.
    window.reset();
    // The first window is destroyed before the second is made, which must then read the saved
    // options.
    window = ShowWindowFor(*m_server);
    QCOMPARE(window->CurrentSearchOptions(), chosen);
    QCOMPARE(Find<QLabel>(*window, "optionsLabel")->text(),
             QStringLiteral("Search options: region BR, details per keyword"));
    // Setting the defaults must hide the label and save the defaults too.
    window->SetSearchOptions(SearchOptions());
    QVERIFY(Find<QLabel>(*window, "optionsLabel")->isHidden());
    QCOMPARE(LoadSearchOptions(), SearchOptions());
}

void SearchOptionsWindowTest::runUsesTheOptions()
{
    // Keyword "one" finds a1 and a2 and "two" finds b1. UC1 reports 120, UC2's entry yields no
    // size, and the channels request for UC3 answers status 500.
    FakeApi api;
    api.searches.insert(QStringLiteral("one"), SearchBodyFor({"a1", "a2"}));
    api.searches.insert(QStringLiteral("two"), SearchBodyFor({"b1"}));
    api.videos.insert(QStringLiteral("a1"), VideoJson("a1", R"("channelId":"UC1")"));
    api.videos.insert(QStringLiteral("a2"), VideoJson("a2", R"("channelId":"UC2")"));
    api.videos.insert(QStringLiteral("b1"), VideoJson("b1", R"("channelId":"UC3")"));
    api.channels.insert(QStringLiteral("UC1"), ChannelJson("UC1", "120"));
    api.channels.insert(QStringLiteral("UC2"), ChannelJson("UC2", {}, true));
    api.overrides.insert(QStringLiteral("channels?UC3"), Response::Status(500));
    m_server->SetHandler(api.Handler());

    auto window = ShowWindowFor(*m_server);
    SetKey(*window, QStringLiteral("K"));
    // Region IT and language it, details per keyword, with channel sizes on, so channels requests
    // are made.
    window->SetSearchOptions(
        {QStringLiteral("IT"), QStringLiteral("it"), DetailsRequests::PerKeyword, true});
    // Search > Options... is off while the run goes.
    QList<bool> enabledDuringRun;
    // Records the action's state on each row insertion; the three rows a1, a2 and b1 give three
    // entries.
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        enabledDuringRun.append(Find<QAction>(*window, "searchOptionsAction")->isEnabled());
    });
    Find<QPlainTextEdit>(*window, "keywordsEdit")->setPlainText(QStringLiteral("one\ntwo"));
    // The checks that follow expect the whole run to be over when the click returns.
    QTest::mouseClick(Find<QPushButton>(*window, "startButton"), Qt::LeftButton);

    QCOMPARE(enabledDuringRun, QList<bool>({false, false, false}));
    QVERIFY(Find<QAction>(*window, "searchOptionsAction")->isEnabled());
    // Keeps each target up to its first '&' and appends "+" when the region and language
    // parameters appear together. The expected list therefore shows that only searches carry the
    // options, and that each keyword makes one search, one videos and one channels request.
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromUtf8(request.target).section(QLatin1Char('&'), 0, 0) +
                       (request.target.contains("regionCode=IT&relevanceLanguage=it") ? "+" : ""));
    QCOMPARE(targets, QStringList({"/youtube/v3/search?key=K+", "/youtube/v3/videos?id=a1,a2",
                                   "/youtube/v3/channels?id=UC1,UC2", "/youtube/v3/search?key=K+",
                                   "/youtube/v3/videos?id=b1", "/youtube/v3/channels?id=UC3"}));
    // UC3 is absent from the known sizes because its request failed; UC2 is known but without a
    // size.
    QCOMPARE(window->Results().RowCount(), 3);
    const ChannelSizes expected{{QStringLiteral("UC1"), 120},
                                {QStringLiteral("UC2"), std::nullopt}};
    QCOMPARE(window->Results().KnownChannelSizes(), expected);
    // The failed channels request: one line in the status bar, no box.
    auto* notice = Find<QLabel>(*window, "noticeLabel");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(),
             QStringLiteral("No channel sizes for \"two\": the API answered with status 500"));
    QVERIFY(MessageBox::TakeRecords().isEmpty());
    // Removes the key stored by SetKey, so it does not carry over into later tests.
    ClearApiKey();
}

QTEST_MAIN(SearchOptionsWindowTest)
#include "tst_SearchOptionsWindow.moc"
