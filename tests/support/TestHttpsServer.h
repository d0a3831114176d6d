#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// A real HTTPS/1.1 server on 127.0.0.1 for tests and benchmarks.
//
// It listens on a free port and serves on threads of its own (one per connection, keep-alive),
// so a test may block its main thread in a synchronous client call. The certificates come from a
// CA made at test time (once per process, EC keys); hand CaFile() to the client under test.
//
// Answers, in this order: a response set with SetResponse() for the exact request target (path
// and query as sent), else the handler set with SetHandler(), else 404. Every request is recorded
// before it is answered, so once a client call returns, Requests() holds its request.
class TestHttpsServer
{
public:
    using Header = QPair<QByteArray, QByteArray>;

    enum class Certificate
    {
        Valid,         // for 127.0.0.1 and localhost, issued by the CA in CaFile()
        WrongHostName, // issued by the CA in CaFile(), but only for the name "wrong-host.invalid"
        UntrustedCa,   // for 127.0.0.1 and localhost, issued by a CA that CaFile() does not hold
    };

    struct Options
    {
        Certificate certificate = Certificate::Valid;
    };

    struct Request
    {
        QByteArray requestLine; // e.g. "GET /a?b=c HTTP/1.1", without the line break
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        QByteArray version;
        QList<Header> headers; // in the order sent, names and values as sent
        QByteArray body;
        int connection =
            0; // the carrying connection: 0, 1, ... in accept order over the server's life

        // The value of the first header with this name (case-insensitive); empty when absent.
        QByteArray HeaderValue(const QByteArray& name) const;
        bool HasHeader(const QByteArray& name) const;
    };

    struct Response
    {
        int status = 200;
        QByteArray reason;     // empty: the standard reason phrase for the status
        QList<Header> headers; // sent after Content-Length (which is left out if given here)
        QByteArray body;

        int delayMs = 0;          // wait before answering
        qsizetype cutBodyAt = -1; // >= 0: announce the whole body, send this many bytes, close
        bool closeWithoutResponse = false; // close the connection without sending anything
        bool closeAfterResponse = false;   // send "Connection: close" and close after the response

        static Response Json(const QByteArray& body, int status = 200);
        static Response Status(int status, const QByteArray& body = QByteArray());
    };

    // Called on a connection thread of the server, never on the caller's thread; with several
    // connections open it may run on more than one thread at a time. So no QVERIFY/QCOMPARE in
    // it: record what it sees and check that afterwards. An exception from it gives a 500.
    using Handler = std::function<Response(const Request&)>;

    TestHttpsServer();
    explicit TestHttpsServer(Options options);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // "https://127.0.0.1:PORT", no trailing slash.
    QString BaseAddress() const;
    quint16 Port() const;
    // PEM file of the test CA; the same file for every server of the process.
    QString CaFile() const;

    void SetResponse(const QByteArray& target, Response response);
    void SetHandler(Handler handler);

    QList<Request> Requests() const;
    // Connections accepted, also those whose TLS handshake then failed.
    int ConnectionCount() const;
    // Forgets the recorded requests and sets the connection count to 0; open connections stay.
    void ClearRecords();

    // A port on 127.0.0.1 where nothing listens (free at the moment of the call), and its base
    // address: connections there are refused.
    static quint16 UnusedPort();
    static QString UnusedBaseAddress();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
