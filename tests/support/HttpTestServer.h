#pragma once
// An HTTP or HTTPS server inside the test process, on 127.0.0.1 at a port the system picks.
// Tests script what each path answers (a reply, a redirect, a header without body, a delay,
// silence, a body sent in pieces, a body in the chunked "MIRTA" layout) and read back every
// request it received. Stop (or the destructor) releases delayed and silent handlers at once.
#include "support/TestPki.h"
#include <httplib.h>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

enum class ServerTls {
    ePlain,    // http
    eTrusted,  // https, certificate of the test CA for 127.0.0.1 and localhost
    eForeign,  // https, certificate of the foreign CA
    eMisnamed, // https, certificate of the test CA for another name
    eWiki,     // https, certificate of the test CA for *.wiki.test and wiki.test
};

// One request as the server read it.
struct SeenRequest {
    std::string method;
    std::string path;   // without the query
    std::string target; // as sent, query included
    std::string body;
    httplib::Headers headers; // names compared without case
    std::string clientCertName; // CN of the client's certificate; empty when none was sent
    std::map<std::string, std::string> parts; // multipart form fields: name -> content

    bool Has(const std::string& name) const { return headers.find(name) != headers.end(); }
    // The first value of the header, empty when absent.
    std::string Header(const std::string& name) const;
};

class HttpTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // askClientCert: the TLS handshake demands a certificate of the test CA.
    explicit HttpTestServer(ServerTls tls = ServerTls::ePlain, bool askClientCert = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Binds 127.0.0.1 at port 0 and serves on a thread of its own; false when it cannot.
    bool Start();
    // Releases waiting handlers, stops serving and joins the thread; idempotent.
    void Stop();
    int Port() const { return m_nPort; }
    // "http://127.0.0.1:<port>" (or https) followed by path.
    std::string Url(const std::string& path) const;

    // Scripts, per path (matched without the query), for GET and POST alike. Unscripted paths
    // answer 404 with an empty body.
    void Reply(const std::string& path, int status, const std::string& body,
               const httplib::Headers& extra = {}, const std::string& contentType = "text/plain");
    void Redirect(const std::string& path, int status, const std::string& location);
    // Status and header lines, no body bytes (Content-Length: 0).
    void HeaderOnly(const std::string& path, int status, const httplib::Headers& extra = {});
    // Waits ms (cut short by Stop), then answers 200 with body.
    void Delayed(const std::string& path, int ms, const std::string& body);
    // Reads the request and never answers.
    void Silent(const std::string& path);
    // Sends the header at once, then one piece every gapMs, count pieces in all (chunked coding).
    void Trickle(const std::string& path, int count, int gapMs, const std::string& piece);
    // A body in the chunked layout, announced by "X-Q47-ENCODING: Chunked".
    void Mirta(const std::string& path, const std::string& body);
    void Handle(const std::string& path, Handler handler);

    std::vector<SeenRequest> Requests() const;
    size_t RequestCount() const;
    // The last request; an empty record when none came.
    SeenRequest Last() const;

    // Waits up to ms for the server to stop, true when it did (for handlers that wait).
    bool WaitStopping(int ms) const;

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res);

    ServerTls m_Tls;
    std::unique_ptr<httplib::Server> m_pServer;
    std::thread m_Thread;
    int m_nPort = -1;
    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_StopCv;
    bool m_bStopping = false;
    std::map<std::string, Handler> m_Routes;
    std::vector<SeenRequest> m_Seen;
};

// Holds every request of a handler until released or opened. A released handler may wake after
// the test body has returned: the gate belongs to the fixture, never to a test body's stack, and
// opens before the server stops.
class Gate {
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        ++m_nArrived;
        m_Cv.wait(lock, [&] { return m_nTickets > 0 || m_bOpen; });
        if (!m_bOpen)
            --m_nTickets;
        ++m_nPassed;
    }
    void Release(int n = 1)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nTickets += n;
        m_Cv.notify_all();
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bOpen = true;
        m_Cv.notify_all();
    }
    int Arrived() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nArrived;
    }
    // Handlers that have gone through: a ticket released for a waiting handler can be taken by
    // one that arrives later, so a test that needs the first one through waits for this count.
    int Passed() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nPassed;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int m_nArrived = 0;
    int m_nPassed = 0;
    int m_nTickets = 0;
    bool m_bOpen = false;
};

// One chunk of the chunked layout: "MIRTA", the size var-int, the kind var-int, the body.
std::string MirtaChunk(const std::string& body, uint32_t kind = 0);
// A chunk of kind 1 whose body is the LZMA stream (13-byte header, then data) of plain.
std::string MirtaLzmaChunk(const std::string& plain);
// A loopback port that nothing listens on: bound, never listening, held until the process ends.
int ClosedLoopbackPort();

} // namespace qortest
