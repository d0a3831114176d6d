#include "core/platform/HttpClient.h"

#include "core/UserError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

namespace {

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef Q_OS_WIN
        // OpenSSL, not Schannel: it verifies as on Linux, against the Windows root store.
        curl_global_sslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
#endif
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw UserError("The HTTP library could not be initialised");
    });
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

struct HttpClient::Impl
{
    // The multi handle keeps the connections between requests, and lets a request be waited for
    // in steps.
    CURLM* multi = nullptr;
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    QByteArray body;
    // The system roots plus the extra CA where they are needed in one file; lives with the handle.
    std::unique_ptr<QTemporaryFile> caBundle;
    // The request on the multi handle: sent ahead, or being waited for.
    bool transferring = false;
    // The address of a request sent ahead and not yet taken by Get.
    QString aheadAddress;
    // How the last transfer ended, as libcurl tells it.
    CURLcode transferResult = CURLE_OK;
    QElapsedTimer sinceSent;

    void TrustExtraCa(const QString& extraCaFile);
    static size_t AppendToBody(char* data, size_t size, size_t count, void* userData);

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        Drop();
        if (handle)
            curl_easy_cleanup(handle);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    void Aim(const QString& address);
    bool Begin();
    void Finish(const std::function<void()>& whileWaiting);
    void TakeResult();
    void Drop();
    bool EndedShort() const;
};

size_t HttpClient::Impl::AppendToBody(char* data, size_t size, size_t count, void* userData)
{
    Impl& impl = *static_cast<Impl*>(userData);
    const size_t length = size * count;
    try {
        if (impl.body.isEmpty()) {
            // One allocation for the whole body when its length is announced.
            curl_off_t announced = -1;
            curl_easy_getinfo(impl.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0 && announced <= (qsizetype(1) << 26))
                impl.body.reserve(static_cast<qsizetype>(announced));
        }
        impl.body.append(data, static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        return 0; // aborts the transfer
    }
    return length;
}

// Points the handle at the address. The path and query go out exactly as built, blanks and "#"
// included: libcurl is given the origin and path for connecting and cookie matching, and the
// request target verbatim.
void HttpClient::Impl::Aim(const QString& address)
{
    const QByteArray url = address.toUtf8();
    const qsizetype schemeEnd = url.indexOf("://");
    const qsizetype pathStart = schemeEnd < 0 ? -1 : url.indexOf('/', schemeEnd + 3);
    QByteArray target;
    QByteArray connectUrl = url;
    if (pathStart >= 0) {
        target = url.mid(pathStart);
        const qsizetype queryStart = target.indexOf('?');
        connectUrl = url.left(pathStart) + (queryStart < 0 ? target : target.left(queryStart));
    }
    // libcurl copies both strings.
    curl_easy_setopt(handle, CURLOPT_URL, connectUrl.constData());
    curl_easy_setopt(handle, CURLOPT_REQUEST_TARGET,
                     target.isEmpty() ? nullptr : target.constData());
    body = QByteArray();
}

// Starts the transfer and returns once the request has gone out, its connection made first
// when there was none (or once the transfer ended without that). False when the multi handle
// would not take it.
bool HttpClient::Impl::Begin()
{
    sinceSent.start();
    // Until the transfer says how it ended, it has not.
    transferResult = CURLE_RECV_ERROR;
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return false;
    transferring = true;
    int running = 0;
    CURLMcode result = curl_multi_perform(multi, &running);
    long sent = 0;
    while (result == CURLM_OK && running > 0 &&
           curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent == 0) {
        result = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        if (result == CURLM_OK)
            result = curl_multi_perform(multi, &running);
    }
    return true;
}

void HttpClient::Impl::Finish(const std::function<void()>& whileWaiting)
{
    int running = 0;
    bool waited = !whileWaiting;
    CURLMcode result = curl_multi_perform(multi, &running);
    while (result == CURLM_OK && running > 0) {
        // Once the request has gone out (its connection made first when there was none).
        long sent = 0;
        if (!waited && curl_easy_getinfo(handle, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK &&
            sent > 0) {
            waited = true;
            whileWaiting();
        } else {
            result = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            if (result != CURLM_OK)
                break;
        }
        result = curl_multi_perform(multi, &running);
    }
    TakeResult();
    Drop();
    if (!waited)
        whileWaiting();
}

void HttpClient::Impl::TakeResult()
{
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            transferResult = message->data.result;
    }
}

// The transfer ended before the whole body its response announced had arrived.
bool HttpClient::Impl::EndedShort() const
{
    if (transferResult == CURLE_OK)
        return false;
    if (transferResult == CURLE_PARTIAL_FILE)
        return true;
    curl_off_t announced = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    return announced >= 0 && body.size() < announced;
}

void HttpClient::Impl::Drop()
{
    if (transferring)
        curl_multi_remove_handle(multi, handle);
    transferring = false;
    aheadAddress.clear();
}

void HttpClient::Impl::TrustExtraCa(const QString& extraCaFile)
{
    // A CA file replaces libcurl's default bundle, but not its default CA directory: where the
    // system has one, its roots stay trusted through it (looked up by hash, only as needed).
    char* defaultDirectory = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAPATH, &defaultDirectory);
    if (defaultDirectory && *defaultDirectory &&
        QFileInfo(QString::fromLocal8Bit(defaultDirectory)).isDir()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, QFile::encodeName(extraCaFile).constData());
        return;
    }

    // Otherwise hand libcurl the system bundle and the extra CA together, in a file: libcurl
    // compares the CA setting on every connection reuse, and comparing a whole bundle in memory
    // (a blob) costs more than the rest of a request.
    char* defaultBundle = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &defaultBundle);
    QByteArray bundle;
    if (defaultBundle)
        bundle = ReadFileBytes(QString::fromLocal8Bit(defaultBundle));
    if (!bundle.isEmpty() && !bundle.endsWith('\n'))
        bundle.append('\n');
    bundle.append(ReadFileBytes(extraCaFile));
    caBundle = std::make_unique<QTemporaryFile>();
    if (!caBundle->open() || caBundle->write(bundle) != bundle.size() || !caBundle->flush())
        throw UserError("The CA bundle could not be written");
    curl_easy_setopt(handle, CURLOPT_CAINFO, QFile::encodeName(caBundle->fileName()).constData());
}

