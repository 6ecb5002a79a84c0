#pragma once
// Captures log lines: a LogInterface hook that keeps what the log hands it, and a Qt message
// handler that keeps what reaches the Qt log.
#include <Platform/IO/Log.h>
#include <QtGlobal>
#include <string>
#include <vector>

namespace qortest {

struct LogLine {
    int level;
    std::string text;
};

// Installed into the platform's log (which owns it); the lines land in a vector the test keeps.
class CaptureHook : public pz::LogInterface {
public:
    CaptureHook(std::vector<LogLine>* sink, int level = 0) : m_pSink(sink), m_nLevel(level) {}
    void Log(int level, char* text, unsigned length) override { m_pSink->push_back({level, std::string(text, length)}); }
    int GetLogLevel() const override { return m_nLevel; }
    bool UseSystemLog() const override { return m_bSystem; }
    bool m_bSystem = false;

private:
    std::vector<LogLine>* m_pSink;
    int m_nLevel;
};

// Installs a hook on the running platform's log for the scope; lines() holds what it received.
class ScopedCaptureLog {
public:
    explicit ScopedCaptureLog(int level = 0);
    ~ScopedCaptureLog();
    const std::vector<LogLine>& lines() const { return m_Lines; }
    // Lines whose text contains needle.
    std::vector<LogLine> Matching(const std::string& needle) const;
    void Clear() { m_Lines.clear(); }

private:
    std::vector<LogLine> m_Lines;
};

// Redirects Qt's message log into a vector for the scope.
class ScopedQtMessages {
public:
    struct Message {
        QtMsgType type;
        std::string category;
        std::string text;
    };
    ScopedQtMessages();
    ~ScopedQtMessages();
    const std::vector<Message>& messages() const { return m_Messages; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    std::vector<Message> m_Messages;
    QtMessageHandler m_Previous;
    static ScopedQtMessages* s_pCurrent;
};

} // namespace qortest
