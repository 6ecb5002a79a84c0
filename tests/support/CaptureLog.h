#pragma once
// Captures log lines: a LogInterface hook that keeps what the log hands it, and a Qt message
// handler that keeps what reaches the Qt log.
#include <Platform/IO/Log.h>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

struct LogLine {
    int level;
    std::string text;
};

// A line's message alone: without the level, tag and time the log puts before it ("E/Sphere
// December 27 17:31:26.656 ") and the place in the source after it (" [ StyleFile.cpp:144 ]").
std::string LoggedMessage(const LogLine& line);

// Installed into the platform's log (which owns it); the lines land in a vector the test keeps,
// under the sink's mutex when one is given (lines of other threads).
class CaptureHook : public pz::LogInterface {
public:
    CaptureHook(std::vector<LogLine>* sink, int level = 0, std::mutex* sinkMutex = nullptr)
        : m_pSink(sink), m_nLevel(level), m_pSinkMutex(sinkMutex)
    {
    }
    void Log(int level, char* text, unsigned length) override
    {
        std::unique_lock<std::mutex> lock;
        if (m_pSinkMutex)
            lock = std::unique_lock<std::mutex>(*m_pSinkMutex);
        m_pSink->push_back({level, std::string(text, length)});
    }
    int GetLogLevel() const override { return m_nLevel; }
    bool UseSystemLog() const override { return m_bSystem; }
    bool m_bSystem = false;

private:
    std::vector<LogLine>* m_pSink;
    int m_nLevel;
    std::mutex* m_pSinkMutex;
};

// Installs a hook on the running platform's log for the scope; lines() holds what it received.
class ScopedCaptureLog {
public:
    explicit ScopedCaptureLog(int level = 0);
    ~ScopedCaptureLog();
    // While no other thread logs; Snapshot, Matching and Clear may run while they do.
    const std::vector<LogLine>& lines() const { return m_Lines; }
    std::vector<LogLine> Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }
    // Lines whose text contains needle.
    std::vector<LogLine> Matching(const std::string& needle) const;
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Lines.clear();
    }

private:
    std::vector<LogLine> m_Lines;
    mutable std::mutex m_Mutex;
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
