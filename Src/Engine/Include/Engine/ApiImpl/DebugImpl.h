#pragma once
// Stand-ins for the debug service and the crash and exception logger until they land here: the
// reports are accepted and go nowhere. Their owner replaces the bodies in this file.
#include <API/Debug.h>

namespace qorImpl {

class CDebug : public qor::IDebug {
public:
    virtual ~CDebug() = default;
    // The memory manager's reports of an allocation at a watched site and of the RAM threshold.
    virtual void OnAllocHit(const char* name, unsigned int line, unsigned long size)
    {
        (void)name, (void)line, (void)size;
    }
    virtual void OnMaxAllocHit(unsigned long size) { (void)size; }
};

} // namespace qorImpl

namespace sdk_internal {

class CRunExceptionLogger {
public:
    // Appends an exception record (type 1 low memory, 2 UI, other generic) to the crash logs;
    // a record that cannot be written is lost.
    static void DumpSystemException(int type, const char* text, const char* name)
    {
        (void)type, (void)text, (void)name;
    }
    // Turns the previous run's crash dumps and exception records into log files.
    static void SerializeCrashLogs() {}
};

} // namespace sdk_internal
