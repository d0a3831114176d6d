/*
 * Tests HttpClient against a local HTTPS server that records each request and connection and
 * answers from canned responses or a handler. One server serves the whole run: it is made in
 * initTestCase and its records are cleared before each test function, so counts are per test,
 * while certificate cases build their own server. The tests expect the client to send targets
 * exactly as given, keep one connection alive, report -1 with an empty body when no whole answer
 * arrives, and refuse unsendable addresses before connecting. Get may take a callback that runs
 * once while it waits, and SendAhead puts out a request that a later Get of that address collects.
 */
#include "TestHttpsServer.h"
#include "core/platform/HttpClient.h"

#include <QtTest>

#include <algorithm>
#include <memory>

using Response = TestHttpsServer::Response;

// Declared as metatypes so Response and Certificate values can be columns in data-driven tests.
Q_DECLARE_METATYPE(TestHttpsServer::Response)
Q_DECLARE_METATYPE(TestHttpsServer::Certificate)

class HttpClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void requestLineAndHeaders();
    void targetSentAsBuilt_data();
    void targetSentAsBuilt();
    void cookiesSentBack();
    void connectionReused();
    void waitingOverlapsTheRoundTrip();
    void requestSentAhead();
    void statusAndBody_data();
    void statusAndBody();
    void failureWithoutResponse_data();
    void failureWithoutResponse();
    void worksAgainAfterFailures();
    void transferCutShortIsNoAnswer_data();
    void transferCutShortIsNoAnswer();
    void addressRejectedWithoutRequest_data();
    void addressRejectedWithoutRequest();

private:
    // Shared by every test function; created once in initTestCase and cleared of records in init.
    std::unique_ptr<TestHttpsServer> m_server;
};

void HttpClientTest::initTestCase()
{
    m_server = std::make_unique<TestHttpsServer>();
}

void HttpClientTest::init()
{
    m_server->ClearRecords();
}

void HttpClientTest::requestLineAndHeaders()
{
    m_server->SetResponse("/youtube/v3/search?part=snippet&q=abc", Response::Json("{}"));
    HttpClient client(m_server->CaFile());

    const HttpResponse response =
        client.Get(m_server->BaseAddress() + "/youtube/v3/search?part=snippet&q=abc");
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray("{}"));

    const QList<TestHttpsServer::Request> requests = m_server->Requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].requestLine,
             QByteArray("GET /youtube/v3/search?part=snippet&q=abc HTTP/1.1"));

    // Header order is not fixed, so both lists are sorted before comparing; list equality also
    // means the client sends exactly these four headers and no others, with Host carrying the
    // server's port.
    QList<TestHttpsServer::Header> headers = requests[0].headers;
    QList<TestHttpsServer::Header> expected = {
        {"Host", "127.0.0.1:" + QByteArray::number(m_server->Port())},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Encoding", "identity"},
        {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"},
    };
    std::sort(headers.begin(), headers.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(headers, expected);
}

// Each target must reach the server byte for byte: no percent-decoding or re-encoding, no case
// change in escapes, no removal of dot segments and no cutting at the number sign.
void HttpClientTest::targetSentAsBuilt_data()
{
    QTest::addColumn<QByteArray>("target");

    // A key holding "&" and blanks, encoded by the caller as %20, goes out unchanged.
    QTest::newRow("key with & and blanks")
        << QByteArray("/youtube/v3/search?key=AB&C%20D%20&part=snippet&q=x");
    QTest::newRow("plus and encoded plus") << QByteArray("/s?q=a+b%2Bc");
    QTest::newRow("raw braces and encoded braces") << QByteArray("/s?q={x}%7By%7D");
    QTest::newRow("encoded letters stay encoded") << QByteArray("/s?q=%41%62%2e");
    QTest::newRow("lower-case escapes keep their case") << QByteArray("/s?q=%c3%a9%C3%A9");
    QTest::newRow("dot segments kept") << QByteArray("/a/../b/./c?q=1");
    QTest::newRow("encoded slash and question mark") << QByteArray("/s?q=a%2Fb%3Fc?d=e");
    QTest::newRow("empty query values") << QByteArray("/s?a=&b&=c");
    QTest::newRow("key of raw blanks") << QByteArray("/s?key=  &part=snippet");
    QTest::newRow("raw number sign") << QByteArray("/s?key=a#b&q=c");
}

void HttpClientTest::targetSentAsBuilt()
{
    QFETCH(QByteArray, target);
    // The canned answer is keyed by the same raw target, and the last check compares it with what
    // the server actually received.
    m_server->SetResponse(target, Response::Json("[1]"));
    HttpClient client(m_server->CaFile());

    const HttpResponse response = client.Get(m_server->BaseAddress() + QString::fromLatin1(target));
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray("[1]"));
    QCOMPARE(m_server->Requests().size(), 1);
    QCOMPARE(m_server->Requests()[0].target, target);
}

