#pragma once
// Stand-ins for the debug service and the crash and exception logger until they land here: the
// reports are accepted and go nowhere. Their owner replaces the bodies in this file.
#include <API/Debug.h>
#include <Platform/STL/stl_bind.h>

namespace pz {
class BinMem;
class Stream;
} // namespace pz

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
    // Starts converting the JSON style json into the binary style written to out, and calls
    // completion with the conversion's code (0: success) when it is done. No converter here yet:
    // -4, and completion is never called.
    virtual int ConvertStyleJsonToProto(const pz::BinMem& json, pz::Stream& out, pz::function<void, int> completion)
    {
        return (void)json, (void)out, (void)completion, -4;
    }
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
