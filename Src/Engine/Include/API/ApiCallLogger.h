#pragma once
// The host's receiver of the engine's log lines. Called from any thread that logs.
namespace qor {

class DataBuffer;
class String;

class IApiCallLogger {
public:
    virtual ~IApiCallLogger() = default;
    // One finished line, length in bytes without terminator.
    virtual void onLog(int level, char* text, unsigned int length) = 0;
    // The lowest level wanted (0 verbose .. 5 fatal), 6 for none.
    virtual int onGetLogLevel() const = 0;
    virtual bool onUseSystemLogging() const { return true; }
    virtual int onGetLogBuffer(DataBuffer& buffer) { return (void)buffer, 0; }
    virtual int onGetLogPath(String& path) const { return (void)path, 0; }
};

} // namespace qor