// The cookie arrives on the first response with Path=/youtube, so the first request carries none,
// the second sends back only name=value, and /elsewhere gets nothing.
void HttpClientTest::cookiesSentBack()
{
    Response setCookie = Response::Json("{}");
    setCookie.headers.append(
        TestHttpsServer::Header("Set-Cookie", "session=abc123; Path=/youtube"));
    m_server->SetResponse("/youtube/first", setCookie);
    m_server->SetResponse("/youtube/second", Response::Json("{}"));
    m_server->SetResponse("/elsewhere", Response::Json("{}"));
    HttpClient client(m_server->CaFile());

    QCOMPARE(client.Get(m_server->BaseAddress() + "/youtube/first").status, 200);
    QCOMPARE(client.Get(m_server->BaseAddress() + "/youtube/second").status, 200);
    QCOMPARE(client.Get(m_server->BaseAddress() + "/elsewhere").status, 200);

    const QList<TestHttpsServer::Request> requests = m_server->Requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(!requests[0].HasHeader("Cookie"));
    QCOMPARE(requests[1].HeaderValue("Cookie"), QByteArray("session=abc123"));
    QVERIFY(!requests[2].HasHeader("Cookie")); // the cookie's path does not match
}

void HttpClientTest::connectionReused()
{
    // The handler echoes the target as the body, so each response proves it belongs to its own
    // request.
    m_server->SetHandler(
        [](const TestHttpsServer::Request& request) { return Response::Json(request.target); });
    HttpClient client(m_server->CaFile());

    for (int i = 0; i < 5; ++i) {
        const QByteArray target = "/videos?id=" + QByteArray::number(i);
        const HttpResponse response =
            client.Get(m_server->BaseAddress() + QString::fromLatin1(target));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, target);
    }
    m_server->SetHandler({});

    // Five requests over one connection show that the client keeps the connection alive and reuses
    // it.
    QCOMPARE(m_server->ConnectionCount(), 1);
    const QList<TestHttpsServer::Request> requests = m_server->Requests();
    QCOMPARE(requests.size(), 5);
    for (const TestHttpsServer::Request& request : requests)
        QCOMPARE(request.connection, requests[0].connection);
}

void HttpClientTest::waitingOverlapsTheRoundTrip()
{
    // The server holds /slow for 300 ms before answering.
    Response slow = Response::Json("{}");
    slow.delayMs = 300;
    m_server->SetResponse("/slow", slow);
    HttpClient client(m_server->CaFile());

    // On a new connection and on the kept one: while the client waits, the server has the
    // request, and the response is still to come.
    for (int request = 0; request < 2; ++request) {
        const qsizetype before = m_server->Requests().size();
        int calls = 0;
        bool arrivedWhileWaiting = false;
        QElapsedTimer clock;
        clock.start();
        qint64 waitingAt = -1;
        const HttpResponse response = client.Get(m_server->BaseAddress() + "/slow", [&] {
            ++calls;
            waitingAt = clock.elapsed();
            QElapsedTimer patience;
            patience.start();
            // Polls for at most 5 seconds so a request that never arrives fails the check below
            // instead of hanging.
            while (m_server->Requests().size() == before && patience.elapsed() < 5000)
                QThread::msleep(1);
            arrivedWhileWaiting = m_server->Requests().size() == before + 1;
        });
        QCOMPARE(response.status, 200);
        QCOMPARE(calls, 1);
        QVERIFY(waitingAt < slow.delayMs);
        QVERIFY(clock.elapsed() >= slow.delayMs);
        QVERIFY(arrivedWhileWaiting);
    }
    QCOMPARE(m_server->ConnectionCount(), 1);

    // Without a server it is called once as well; an address that cannot be sent never waits.
    int calls = 0;
    // An unused port gives -1 but still runs the callback once; an address with a line feed is
    // refused before sending, so calls stays at 1.
    QCOMPARE(client.Get(TestHttpsServer::UnusedBaseAddress() + "/r", [&] { ++calls; }).status, -1);
    QCOMPARE(calls, 1);
    QCOMPARE(client.Get(m_server->BaseAddress() + "/r\n", [&] { ++calls; }).status, -1);
    QCOMPARE(calls, 1);
}

