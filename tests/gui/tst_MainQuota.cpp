#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "WindowTestSupport.h"
#include "core/history/HistoryStore.h"
#include "core/platform/SecretStore.h"
#include "core/quota/QuotaDay.h"
#include "core/search/SearchRun.h"
#include "core/table/ResultsModel.h"
#include "gui/MainWindow.h"
#include "gui/platform/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using Response = TestHttpsServer::Response;

// The window against a server that answers as the API does when the quota is used up or the
// key is wrong. Runs with TZ=Europe/Berlin and the en_GB locale: the quota resets at 09:00 there,
// in winter and in summer alike.
class MainQuotaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedSearchShowsReasonBelowQuestion();
    void failedDetailsShowReasonBelowQuestion();
    void failureWithoutApiErrorShowsQuestionAlone();
    void statusBarCountsEachRequest();
    void statusBarCountsPerKey();
    void startAsksWhenSearchesRunShort();
    void startAsksNothingWithinTheLimit();

private:
    std::unique_ptr<MainWindow> NewWindow();
    void Run(MainWindow& window, const QString& keywords)
    {
        Find<QPlainTextEdit>(window, "keywordsEdit")->setPlainText(keywords);
        QTest::mouseClick(Find<QPushButton>(window, "startButton"), Qt::LeftButton);
    }
    // "The daily quota ... resets at HH:MM." for the quota day of this moment.
    static QString QuotaWordsNow()
    {
        const QString clock = QLocale().toString(
            QuotaDayAt(QDateTime::currentDateTimeUtc()).resetUtc.toLocalTime().time(),
            QLocale::ShortFormat);
        return QStringLiteral("The daily quota for this request type is used up; it resets at %1.")
            .arg(clock);
    }

    QString StatusText(MainWindow& window) { return Find<QLabel>(window, "quotaLabel")->text(); }
    static QString StatusFor(qint64 searches, qint64 units, qint64 searchLimit = 100)
    {
        const QString clock = QLocale().toString(
            QuotaDayAt(QDateTime::currentDateTimeUtc()).resetUtc.toLocalTime().time(),
            QLocale::ShortFormat);
        return QStringLiteral("Searches today: %1 of %2 \u00B7 Units today: %3 of 10,000 \u00B7 "
                              "Resets at %4")
            .arg(searches)
            .arg(searchLimit)
            .arg(units)
            .arg(clock);
    }
    void SetSearchLimit(int limit)
    {
        QSettings settings(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
        if (limit > 0)
            settings.setValue(QStringLiteral("Quota/SearchesPerDay"), limit);
        else
            settings.remove(QStringLiteral("Quota/SearchesPerDay"));
    }

    std::unique_ptr<TestHttpsServer> m_server;
    QTemporaryDir m_home;
};

namespace {

QByteArray SearchTarget(const QByteArray& keyword)
{
    return "/youtube/v3/search?key=K&part=snippet&q=" + keyword + "&maxResults=20&type=video";
}

QByteArray DetailsTarget(const QByteArray& id)
{
    return "/youtube/v3/videos?id=" + id + "&key=K&part=snippet,contentDetails,statistics,status";
}

} // namespace

void MainQuotaTest::initTestCase()
{
    // Settings and history of this test alone; the keyring is the session's. Windows reads no
    // XDG_* variable: there the test runs in a Wine prefix of its own.
    QVERIFY(m_home.isValid());
#ifndef Q_OS_WIN
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
#endif
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    m_server = std::make_unique<TestHttpsServer>();
    m_server->SetResponse(SearchTarget("one"), Response::Json(SearchBodyFor({"a1", "a2"})));
    m_server->SetResponse(SearchTarget("two"), Response::Json(SearchBodyFor({"b1"})));
    m_server->SetResponse(SearchTarget("spent"), Response::Json(QuotaExceededBody(), 403));
    m_server->SetResponse(
        SearchTarget("gateway"),
        Response::Status(502, "<html><body><b>502</b> Bad Gateway</body></html>"));
    m_server->SetResponse(DetailsTarget("a1"), Response::Json(DetailsBody(VideoJson("a1"))));
    m_server->SetResponse(DetailsTarget("a2"), Response::Json(KeyInvalidBody(), 400));
    m_server->SetResponse(DetailsTarget("b1"), Response::Json(DetailsBody(VideoJson("b1"))));
}

