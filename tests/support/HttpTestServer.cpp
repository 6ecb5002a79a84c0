/*
 * Runs an httplib server on a free loopback port in its own thread and answers from a table of
 * handlers by path. Start binds and then listens; each request that reaches Dispatch is recorded
 * first, then given to the handler registered for its path, or answered 404. The canned answers
 * (replies, redirects, delays, silence, trickled bodies) are closures stored through Handle. One
 * mutex guards the record, the table and the stop flag, and the condition variable lets Stop wake
 * handlers that are still waiting. The free functions build MIRTA-framed bodies and supply a port
 * that refuses connections.
 */
#include "support/HttpTestServer.h"
#include <Platform/Compression/LZMAUtil.h>
#include <Platform/IO/MemStream.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>

namespace qortest {

// An absent header and one sent with an empty value both give an empty string.
std::string SeenRequest::Header(const std::string& name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// The certificate stays null only for ePlain, and that null selects the plain server below;
// askClientCert therefore has no effect without TLS.
HttpTestServer::HttpTestServer(ServerTls tls, bool askClientCert) : m_Tls(tls)
{
    const TestPki& pki = TestPki::Get();
    const TestCert* cert = nullptr;
    switch (tls) {
    case ServerTls::ePlain:
        break;
    case ServerTls::eTrusted:
        cert = &pki.server;
        break;
    case ServerTls::eForeign:
        cert = &pki.foreign;
        break;
    case ServerTls::eMisnamed:
        cert = &pki.misnamed;
        break;
    case ServerTls::eWiki:
        cert = &pki.wiki;
        break;
    }
    if (!cert) {
        m_pServer.reset(new httplib::Server);
    } else {
        X509_STORE* clientCas = nullptr;
        if (askClientCert) {
            // The server's context takes this store over.
            clientCas = X509_STORE_new();
            // The store takes its own reference to the CA certificate, so the one in TestPki stays
            // valid when the server frees the store.
            X509_STORE_add_cert(clientCas, pki.ca.cert);
        }
        m_pServer.reset(new httplib::SSLServer(cert->cert, cert->key, clientCas));
    }
    // Engines keep their connection between requests; benchmarks send a thousand on one.
    m_pServer->set_keep_alive_max_count(100000);
    m_pServer->set_keep_alive_timeout(1);
    // Header and body go out as written, not after the client's delayed acknowledgement.
    m_pServer->set_tcp_nodelay(true);
    // One catch-all serves the four methods, so paths are matched in m_Routes and can be added or
    // replaced while the server runs. A method not registered here, such as PATCH, never reaches
    // Dispatch and is not recorded.
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    m_pServer->Get(".*", dispatch);
    m_pServer->Post(".*", dispatch);
    m_pServer->Put(".*", dispatch);
    m_pServer->Delete(".*", dispatch);
}

HttpTestServer::~HttpTestServer()
{
    Stop();
}

bool HttpTestServer::Start()
{
    if (!m_pServer->is_valid())
        return false;
    // Binding happens before the thread starts, so the port is known to Url as soon as Start
    // returns true.
    m_nPort = m_pServer->bind_to_any_port("127.0.0.1");
    if (m_nPort <= 0)
        return false;
    m_Thread = std::thread([this] { m_pServer->listen_after_bind(); });
    // A stop that came before the listening loop runs would be lost, and the loop never end.
    for (int i = 0; i < 5000 && !m_pServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return m_pServer->is_running();
}

// The flag is raised before the join because handlers may be blocked on it in the server's worker
// threads, and the listening loop waits for those to finish: a Silent request would otherwise hang
// the join. A second call, such as the destructor's, finds no joinable thread and does nothing
// more. The flag stays set afterwards.
void HttpTestServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStopping = true;
    }
    m_StopCv.notify_all();
    if (m_Thread.joinable()) {
        m_pServer->stop();
        m_Thread.join();
    }
}

std::string HttpTestServer::Url(const std::string& path) const
{
    return std::string(m_Tls == ServerTls::ePlain ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_nPort) + path;
}

// A sleep that Stop can cut short: true once stopping, false when the full time has passed. The
// wait releases the mutex, so other requests are still recorded meanwhile.
bool HttpTestServer::WaitStopping(int ms) const
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_StopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStopping; });
}

// Runs on the server's worker threads, possibly several at once. The request is recorded before
// its handler runs, so one still held back by Delayed or Silent already counts.
void HttpTestServer::Dispatch(const httplib::Request& req, httplib::Response& res)
{
    SeenRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    seen.target = req.target;
    seen.body = req.body;
    seen.headers = req.headers;
    // Of several form parts with the same name, the last one is kept.
    for (const auto& part : req.files)
        seen.parts[part.first] = part.second.content;
    if (req.ssl) {
        // This call returns a reference of our own, hence the X509_free below.
        if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
            char name[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name, sizeof name);
            seen.clientCertName = name;
            X509_free(peer);
        }
    }
    // The handler is copied under the lock and called outside it. Delayed, Silent and Trickle lock
    // the same non-recursive mutex, so calling them with it held would deadlock; the copy also
    // survives a Handle call that replaces the route meanwhile.
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Seen.push_back(seen);
        // The path excludes the query, so a route for "/a" also serves "/a?x=1"; the full form is
        // kept in target.
        auto it = m_Routes.find(req.path);
        if (it != m_Routes.end())
            handler = it->second;
    }
    if (handler) {
        handler(req, res);
    } else {
        res.status = 404;
        res.set_content("", "text/plain");
    }
}

