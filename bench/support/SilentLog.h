#pragma once
// A log hook that drops every line, so that the library's logging stays out of the timings.
#include <Platform/IO/Log.h>

namespace qorbench {

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

} // namespace qorbench