void MainQuotaTest::init()
{
    // Every test starts with an empty history and the default limits.
#ifdef Q_OS_WIN
    // The data folder of the test's own Wine prefix that the window reads.
    const QString data = QFileInfo(HistoryStore::DefaultFileName()).absolutePath();
    QVERIFY(QDir(data).removeRecursively());
#else
    QDir(m_home.filePath(QStringLiteral("data"))).removeRecursively();
#endif
    SetSearchLimit(0);
    ClearApiKey();
    m_server->ClearRecords();
    MessageBox::ResetSeam();
    MessageBox::SetAutoAnswer(true);
}

void MainQuotaTest::cleanup()
{
    MessageBox::ResetSeam();
}

std::unique_ptr<MainWindow> MainQuotaTest::NewWindow()
{
    auto window = ShowWindowFor(*m_server);
    return window;
}

void MainQuotaTest::failedSearchShowsReasonBelowQuestion()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    MessageBox::TakeRecords();
    Run(*window, QStringLiteral("spent\ntwo"));

    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Question);
    QCOMPARE(records[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(records[0].text, QStringLiteral("Abnormal termination of HTTP Request. Response code: "
                                             "403.\r\nWould you like to continue to handle next "
                                             "keywords?"));
    QCOMPARE(records[0].informativeText,
             QuotaWordsNow() + QStringLiteral("\nThe request cannot be completed because you "
                                              "have exceeded your quota."));
    QVERIFY(!records[0].informativeText.contains(QLatin1Char('<')));
    // Yes went on with the next keyword, as always.
    QCOMPARE(window->Results().RowCount(), 1);
}

void MainQuotaTest::failedDetailsShowReasonBelowQuestion()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    MessageBox::TakeRecords();
    Run(*window, QStringLiteral("one"));

    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].text, QStringLiteral("Abnormal termination of HTTP Request. Response code: "
                                             "400.\r\nWould you like to continue to handle next "
                                             "video?"));
    QCOMPARE(records[0].informativeText,
             QStringLiteral("The API key is not valid: check it with Set/Change API key.\n") +
                 KeyInvalidMessage);
    QCOMPARE(window->Results().RowCount(), 1);
}

void MainQuotaTest::failureWithoutApiErrorShowsQuestionAlone()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    MessageBox::TakeRecords();
    // A proxy's HTML page, and no response at all.
    Run(*window, QStringLiteral("gateway"));
    QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].text, FailedRequestQuestion({RequestKind::Search, 502, {}}));
    QVERIFY(records[0].informativeText.isEmpty());

    MainWindow::Options options;
    options.apiBase = TestHttpsServer::UnusedBaseAddress();
    options.extraCaFile = m_server->CaFile();
    MainWindow offline(options);
    offline.show();
    Find<QPlainTextEdit>(offline, "keywordsEdit")->setPlainText(QStringLiteral("one"));
    offline.StartSearch();
    records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].text, FailedRequestQuestion({RequestKind::Search, -1, {}}));
    QVERIFY(records[0].informativeText.isEmpty());
}

void MainQuotaTest::statusBarCountsEachRequest()
{
    auto window = NewWindow();
    QCOMPARE(StatusText(*window), StatusFor(0, 0));
    SetKey(*window, QStringLiteral("K"));
    QCOMPARE(StatusText(*window), StatusFor(0, 0));

    // At every request's end the status bar holds the counts up to and with that request; the
    // quota's 403 counts too.
    QStringList seen;
    auto* label = Find<QLabel>(*window, "quotaLabel");
    connect(&window->Results(), &QAbstractItemModel::rowsInserted, window.get(),
            [&] { seen.append(label->text()); });
    Run(*window, QStringLiteral("one\n\nspent\ntwo"));
    // one: search, a1 (row), a2 (400); spent: search (403); two: search, b1 (row).
    QCOMPARE(seen, QStringList({StatusFor(1, 1), StatusFor(3, 3)}));
    QCOMPARE(StatusText(*window), StatusFor(3, 3));
    QCOMPARE(m_server->Requests().size(), 6);

    // A new window reads the same counts from the history.
    window.reset();
    window = NewWindow();
    QCOMPARE(StatusText(*window), StatusFor(3, 3));
}

