/*
 * Runs a TLS server on the loopback address. An accept thread hands each connection to a thread of
 * its own, which reads HTTP/1.1 requests off a keep-alive connection, records each one and writes
 * the answer back. Keys and certificates come from a process-wide store: it makes a test CA once,
 * writes it to a temporary PEM file, and issues and caches one server certificate per Certificate
 * kind on first use. All state the threads share sits in Impl behind one mutex: set responses,
 * handler, recorded requests, counters, open sockets and the stop flag. The destructor sets the
 * stop flag, wakes every blocked accept, read and delay, then joins the accept thread before the
 * connection threads.
 */
#include "TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

// Before OpenSSL: its headers undo the names Windows' own headers define (X509_NAME).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// ---- Sockets: the few calls that differ between Winsock and POSIX ----

#ifdef _WIN32
using Socket = SOCKET;
const Socket NoSocket = INVALID_SOCKET;
using AddressLength = int;

Socket MakeSocket()
{
    return socket(AF_INET, SOCK_STREAM, 0);
}

Socket AcceptConnection(Socket listening)
{
    return accept(listening, nullptr, nullptr);
}

bool AcceptMayGoOn()
{
    // A connection reset before it was taken, or an interrupted call, is passing and accepting
    // goes on; any other error ends the accept loop.
    return WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAEINTR;
}

void CloseSocket(Socket socket)
{
    closesocket(socket);
}

void ShutdownSocket(Socket socket)
{
    shutdown(socket, SD_BOTH);
}
#else
using Socket = int;
const Socket NoSocket = -1;
using AddressLength = socklen_t;

