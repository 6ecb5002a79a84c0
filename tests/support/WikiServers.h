#pragma once
// A loopback MediaWiki over HTTPS for the encyclopaedia client: one server for every language
// host of "wiki.test" (the HTTP layer's test seam connects them all to it), answering the search,
// language-links, extract and image-list queries from tables the test fills.
#include "support/HttpTestServer.h"
#include "support/WikiAnswers.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class LoopbackWiki {
public:
    LoopbackWiki() : m_Server(ServerTls::eWiki)
    {
        m_Server.Handle("/w/api.php", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    }
    bool Start() { return m_Server.Start(); }
    HttpTestServer& Server() { return m_Server; }

    // Answers by language host and search text or title.
    void Search(const std::string& lang, const std::string& text, const std::string& body) { Put("search", lang, text, body); }
    void Links(const std::string& lang, const std::string& title, const std::string& body) { Put("links", lang, title, body); }
    void Extract(const std::string& lang, const std::string& title, const std::string& body) { Put("extract", lang, title, body); }
    void Images(const std::string& lang, const std::string& title, const std::string& body) { Put("images", lang, title, body); }
    // Every request waits at the gate until the test lets it through.
    void Hold(Gate* gate) { m_pGate = gate; }

    // "<host language> <kind> <text or title>" of each request, in arrival order.
    std::vector<std::string> Seen() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Seen;
    }

private:
    static std::string Kind(const httplib::Request& req)
    {
        const std::string prop = req.get_param_value("prop");
        return prop == "coordinates" ? "search" : prop == "langlinks" ? "links" : prop == "extracts" ? "extract"
             : prop == "imageinfo" ? "images"
                                   : prop;
    }
    void Put(const std::string& kind, const std::string& lang, const std::string& key, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Answers[kind + " " + lang + " " + key] = body;
    }
    void Answer(const httplib::Request& req, httplib::Response& res)
    {
        const std::string host = req.get_header_value("Host");
        const std::string lang = host.substr(0, host.find('.'));
        const std::string kind = Kind(req);
        const std::string key =
            lang + " " + kind + " " + (kind == "search" ? req.get_param_value("gsrsearch") : req.get_param_value("titles"));
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Seen.push_back(key);
        }
        if (m_pGate)
            m_pGate->Pass();
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Answers.find(kind + " " + lang + " " + key.substr(lang.size() + kind.size() + 2));
        if (it == m_Answers.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/json; charset=utf-8");
    }

    HttpTestServer m_Server;
    Gate* m_pGate = nullptr;
    mutable std::mutex m_Mutex;
    std::map<std::string, std::string> m_Answers;
    std::vector<std::string> m_Seen;
};

} // namespace qortest
