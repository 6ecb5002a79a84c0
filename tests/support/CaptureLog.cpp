/*
 * Collects log output for a scope: the platform's lines through a hook that appends to a
 * mutex-guarded vector, Qt's through a process-wide handler that reaches its collector by a static
 * pointer. LoggedMessage cuts a platform line down to its message.
 */
#include "support/CaptureLog.h"
#include <Platform/Utils/Platform.h>
#include <QString>

namespace qortest {

std::string LoggedMessage(const LogLine& line)
{
    // The prefix is four words: level/tag, month, day and time.
    std::size_t from = 0;
    for (int word = 0; word < 4 && from != std::string::npos; ++word) {
        from = line.text.find(' ', from);
        if (from != std::string::npos)
            ++from;
    }
    // With fewer than four spaces there is no full prefix to drop, so the text is kept from its
    // start.
    std::string message = from == std::string::npos ? line.text : line.text.substr(from);
    const std::size_t place = message.rfind(" [ ");
    // An empty message finds no match, so back() never runs on an empty string.
    if (place != std::string::npos && message.back() == ']')
        message.erase(place);
    return message;
}

ScopedCaptureLog::ScopedCaptureLog(int level)
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new CaptureHook(&m_Lines, level, &m_Mutex));
    // The header banner every new hook receives is not a message of the scope.
    Clear();
}

ScopedCaptureLog::~ScopedCaptureLog()
{
    // With no platform data there is no log to reset.
    if (pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr())
        data->m_pLog->ResetLogHookInterface();
}

std::vector<LogLine> ScopedCaptureLog::Matching(const std::string& needle) const
{
    std::vector<LogLine> out;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const LogLine& line : m_Lines)
        if (line.text.find(needle) != std::string::npos)
            out.push_back(line);
    return out;
}

ScopedQtMessages* ScopedQtMessages::s_pCurrent = nullptr;

ScopedQtMessages::ScopedQtMessages()
{
    // Set before the handler goes in, so that its first message already finds a collector.
    s_pCurrent = this;
    m_Previous = qInstallMessageHandler(&ScopedQtMessages::Handler);
}

ScopedQtMessages::~ScopedQtMessages()
{
    qInstallMessageHandler(m_Previous);
    s_pCurrent = nullptr;
}

void ScopedQtMessages::Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (s_pCurrent)
        s_pCurrent->m_Messages.push_back({type, ctx.category ? ctx.category : "", msg.toStdString()});
}

} // namespace qortest