Socket MakeSocket()
{
    // SOCK_CLOEXEC keeps the sockets out of programs a test starts, so a child cannot hold a
    // connection open after the server closes it.
    return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

Socket AcceptConnection(Socket listening)
{
    return accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

bool AcceptMayGoOn()
{
    // EINTR from a signal and ECONNABORTED from a client that gave up before accept took it are
    // passing; other errors end the loop.
    return errno == EINTR || errno == ECONNABORTED;
}

void CloseSocket(Socket socket)
{
    close(socket);
}

void ShutdownSocket(Socket socket)
{
    shutdown(socket, SHUT_RDWR);
}
#endif

// ---- Certificates: made once per process ----

struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter
{
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

// Prints OpenSSL's queued errors before throwing, so the library's reason reaches the test log;
// callers never get a null back from the helpers below.
[[noreturn]] void Fail(const char* what)
{
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("TestHttpsServer: ") + what);
}

KeyPtr MakeKey()
{
    // One fresh P-256 EC key per call: once per CA and once per server certificate.
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        Fail("cannot make a key");
    return key;
}

void AddExtension(X509* cert, X509V3_CTX* context, int nid, const char* value)
{
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    if (!extension || !X509_add_ext(cert, extension, -1))
        Fail("cannot add a certificate extension");
    X509_EXTENSION_free(extension);
}

// issuer == nullptr: a self-signed CA certificate. Otherwise a server certificate for
// subjectAltName.
CertPtr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                        const char* subjectAltName)
{
    // The serial mixes the time with a per-process counter: at time 1234567 the first certificate
    // gets 34567 * 1000 + 1 = 34567001 and the next 34567002.
    static std::atomic<long> serial{1};
    CertPtr cert(X509_new());
    X509* x = cert.get();
    // 2 is the zero-based code for X.509 version 3, which the extensions below need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x),
                     static_cast<long>(time(nullptr) % 100000) * 1000 + serial++);
    // Valid from an hour before now, so a client clock slightly behind still accepts it, until 30
    // days on.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24 * 30);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Korvelo Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed CA names itself as issuer; a server certificate takes the CA's subject.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context points at the issuer (the certificate itself for a CA), which is where
    // keyid:always takes the authority key identifier from.
    X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
    AddExtension(x, &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        AddExtension(x, &context, NID_authority_key_identifier, "keyid:always");
        // Marks a leaf that may not sign other certificates, may sign only for TLS servers, and
        // lists the hosts it is for.
        AddExtension(x, &context, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, &context, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, &context, NID_ext_key_usage, "serverAuth");
        AddExtension(x, &context, NID_subject_alt_name, subjectAltName);
    } else {
        AddExtension(x, &context, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // A CA signs itself with its own key; a server certificate is signed with the issuer's key.
    if (!X509_sign(x, issuer ? issuerKey : key, EVP_sha256()))
        Fail("cannot sign a certificate");
    return cert;
}

struct Credentials
{
    CertPtr certificate;
    KeyPtr key;
};

class CertificateStore
{
public:
    // Made on first use, which C++ makes thread-safe; it lives until the process ends, and its
    // temporary folder with the CA file goes with it.
    static CertificateStore& Instance()
    {
        static CertificateStore store;
        return store;
    }

    QString CaFile() const { return m_caFile; }

    // Builds the credentials for a kind once and caches them, so later calls from any server or
    // thread get the same ones. The returned reference stays valid because std::map never moves
    // its elements on insert.
    const Credentials& For(TestHttpsServer::Certificate kind)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_credentials.find(kind);
        if (found != m_credentials.end())
            return found->second;
        // The Valid and UntrustedCa certificates cover both names a client may use for the
        // loopback server.
        const char* localNames = "IP:127.0.0.1,DNS:localhost";
        Credentials credentials;
        credentials.key = MakeKey();
        switch (kind) {
        case TestHttpsServer::Certificate::Valid:
            credentials.certificate =
                MakeCertificate(credentials.key.get(), "127.0.0.1", m_caCertificate.get(),
                                m_caKey.get(), localNames);
            break;
        case TestHttpsServer::Certificate::WrongHostName:
            credentials.certificate =
                MakeCertificate(credentials.key.get(), "wrong-host.invalid", m_caCertificate.get(),
                                m_caKey.get(), "DNS:wrong-host.invalid");
            break;
        case TestHttpsServer::Certificate::UntrustedCa: {
            // The second CA is made only when a test first asks for it and is never written to a
            // file, so CaFile() cannot vouch for it.
            if (!m_untrustedCaKey) {
                m_untrustedCaKey = MakeKey();
                m_untrustedCaCertificate = MakeCertificate(
                    m_untrustedCaKey.get(), "Korvelo Untrusted Test CA", nullptr, nullptr, nullptr);
            }
            credentials.certificate =
                MakeCertificate(credentials.key.get(), "127.0.0.1", m_untrustedCaCertificate.get(),
                                m_untrustedCaKey.get(), localNames);
            break;
        }
        }
        return m_credentials.emplace(kind, std::move(credentials)).first->second;
    }

private:
    CertificateStore()
    {
        // Fail throws here, so the store is never constructed and no server can start.
        if (!m_directory.isValid())
            Fail("cannot make a temporary folder");
        m_caKey = MakeKey();
        m_caCertificate =
            MakeCertificate(m_caKey.get(), "Korvelo Test CA", nullptr, nullptr, nullptr);
        m_caFile = m_directory.filePath(QStringLiteral("test-ca.pem"));
        FILE* file = fopen(QFile::encodeName(m_caFile).constData(), "wb");
        if (!file || !PEM_write_X509(file, m_caCertificate.get()))
            Fail("cannot write the CA file");
        fclose(file);
    }

    std::mutex m_mutex;
    QTemporaryDir m_directory;
    QString m_caFile;
    KeyPtr m_caKey;
    CertPtr m_caCertificate;
    KeyPtr m_untrustedCaKey;
    CertPtr m_untrustedCaCertificate;
    std::map<TestHttpsServer::Certificate, Credentials> m_credentials;
};

// ---- HTTP helpers ----

QByteArray ReasonPhrase(int status)
{
    // Unknown codes get the word Status as their phrase: 418 gives the status line "HTTP/1.1 418
    // Status".
    static const QHash<int, QByteArray> phrases = {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
    };
    return phrases.value(status, "Status");
}

// Takes the head up to its last line break, without the blank line; lines may end in CRLF or a
// bare LF. Returns false on a request line with fewer than three parts or on a header line with no
// name before its colon; Serve answers both with 400.
bool ParseHead(const QByteArray& head, TestHttpsServer::Request& request)
{
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return false;
    auto trimEnd = [](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    request.requestLine = trimEnd(lines.first());
    // Method and version are the first and last words; the target is what stands between them,
    // blanks included, so a client that sends raw blanks is recorded as it sent them.
    const qsizetype firstBlank = request.requestLine.indexOf(' ');
    const qsizetype lastBlank = request.requestLine.lastIndexOf(' ');
    // For "GET /a b HTTP/1.1" the blanks are at 3 and 8, so the target is "/a b". A single blank,
    // or two side by side with nothing between them, is rejected.
    if (firstBlank <= 0 || lastBlank <= firstBlank + 1)
        return false;
    request.method = request.requestLine.left(firstBlank);
    request.target = request.requestLine.mid(firstBlank + 1, lastBlank - firstBlank - 1);
    request.version = request.requestLine.mid(lastBlank + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = trimEnd(lines[i]);
        // The head passed in ends with a line break, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        // Names keep their case, and a repeated header gets one entry each time; values lose their
        // surrounding blanks.
        request.headers.append(
            TestHttpsServer::Header(line.left(colon), line.mid(colon + 1).trimmed()));
    }
    return true;
}

// Also starts Winsock on Windows, once per process.
void IgnoreBrokenPipes()
{
    static std::once_flag once;
#ifdef _WIN32
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("TestHttpsServer: cannot start Winsock");
    });
#else
    // Without this, a write to a connection the client already closed would raise SIGPIPE and end
    // the test process; with it the write fails and Serve closes the connection.
    std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
#endif
}

} // namespace