void HttpClientTest::requestSentAhead()
{
    Response slow = Response::Json("{}");
    slow.delayMs = 200;
    // Every answer is held 200 ms and echoes its target as the body.
    m_server->SetHandler([slow](const TestHttpsServer::Request& request) {
        Response response = slow;
        response.body = request.target;
        return response;
    });
    HttpClient client(m_server->CaFile());
    const QString first = m_server->BaseAddress() + "/first";

    // Out before the Get that takes its response, and sent once; the Get waits only for what is
    // left of the round trip, and counts it from the sending.
    QVERIFY(client.SendAhead(first));
    QElapsedTimer patience;
    patience.start();
    // Waits until the server has the request and then 150 ms more, so 150 of the 200 ms delay are
    // spent before Get starts.
    while (m_server->Requests().isEmpty() && patience.elapsed() < 5000)
        QThread::msleep(1);
    QCOMPARE(m_server->Requests().size(), 1);
    QThread::msleep(150);
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    // Get of the same address takes the response sent ahead instead of sending again: it returns
    // in under 200 ms, yet elapsedMs, counted from the sending, is at least 200, and the server
    // still holds one request.
    HttpResponse response = client.Get(first, [&] { ++calls; });
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray("/first"));
    QCOMPARE(calls, 1);
    QVERIFY2(clock.elapsed() < slow.delayMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(response.elapsedMs >= slow.delayMs);
    QCOMPARE(m_server->Requests().size(), 1);

    // A second one waits while one is out; a Get of another address drops what was sent ahead.
    client.SendAhead(m_server->BaseAddress() + "/dropped");
    while (m_server->Requests().size() < 2 && patience.elapsed() < 5000)
        QThread::msleep(1);
    // With /dropped still out, a further SendAhead is refused.
    QVERIFY(!client.SendAhead(m_server->BaseAddress() + "/refused"));
    // A Get of a different address sends /taken itself and waits the full delay; the server saw
    // /dropped, but that answer never reaches the caller.
    response = client.Get(m_server->BaseAddress() + "/taken");
    QCOMPARE(response.status, 200);
    QCOMPARE(response.body, QByteArray("/taken"));
    QVERIFY(response.elapsedMs >= slow.delayMs);
    QStringList targets;
    for (const TestHttpsServer::Request& request : m_server->Requests())
        targets.append(QString::fromLatin1(request.target));
    QCOMPARE(targets, QStringList({"/first", "/dropped", "/taken"}));

    // An address that cannot be sent sends nothing ahead; the client's end drops a request out.
    const qsizetype before = m_server->Requests().size();
    // An address with a line feed is refused, and the following Get adds exactly one request, so
    // nothing was sent for the refused one.
    QVERIFY(!client.SendAhead(m_server->BaseAddress() + "/r\n"));
    QCOMPARE(client.Get(m_server->BaseAddress() + "/after").body, QByteArray("/after"));
    QCOMPARE(m_server->Requests().size(), before + 1);
    QVERIFY(client.SendAhead(first));
    // Seen by the server before the client ends, so it is not recorded in the next test.
    patience.restart();
    while (m_server->Requests().size() < before + 2 && patience.elapsed() < 5000)
        QThread::msleep(1);
    QCOMPARE(m_server->Requests().size(), before + 2);
}