HttpClient::HttpClient(const QString& extraCaFile) : m_impl(std::make_unique<Impl>())
{
    InitialiseCurlOnce();
    m_impl->multi = curl_multi_init();
    CURL* handle = curl_easy_init();
    if (!handle || !m_impl->multi) {
        if (handle)
            curl_easy_cleanup(handle);
        throw UserError("The HTTP client could not be created");
    }
    m_impl->handle = handle;

    // The exact header set the API sees: Host comes from libcurl, the rest replace its defaults.
    // No Expect/Transfer-Encoding can appear on a GET.
    for (const char* header :
         {"Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
          "Accept-Encoding: identity"}) {
        curl_slist* extended = curl_slist_append(m_impl->headers, header);
        if (!extended)
            throw std::bad_alloc();
        m_impl->headers = extended;
    }

    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https"); // every request goes over TLS
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_impl->headers);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, ""); // in-memory cookie engine
    // Requests go straight to the server; environment proxy settings are not honoured.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");

    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef Q_OS_WIN
    // The system's trusted roots are the Windows root store; there is no CA bundle file.
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    if (!extraCaFile.isEmpty())
        m_impl->TrustExtraCa(extraCaFile);

    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that receives nothing for a minute is given up.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);

    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Impl::AppendToBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, m_impl.get());
}

HttpClient::~HttpClient() = default;

bool HttpClient::CanSend(const QString& address)
{
    return std::none_of(address.begin(), address.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

HttpResponse HttpClient::Get(const QString& address, const std::function<void()>& whileWaiting)
{
    if (!CanSend(address))
        return {};
    Impl& impl = *m_impl;
    const bool sentAhead = impl.transferring && impl.aheadAddress == address;
    if (!sentAhead) {
        impl.Drop();
        impl.Aim(address);
        if (!impl.Begin()) {
            impl.transferResult = curl_easy_perform(impl.handle);
            if (whileWaiting)
                whileWaiting();
        }
    }
    if (impl.transferring)
        impl.Finish(whileWaiting);

    // The outcome is told by the response code alone: 0 means no status line arrived.
    long code = 0;
    curl_easy_getinfo(impl.handle, CURLINFO_RESPONSE_CODE, &code);

    HttpResponse response;
    response.elapsedMs = impl.sinceSent.elapsed();
    const bool endedShort = impl.EndedShort();
    response.body = std::exchange(impl.body, QByteArray());
    if (code == 0) {
        response.status = -1; // no status line arrived
        response.body.clear();
    } else if (code >= 200 && code <= 299) {
        // Part of an answer is no answer: read as whole, it would lose what was cut off.
        response.status = endedShort ? -1 : 200;
        if (endedShort)
            response.body.clear();
    } else {
        response.status = static_cast<int>(code);
    }
    return response;
}

bool HttpClient::SendAhead(const QString& address)
{
    Impl& impl = *m_impl;
    if (!CanSend(address) || impl.transferring)
        return false;
    impl.Aim(address);
    if (!impl.Begin())
        return false;
    impl.aheadAddress = address;
    return true;
}

bool HttpClient::IsSentAhead(const QString& address) const
{
    return m_impl->transferring && m_impl->aheadAddress == address;
}