// ---- Request / Response ----

QByteArray TestHttpsServer::Request::HeaderValue(const QByteArray& name) const
{
    for (const Header& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

// Tells a header sent with an empty value from one not sent at all, which HeaderValue cannot.
bool TestHttpsServer::Request::HasHeader(const QByteArray& name) const
{
    for (const Header& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TestHttpsServer::Response TestHttpsServer::Response::Json(const QByteArray& body, int status)
{
    Response response;
    response.status = status;
    response.headers.append(Header("Content-Type", "application/json; charset=UTF-8"));
    response.body = body;
    return response;
}

// No headers at all, so Serve adds only Content-Length.
TestHttpsServer::Response TestHttpsServer::Response::Status(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.body = body;
    return response;
}

// ---- Server ----

struct TestHttpsServer::Impl
{
    SSL_CTX* context = nullptr;
    Socket listenSocket = NoSocket;
    quint16 port = 0;
    std::thread acceptThread;
    // Read without the mutex in the loops, but set under it in the destructor, so AcceptLoop's
    // locked check cannot miss it.
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    QHash<QByteArray, Response> responses;
    Handler handler;
    QList<Request> requests;
    // connectionCount is reset by ClearRecords; connectionsEver never is, so connection indices
    // stay unique over the server's life.
    int connectionCount = 0;
    int connectionsEver = 0;
    // Grows under the mutex from the accept thread; joined only in the destructor, after the
    // accept thread is gone.
    std::vector<std::thread> connectionThreads;
    // The sockets of connections still being served, so the destructor can shut each down and end
    // its blocked read.
    std::set<Socket> openSockets;

    void AcceptLoop();
    void Serve(Socket socket, int connectionIndex);
    Response Answer(const Request& request);
    bool SleepUnlessStopping(int ms);
};

TestHttpsServer::TestHttpsServer() : TestHttpsServer(Options()) {}

TestHttpsServer::TestHttpsServer(Options options) : m_impl(std::make_unique<Impl>())
{
    IgnoreBrokenPipes();
    const Credentials& credentials = CertificateStore::Instance().For(options.certificate);

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        Fail("cannot make a TLS context");
    m_impl->context = context;
    // Clients that offer only TLS 1.0 or 1.1 fail the handshake.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(context, credentials.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, credentials.key.get()) != 1)
        Fail("cannot load the server certificate");

    const Socket listenSocket = MakeSocket();
    if (listenSocket == NoSocket)
        Fail("cannot make a socket");
    m_impl->listenSocket = listenSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back which one.
    address.sin_port = 0;
    AddressLength length = sizeof(address);
    if (bind(listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listenSocket, 64) != 0 ||
        getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("cannot listen on 127.0.0.1");
    m_impl->port = ntohs(address.sin_port);
    // The thread gets the raw Impl pointer; the destructor joins it before m_impl is freed.
    m_impl->acceptThread = std::thread([impl = m_impl.get()] { impl->AcceptLoop(); });
}

TestHttpsServer::~TestHttpsServer()
{
    Impl& impl = *m_impl;
    {
        std::lock_guard lock(impl.mutex);
        // Set under the lock, so AcceptLoop has either registered its socket already, and it is
        // shut down below, or sees the flag and closes the socket itself.
        impl.stopping = true;
        // Wakes every thread blocked in accept() or a read. Winsock wakes a blocked accept() only
        // when its socket is closed.
#ifdef _WIN32
        CloseSocket(impl.listenSocket);
        impl.listenSocket = NoSocket;
#else
        ShutdownSocket(impl.listenSocket);
#endif
        for (Socket socket : impl.openSockets)
            ShutdownSocket(socket);
    }
    // Also wakes connection threads waiting out a delayMs before answering.
    impl.stopSignal.notify_all();
    if (impl.acceptThread.joinable())
        impl.acceptThread.join();
    // No new connection threads can start now.
    for (std::thread& thread : impl.connectionThreads)
        thread.join();
    // On POSIX the listening socket was only shut down above; it is closed here, once no thread
    // uses it.
    if (impl.listenSocket != NoSocket)
        CloseSocket(impl.listenSocket);
    // Freed last, because the connection threads made their SSL objects from this context.
    SSL_CTX_free(impl.context);
}

void TestHttpsServer::Impl::AcceptLoop()
{
    for (;;) {
        const Socket socket = AcceptConnection(listenSocket);
        if (socket == NoSocket) {
            if (stopping)
                return;
            if (AcceptMayGoOn())
                continue;
            return;
        }
        std::lock_guard lock(mutex);
        if (stopping) {
            CloseSocket(socket);
            return;
        }
        // TCP_NODELAY sends each response at once instead of holding small writes back to merge
        // them.
        const int one = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                   sizeof(one));
        openSockets.insert(socket);
        ++connectionCount;
        // This index becomes Request::connection: the first connection gets 0, the next 1, and
        // ClearRecords does not restart it.
        const int index = connectionsEver++;
        connectionThreads.emplace_back([this, socket, index] { Serve(socket, index); });
    }
}

bool TestHttpsServer::Impl::SleepUnlessStopping(int ms)
{
    std::unique_lock lock(mutex);
    // True when the whole delay passed; false as soon as the destructor sets stopping, and then
    // the connection closes without answering.
    return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return stopping.load(); });
}

TestHttpsServer::Response TestHttpsServer::Impl::Answer(const Request& request)
{
    // The handler is copied under the lock and called outside it, so several connections can run
    // it at once, and a SetHandler meanwhile affects only later requests.
    Handler currentHandler;
    {
        std::lock_guard lock(mutex);
        // Recorded first, so requests answered by a set response or by 404 are recorded too.
        requests.append(request);
        // The match is on the exact target: "/a?b=c" and "/a?c=d&b=c" are different keys.
        auto found = responses.constFind(request.target);
        if (found != responses.constEnd())
            return found.value();
        currentHandler = handler;
    }
    if (currentHandler) {
        try {
            return currentHandler(request);
        } catch (const std::exception& error) {
            return Response::Status(500, QByteArray("handler failed: ") + error.what());
        }
    }
    return Response::Status(404, "no response set for this target");
}

void TestHttpsServer::Impl::Serve(Socket socket, int connectionIndex)
{
    // SSL_accept performs the handshake. A failed one leaves open false, so the loop is skipped
    // and the socket closed, yet the connection was already counted.
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, static_cast<int>(socket)); // OpenSSL's own type for a Winsock socket too
    bool open = ssl && SSL_accept(ssl) == 1;
    // closeNotify is dropped when the peer ends the connection while a head is being read, so no
    // close_notify is sent to it then.
    bool closeNotify = open;

    QByteArray input;
    char chunk[16384];
    auto readMore = [&]() -> bool {
        const int count = SSL_read(ssl, chunk, sizeof(chunk));
        if (count <= 0)
            return false;
        input.append(chunk, count);
        return true;
    };
    auto writeAll = [&](const QByteArray& bytes) -> bool {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const int count =
                SSL_write(ssl, bytes.constData() + written,
                          static_cast<int>(std::min<qsizetype>(bytes.size() - written, 1 << 20)));
            if (count <= 0)
                return false;
            written += count;
        }
        return true;
    };

    while (open && !stopping) {
        qsizetype headEnd;
        // Reads until the blank line that ends the head; bytes left over from the previous request
        // on this keep-alive connection are already in input.
        while ((headEnd = input.indexOf("\r\n\r\n")) < 0) {
            if (!readMore()) {
                open = false;
                closeNotify = false;
                break;
            }
        }
        if (!open)
            break;

        Request request;
        request.connection = connectionIndex;
        // left(headEnd + 2) keeps the last header's CRLF, and remove(0, headEnd + 4) also drops
        // the blank line, leaving any body bytes in input.
        if (!ParseHead(input.left(headEnd + 2), request)) {
            writeAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        }
        input.remove(0, headEnd + 4);
        // A missing or unreadable Content-Length reads as 0: no body, and anything after the head
        // is taken as the next request.
        const qsizetype bodyLength = request.HeaderValue("Content-Length").toLongLong();
        while (input.size() < bodyLength) {
            if (!readMore()) {
                open = false;
                break;
            }
        }
        if (!open)
            break;
        request.body = input.left(bodyLength);
        input.remove(0, bodyLength);

        const bool clientCloses =
            request.HeaderValue("Connection").compare("close", Qt::CaseInsensitive) == 0 ||
            request.version == "HTTP/1.0";
        const Response response = Answer(request);
        if (response.delayMs > 0 && !SleepUnlessStopping(response.delayMs))
            break;
        if (response.closeWithoutResponse)
            break;

        // With a 100-byte body and cutBodyAt 10, the head announces 100 bytes, 10 are sent and the
        // connection closes; a cutBodyAt of 100 or more sends the whole body.
        const bool cut = response.cutBodyAt >= 0 && response.cutBodyAt < response.body.size();
        const bool closeAfter = response.closeAfterResponse || clientCloses || cut;
        QByteArray out;
        out.reserve(256 + response.body.size());
        out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
               (response.reason.isEmpty() ? ReasonPhrase(response.status) : response.reason) +
               "\r\n";
        bool lengthGiven = false;
        // A Content-Length set in the response is sent as given, whatever the body's size.
        for (const Header& header : response.headers)
            lengthGiven =
                lengthGiven || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        if (!lengthGiven)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const Header& header : response.headers)
            out += header.first + ": " + header.second + "\r\n";
        if (closeAfter)
            out += "Connection: close\r\n";
        out += "\r\n";
        out += cut ? response.body.left(response.cutBodyAt) : response.body;
        // The loop ends on a failed write, or after the response when the response, the client or
        // a cut body asked for a close; otherwise it waits for the next request.
        if (!writeAll(out) || closeAfter)
            break;
    }

    if (ssl) {
        if (closeNotify)
            SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    // Removed under the lock before closing, so the destructor never shuts down a socket number
    // the system may already have handed out again.
    std::lock_guard lock(mutex);
    openSockets.erase(socket);
    CloseSocket(socket);
}