// Any 2xx is reported as 200, redirects come back as they are, and a success cut short counts as
// no answer, while a failed status keeps the part of the body that arrived.
void HttpClientTest::statusAndBody_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const QByteArray long1000(1000, 'x');

    QTest::newRow("200") << Response::Json("{\"a\":1}") << 200 << QByteArray("{\"a\":1}");
    // 204 and 201 both come back as 200, and the 201 body is kept.
    QTest::newRow("204 counts as 200") << Response::Status(204) << 200 << QByteArray();
    QTest::newRow("201 counts as 200")
        << Response::Status(201, "made") << 200 << QByteArray("made");
    QTest::newRow("403") << Response::Status(403, "{\"error\":{}}") << 403
                         << QByteArray("{\"error\":{}}");
    QTest::newRow("404") << Response::Status(404) << 404 << QByteArray();
    QTest::newRow("500") << Response::Status(500) << 500 << QByteArray();
    QTest::newRow("503 with own reason") << [] {
        Response response = Response::Status(503);
        response.reason = "Backend Error";
        return response;
    }() << 503 << QByteArray();

    // The Location target has its own answer registered in the test function, so following the
    // redirect would raise the request count.
    Response redirect = Response::Status(302);
    redirect.headers.append(TestHttpsServer::Header("Location", "/elsewhere"));
    QTest::newRow("302 not followed") << redirect << 302 << QByteArray();
    redirect.status = 301;
    QTest::newRow("301 not followed") << redirect << 301 << QByteArray();

    // Part of an answer is no answer; a failed status keeps what came of its body.
    Response cut = Response::Json(long1000);
    // The 1000-byte body is cut at 400, 0 and 999 bytes; even one missing byte turns the 200 into
    // -1 with an empty body.
    cut.cutBodyAt = 400;
    QTest::newRow("200 cut short is no answer") << cut << -1 << QByteArray();
    cut.cutBodyAt = 0;
    QTest::newRow("200 cut before the body") << cut << -1 << QByteArray();
    cut.cutBodyAt = 999;
    QTest::newRow("200 one byte short") << cut << -1 << QByteArray();
    // A 500 cut after 10 bytes keeps status 500 and those 10 bytes.
    cut.status = 500;
    cut.cutBodyAt = 10;
    QTest::newRow("500 cut short stays 500") << cut << 500 << long1000.left(10);

    Response closing = Response::Json("done");
    // A connection closed after a whole response still gives a good answer.
    closing.closeAfterResponse = true;
    QTest::newRow("200 then connection closed") << closing << 200 << QByteArray("done");
    Response delayed = Response::Json("late");
    delayed.delayMs = 50;
    QTest::newRow("200 after a delay") << delayed << 200 << QByteArray("late");
}

void HttpClientTest::statusAndBody()
{
    QFETCH(Response, response);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->SetResponse("/r?x=1", response);
    // Registered so that a followed redirect would show up as a second request, which the last
    // check rules out.
    m_server->SetResponse("/elsewhere", Response::Json("followed"));
    HttpClient client(m_server->CaFile());

    const HttpResponse result = client.Get(m_server->BaseAddress() + "/r?x=1");
    QCOMPARE(result.status, status);
    // A failed status keeps its body too: it holds the API's reason.
    QCOMPARE(result.body, body);
    QCOMPARE(m_server->Requests().size(), 1); // nothing followed, nothing repeated
}

void HttpClientTest::failureWithoutResponse_data()
{
    QTest::addColumn<TestHttpsServer::Certificate>("certificate");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("closeWithoutResponse");

    // Rows: an unused port, a certificate from a CA the client does not trust, a certificate for
    // another host name, and a server that closes before any status line; each must give -1 and
    // never return the canned body.
    QTest::newRow("connection refused") << TestHttpsServer::Certificate::Valid << true << false;
    QTest::newRow("certificate from an untrusted CA")
        << TestHttpsServer::Certificate::UntrustedCa << false << false;
    QTest::newRow("certificate for another host name")
        << TestHttpsServer::Certificate::WrongHostName << false << false;
    QTest::newRow("closed before the status line")
        << TestHttpsServer::Certificate::Valid << false << true;
}

