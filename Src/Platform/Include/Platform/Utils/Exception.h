#pragma once
// The per-thread last-error record. Never thrown: foundation calls answer false, null or -1 and
// leave the reason here, in the calling thread's record, until the next failure overwrites it.
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/String.h>

namespace pz {

// Declared only: the memory stream builds on the system services, which build on this record.
class BinMem;

class Exception {
public:
    enum PTypes : int32 {
        eNoError = 0,
        eAllocMemory = 1,
        eBadPointer = 2,
        eFileOpenClose = 3,
        eFileSeek = 4,
        eFileRead = 5,
        eFileWrite = 6,
        eFileAccess = 7,
        eFileCorrupted = 8,
        eInvalidValue = 9,
        eValueExists = 10,
        eNotInitialized = 11,
        eBufferOverflow = 12,
        eInvalidRequest = 13,
        eSQLError = 14,
        eSQLTableCorrupted = 15,
        eUnknown = 16,
        eThreadSync = 17,
        eThread = 18,
        eTimer = 19,
        eSocketInit = 20,
        eSocketSend = 21,
        eSocketReceive = 22,
        eWaveDevice = 23,
        eKernelObject = 24,
        eLibraryInit = 25,
        eAccessDenied = 26,
        eWrongVersion = 27,
        eInitialization = 28,
        eNotEnoughSpace = 29,
        eCancelled = 30,
        eSingleshotTracker = 31,
        eGeneral = 32,    // details hold a binary packet, rendered in base64
        eResultCode = 33, // the system-error field carries an engine result code
    };

    static constexpr unsigned kFileSize = 4096;
    static constexpr unsigned kDetailsSize = 128;

    Exception() = default;

    // Replaces all fields. Note the order: system error first, then the type. Texts are cut to
    // kFileSize and kDetailsSize bytes; null stores an empty text.
    void Set(int sysErr, PTypes type, unsigned line, const char* file, const char* details);
    // "%s : sys err (%d), details (%s) ( %s:%d )", or for the general error the base64 packet.
    StringA ToString() const;
    // The binary packet of a rendered general error, decoded from its base64 text; null on bad text.
    static shared_ptr<BinMem> GetPackedErr(const char* text);
    // The fixed text of a type ("Unknown error" for anything without one).
    static const char* TypeText(PTypes type);

    PTypes m_Type = eNoError;
    int32 m_SysErr = 0;
    uint32 m_Line = 0;
    char m_File[kFileSize + 1] = {};
    // For eGeneral the whole field, terminator byte included, is the packet.
    unsigned char m_Details[kDetailsSize + 1] = {};
};

} // namespace pz
