#pragma once
// Aborts a search run when a line containing a text is logged: an abort that arrives in the middle
// of a run, at the step that logs the line.
#include <Platform/IO/Log.h>
#include <Search/LocationEngine.h>
#include <Platform/Utils/Platform.h>

#include <string>

namespace qortest {

class AbortOnLine : public pz::LogInterface {
public:
    AbortOnLine(TLocationSearchInfo& info, const char* text) : m_info(info), m_text(text) {}
    void Log(int, char* text, unsigned length) override
    {
        if (std::string(text, length).find(m_text) != std::string::npos)
            m_info.Abort();
    }
    int GetLogLevel() const override { return 0; }
    bool UseSystemLog() const override { return false; }

private:
    TLocationSearchInfo& m_info;
    std::string m_text;
};

class ScopedAbortOnLine {
public:
    ScopedAbortOnLine(TLocationSearchInfo& info, const char* text)
    {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new AbortOnLine(info, text));
    }
    ~ScopedAbortOnLine() { pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface(); }
};

} // namespace qortest