void HttpClientTest::failureWithoutResponse()
{
    QFETCH(TestHttpsServer::Certificate, certificate);
    QFETCH(bool, refused);
    QFETCH(bool, closeWithoutResponse);

    // A server of its own with the chosen certificate, apart from m_server.
    TestHttpsServer server(TestHttpsServer::Options{certificate});
    Response response = Response::Json("{\"secret\":1}");
    response.closeWithoutResponse = closeWithoutResponse;
    server.SetResponse("/r", response);
    HttpClient client(server.CaFile());

    const QString base = refused ? TestHttpsServer::UnusedBaseAddress() : server.BaseAddress();
    const HttpResponse result = client.Get(base + "/r");
    QCOMPARE(result.status, -1);
    QVERIFY(result.body.isEmpty());
    // Outside the refused case, a counted connection shows the client got as far as the server's
    // socket.
    if (!refused)
        QCOMPARE(server.ConnectionCount() > 0, true);
    if (!refused && !closeWithoutResponse)
        QVERIFY(server.Requests().isEmpty()); // TLS failed: no request was sent
}

// A dropped connection, a refused one and a 403 in turn must leave the client able to get the next
// 200 with its body.
void HttpClientTest::worksAgainAfterFailures()
{
    Response drop;
    drop.closeWithoutResponse = true;
    m_server->SetResponse("/ok", Response::Json("ok"));
    m_server->SetResponse("/drop", drop);
    m_server->SetResponse("/forbidden", Response::Status(403));
    HttpClient client(m_server->CaFile());

    QCOMPARE(client.Get(m_server->BaseAddress() + "/ok").status, 200);
    QCOMPARE(client.Get(m_server->BaseAddress() + "/drop").status, -1);
    QCOMPARE(client.Get(TestHttpsServer::UnusedBaseAddress() + "/ok").status, -1);
    QCOMPARE(client.Get(m_server->BaseAddress() + "/forbidden").status, 403);
    const HttpResponse last = client.Get(m_server->BaseAddress() + "/ok");
    QCOMPARE(last.status, 200);
    QCOMPARE(last.body, QByteArray("ok"));
}

void HttpClientTest::transferCutShortIsNoAnswer_data()
{
    QTest::addColumn<bool>("sentAhead");
    QTest::newRow("waited for") << false;
    QTest::newRow("sent ahead") << true;
}

void HttpClientTest::transferCutShortIsNoAnswer()
{
    QFETCH(bool, sentAhead);
    const QByteArray body = R"({"pageInfo":{"totalResults":2},"items":[{"id":"a"},{"id":"b"}]})";
    Response cut = Response::Json(body);
    // The cut falls at the start of the second item, so what arrives stops after the first one; it
    // is refused both when waited for and when sent ahead.
    cut.cutBodyAt = body.indexOf(R"({"id":"b"})");
    m_server->SetResponse("/cut", cut);
    m_server->SetResponse("/ok", Response::Json(body));
    HttpClient client(m_server->CaFile());

    const QString address = m_server->BaseAddress() + "/cut";
    if (sentAhead)
        QVERIFY(client.SendAhead(address));
    const HttpResponse response = client.Get(address);
    QCOMPARE(response.status, -1);
    QVERIFY(response.body.isEmpty());
    // A cut response is not retried, so the server records one request.
    QCOMPARE(m_server->Requests().size(), 1);
    // The next answer comes whole, on a connection of its own.
    const HttpResponse next = client.Get(m_server->BaseAddress() + "/ok");
    QCOMPARE(next.status, 200);
    QCOMPARE(next.body, body);
}

void HttpClientTest::addressRejectedWithoutRequest_data()
{
    QTest::addColumn<QString>("address");

    // Uses m_server's port so every address except the file one points at the live server.
    const QString hostAndPort = QStringLiteral("127.0.0.1:%1").arg(m_server->Port());
    QTest::newRow("line feed") << "https://" + hostAndPort + "/s?q=a\nX-Injected: 1";
    QTest::newRow("carriage return") << "https://" + hostAndPort + "/s?q=a\r";
    QTest::newRow("plain http") << "http://" + hostAndPort + "/s?q=a";
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
}

void HttpClientTest::addressRejectedWithoutRequest()
{
    QFETCH(QString, address);
    m_server->SetResponse("/s?q=a", Response::Json("{}"));
    HttpClient client(m_server->CaFile());

    const HttpResponse response = client.Get(address);
    QCOMPARE(response.status, -1);
    QVERIFY(response.body.isEmpty());
    // No connection at all shows that each address is refused before anything is opened.
    QCOMPARE(m_server->ConnectionCount(), 0);
}

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_HttpClient.moc"
