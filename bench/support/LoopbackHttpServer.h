#pragma once
// An in-process cpp-httplib server on 127.0.0.1 at a port the system picks, answering GETs and
// POSTs of one path with one body (and any extra header fields) over keep-alive connections, for
// the HTTP benchmarks. A posted body is read through a content reader and dropped: the plain
// handlers refuse a form-encoded body above 8 KiB.
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

namespace qorbench {

class LoopbackHttpServer {
public:
    LoopbackHttpServer(const std::string& path, std::string body, httplib::Headers headers = {}) : m_Path(path)
    {
        m_Server.set_keep_alive_max_count(1000000);
        // Without it the reply's header and body wait out the client's delayed acknowledgement.
        m_Server.set_tcp_nodelay(true);
        auto reply = std::make_shared<const std::string>(std::move(body));
        auto send = [reply, headers](httplib::Response& res) {
            for (const auto& h : headers)
                res.set_header(h.first.c_str(), h.second);
            res.set_content(*reply, "application/octet-stream");
        };
        m_Server.Get(path, [send](const httplib::Request&, httplib::Response& res) { send(res); });
        m_Server.Post(path, [send](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
            read([](const char*, size_t) { return true; });
            send(res);
        });
        m_nPort = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // A stop before the listening loop runs would be lost.
        while (!m_Server.is_running())
            std::this_thread::yield();
    }
    ~LoopbackHttpServer()
    {
        m_Server.stop();
        m_Thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    std::string Url() const { return Base() + m_Path; }

private:
    httplib::Server m_Server;
    std::string m_Path;
    int m_nPort = 0;
    std::thread m_Thread;
};

} // namespace qorbench