QString TestHttpsServer::BaseAddress() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_impl->port);
}

quint16 TestHttpsServer::Port() const
{
    return m_impl->port;
}

QString TestHttpsServer::CaFile() const
{
    // Every server, whatever its Certificate kind, returns the one store's CA file.
    return CertificateStore::Instance().CaFile();
}

void TestHttpsServer::SetResponse(const QByteArray& target, Response response)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces an earlier response for the same target; open connections use it from their next
    // request.
    m_impl->responses.insert(target, std::move(response));
}

void TestHttpsServer::SetHandler(Handler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

QList<TestHttpsServer::Request> TestHttpsServer::Requests() const
{
    std::lock_guard lock(m_impl->mutex);
    // Returned as a copy, so the caller may read it while connections keep appending.
    return m_impl->requests;
}

int TestHttpsServer::ConnectionCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->connectionCount;
}

void TestHttpsServer::ClearRecords()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
    m_impl->connectionCount = 0;
}

quint16 TestHttpsServer::UnusedPort()
{
    // A socket bound to the port but never listening holds it for the process's life: nobody else
    // can take it, and connections to it are refused.
    static std::mutex mutex;
    // Gains one socket per call and is never emptied, so each call holds one more port until the
    // process exits.
    static std::vector<Socket> heldSockets;
    IgnoreBrokenPipes();
    const Socket probe = MakeSocket();
    if (probe == NoSocket)
        Fail("cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    AddressLength length = sizeof(address);
    // Binding to port 0 without listen lets the system pick the port and keeps it taken.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        CloseSocket(probe);
        Fail("cannot find a free port");
    }
    std::lock_guard lock(mutex);
    heldSockets.push_back(probe);
    return ntohs(address.sin_port);
}

QString TestHttpsServer::UnusedBaseAddress()
{
    return QStringLiteral("https://127.0.0.1:%1").arg(UnusedPort());
}
