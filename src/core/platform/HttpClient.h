#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Result of one GET: status 200 when the transfer succeeded with a 2xx status; otherwise the
// response's status code with the body that came with it (the API's error JSON); -1 with no body
// when no status line arrived. A 2xx transfer that ends before the whole body its response
// announced (by Content-Length or chunks) is -1 with no body too. Any other transfer that breaks
// off after a status line began keeps that status and the part of the body that arrived.
struct HttpResponse
{
    int status = -1;
    QByteArray body;
    // From the moment the request began to go out to the end of its response.
    qint64 elapsedMs = 0;
};

// Synchronous HTTP/1.1 client over TLS. One instance serves every request of the program's
// life so that connections are reused and cookies are kept in memory. Never follows redirects.
class HttpClient
{
public:
    // extraCaFile: a PEM file trusted in addition to the system's roots (tests only).
    explicit HttpClient(const QString& extraCaFile = QString());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the address's path and query exactly as given. An address that cannot be sent is
    // refused without sending anything (status -1), and without whileWaiting. whileWaiting, when
    // given, is called once on this thread when the request has gone out, before its response is
    // waited for (at the end when it never went out): work that need not come before the request
    // overlaps its round trip there. It must not throw.
    HttpResponse Get(const QString& address, const std::function<void()>& whileWaiting = {});
    // Sends a GET for the address and returns once the request has gone out, without waiting for
    // its response: the next Get of the same address waits for that response instead of sending
    // again, so what the caller does meanwhile overlaps the round trip. The response is kept until
    // then. A Get of another address, or the client's end, drops it and the connection it was on.
    // False, sending nothing, for an address that cannot be sent or while a request sent ahead
    // waits to be taken.
    bool SendAhead(const QString& address);
    // True while a request for the address sent ahead waits to be taken.
    bool IsSentAhead(const QString& address) const;
    // False when the address cannot go into a request: a control character would break the
    // request line or start a header of its own.
    static bool CanSend(const QString& address);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