void HttpTestServer::Handle(const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Routes[path] = std::move(handler);
}

void HttpTestServer::Reply(const std::string& path, int status, const std::string& body,
                           const httplib::Headers& extra, const std::string& contentType)
{
    // Captured by value, since the handler outlives the arguments of this call.
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        for (const auto& h : extra)
            res.set_header(h.first.c_str(), h.second);
        res.set_content(body, contentType.c_str());
    });
}

void HttpTestServer::Redirect(const std::string& path, int status, const std::string& location)
{
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", location);
    });
}

void HttpTestServer::HeaderOnly(const std::string& path, int status, const httplib::Headers& extra)
{
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        for (const auto& h : extra)
            res.set_header(h.first.c_str(), h.second);
    });
}

void HttpTestServer::Delayed(const std::string& path, int ms, const std::string& body)
{
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        // The result is ignored: when the server stops, the answer just goes out early.
        WaitStopping(ms);
        res.status = 200;
        res.set_content(body, "text/plain");
    });
}

void HttpTestServer::Silent(const std::string& path)
{
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_StopCv.wait(lock, [this] { return m_bStopping; });
        // Whatever goes out now is after the client gave up.
        res.status = 503;
    });
}

// With count 3 and a gap of 100 ms, the first piece goes at once, the next two after 100 ms each,
// and the fourth call ends the body without waiting. A stop during a gap ends the body properly,
// only shorter; a count of 0 gives an empty one.
void HttpTestServer::Trickle(const std::string& path, int count, int gapMs, const std::string& piece)
{
    Handle(path, [=](const httplib::Request&, httplib::Response& res) {
        res.status = 200;
        // Made afresh for each request and shared, because the provider is called repeatedly after
        // this handler has returned.
        auto sent = std::make_shared<int>(0);
        res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
            if (*sent >= count || (*sent > 0 && WaitStopping(gapMs))) {
                sink.done();
                return true;
            }
            ++*sent;
            return sink.write(piece.data(), piece.size());
        });
    });
}

// The body goes out as given; the MirtaChunk framing is not added here.
void HttpTestServer::Mirta(const std::string& path, const std::string& body)
{
    Reply(path, 200, body, {{"X-Q47-ENCODING", "Chunked"}}, "application/octet-stream");
}

std::vector<SeenRequest> HttpTestServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Seen;
}

size_t HttpTestServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Seen.size();
}

// The request recorded last, whether or not it has been answered; a blank record when there is
// none.
SeenRequest HttpTestServer::Last() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Seen.empty() ? SeenRequest() : m_Seen.back();
}

namespace httptestserver_detail {

// Seven bits per byte, lowest first, with the top bit set on all but the last byte: 300 becomes AC
// 02, and 0 is a single zero byte.
void AppendVarInt(std::string& out, uint64_t value)
{
    while (value >= 0x80) {
        out += static_cast<char>(0x80 | (value & 0x7F));
        value >>= 7;
    }
    out += static_cast<char>(value);
}

} // namespace httptestserver_detail

// The length counts the body alone. "abc" with kind 1 gives "MIRTA", 03, 01, "abc": ten bytes.
std::string MirtaChunk(const std::string& body, uint32_t kind)
{
    std::string out = "MIRTA";
    httptestserver_detail::AppendVarInt(out, body.size());
    httptestserver_detail::AppendVarInt(out, kind);
    return out + body;
}

// The chunk's length is that of the compressed stream, not of the plain text. An empty result
// means the encoder failed, as even a chunk with an empty body has its seven header bytes.
std::string MirtaLzmaChunk(const std::string& plain)
{
    pz::BinMem in(const_cast<char*>(plain.data()), static_cast<unsigned long>(plain.size()), false);
    pz::BinMem out;
    if (!pz::lzma_util::EncodeStream(in, out, pz::lzma_util::eLevel5, true))
        return std::string();
    std::string stream(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
    return MirtaChunk(stream, 1);
}

int ClosedLoopbackPort()
{
    // Bound and never listening, for the life of the process: a connection to it is refused,
    // and no other server (of this process or another) can be given the port meanwhile, as
    // it could once a probe socket was closed again.
    static const int port = [] {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname then reads back.
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            return int(ntohs(addr.sin_port));
        if (fd >= 0)
            close(fd);
        // A failure is remembered like a success: later calls return -1 without trying again.
        return -1;
    }();
    return port;
}

} // namespace qortest
