#include "ApiResponses.h"
#include "TestHttpsServer.h"
#include "platform/MessageBox.h"
#include "platform/SecretStore.h"
#include "quota/QuotaDay.h"
#include "search/SearchRun.h"
#include "table/ResultsModel.h"
#include "uMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Response = TestHttpsServer::Response;

// The window against a server that answers as the API does when the quota is used up or the
// key is wrong. Runs with TZ=Europe/Berlin and the en_GB locale: the quota resets at 09:00 there,
// in winter and in summer alike.
class tst_MainQuota : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedSearchShowsReasonBelowQuestion();
    void failedDetailsShowReasonBelowQuestion();
    void failureWithoutApiErrorShowsQuestionAlone();

private:
    std::unique_ptr<TMain> NewWindow();
    template <typename T> T* Find(TMain& window, const char* name)
    {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    void SetKey(TMain& window, const QString& key)
    {
        window.btSetAPIkeyClick();
        Find<QLineEdit>(window, "Edit1")->setText(key);
        window.BitBtn1Click();
    }
    void Run(TMain& window, const QString& keywords)
    {
        Find<QPlainTextEdit>(window, "mKeywords")->setPlainText(keywords);
        QTest::mouseClick(Find<QPushButton>(window, "btnSearch"), Qt::LeftButton);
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

    std::unique_ptr<TestHttpsServer> m_server;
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

void tst_MainQuota::initTestCase()
{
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

void tst_MainQuota::init()
{
    ClearApiKey();
    m_server->ClearRecords();
    MessageBox::ResetSeam();
    MessageBox::SetAutoAnswer(true);
}

void tst_MainQuota::cleanup()
{
    MessageBox::ResetSeam();
}

std::unique_ptr<TMain> tst_MainQuota::NewWindow()
{
    TMain::Options options;
    options.apiBase = m_server->BaseAddress();
    options.extraCaFile = m_server->CaFile();
    auto window = std::make_unique<TMain>(options);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("window not active");
    return window;
}

void tst_MainQuota::failedSearchShowsReasonBelowQuestion()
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

void tst_MainQuota::failedDetailsShowReasonBelowQuestion()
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

void tst_MainQuota::failureWithoutApiErrorShowsQuestionAlone()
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

    TMain::Options options;
    options.apiBase = TestHttpsServer::UnusedBaseAddress();
    options.extraCaFile = m_server->CaFile();
    TMain offline(options);
    offline.show();
    Find<QPlainTextEdit>(offline, "mKeywords")->setPlainText(QStringLiteral("one"));
    offline.btnSearchClick();
    records = MessageBox::TakeRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].text, FailedRequestQuestion({RequestKind::Search, -1, {}}));
    QVERIFY(records[0].informativeText.isEmpty());
}

QTEST_MAIN(tst_MainQuota)
#include "tst_MainQuota.moc"