void MainQuotaTest::statusBarCountsPerKey()
{
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Run(*window, QStringLiteral("two"));
    QCOMPARE(StatusText(*window), StatusFor(1, 1));
    // Another key has counts of its own; back to the first, its counts are back.
    SetKey(*window, QStringLiteral("Other"));
    QCOMPARE(StatusText(*window), StatusFor(0, 0));
    SetKey(*window, QStringLiteral("K"));
    QCOMPARE(StatusText(*window), StatusFor(1, 1));
    // A raised limit shows at once.
    SetSearchLimit(250);
    Run(*window, QStringLiteral("two"));
    QCOMPARE(StatusText(*window), StatusFor(2, 2, 250));
}

void MainQuotaTest::startAsksWhenSearchesRunShort()
{
    SetSearchLimit(3);
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    Run(*window, QStringLiteral("two"));
    QCOMPARE(window->Results().RowCount(), 1);
    MessageBox::ResetSeam();

    // Three keywords, two searches left: No starts nothing and changes nothing.
    auto* memo = Find<QPlainTextEdit>(*window, "keywordsEdit");
    memo->setPlainText(QStringLiteral("one\n \ntwo\nspent"));
    Find<QPushButton>(*window, "setKeyButton")->setFocus();
    window->CancelSearch(); // the stop flag is set and stays so
    m_server->ClearRecords();
    const QString statusBefore = StatusText(*window);
    MessageBox::SetNextAnswer(QMessageBox::No);
    // The handler itself: a click would give the button the focus.
    window->StartSearch();
    QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].kind, MessageBox::Kind::Question);
    QCOMPARE(records[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(records[0].text,
             QStringLiteral("This run needs 3 searches; 2 are left today (resets at %1). Start "
                            "anyway?")
                 .arg(QLocale().toString(
                     QuotaDayAt(QDateTime::currentDateTimeUtc()).resetUtc.toLocalTime().time(),
                     QLocale::ShortFormat)));
    QVERIFY(records[0].informativeText.isEmpty());
    QCOMPARE(m_server->Requests().size(), 0);
    QCOMPARE(window->Results().RowCount(), 1);
    QCOMPARE(window->Results().Row(0).cells[ColumnTitle], QStringLiteral("Title of b1"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("one\n \ntwo\nspent"));
    QVERIFY(!memo->isReadOnly() && memo->isEnabled());
    QVERIFY(Find<QPushButton>(*window, "setKeyButton")->hasFocus());
    QVERIFY(window->StopRequested());
    QVERIFY(!window->IsRunning());
    QVERIFY(Find<QPushButton>(*window, "startButton")->isEnabled());
    QVERIFY(!Find<QPushButton>(*window, "cancelButton")->isEnabled());
    QCOMPARE(StatusText(*window), statusBefore);

    // Yes runs as always: the third search is refused by the API and counted.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    MessageBox::SetAutoAnswer(true);
    QTest::mouseClick(Find<QPushButton>(*window, "startButton"), Qt::LeftButton);
    records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 3); // Start anyway, a2's 400, spent's 403
    QVERIFY(records[0].text.startsWith(QStringLiteral("This run needs 3 searches;")));
    QCOMPARE(window->Results().RowCount(), 2);
    QCOMPARE(StatusText(*window), StatusFor(4, 4, 3));
}

void MainQuotaTest::startAsksNothingWithinTheLimit()
{
    SetSearchLimit(2);
    auto window = NewWindow();
    SetKey(*window, QStringLiteral("K"));
    MessageBox::TakeRecords();
    // Two keywords, two searches left; blank lines need none.
    Run(*window, QStringLiteral("one\n\n   \ntwo\n"));
    const QList<MessageBox::Record> records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1); // a2's 400 only
    QVERIFY(records[0].text.startsWith(QStringLiteral("Abnormal termination")));
    QCOMPARE(window->Results().RowCount(), 2);
}

QTEST_MAIN(MainQuotaTest)
#include "tst_MainQuota.moc"
