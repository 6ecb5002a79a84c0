#pragma once
// An in-process cpp-httplib server on 127.0.0.1 at a port the system picks, answering GETs of
// one path with one body over keep-alive connections, for the HTTP benchmarks.
#include <httplib.h>
#include <string>
#include <thread>

namespace qorbench {

class LoopbackHttpServer {
public:
    LoopbackHttpServer(const std::string& path, std::string body) : m_Path(path)
    {
        m_Server.set_keep_alive_max_count(1000000);
        // Without it the reply's header and body wait out the client's delayed acknowledgement.
        m_Server.set_tcp_nodelay(true);
        m_Server.Get(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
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
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + m_Path; }

private:
    httplib::Server m_Server;
    std::string m_Path;
    int m_nPort = 0;
    std::thread m_Thread;
};

} // namespace qorbench
