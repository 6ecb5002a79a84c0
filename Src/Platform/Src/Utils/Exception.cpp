#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Utils/Exception.h>
#include <cstring>

namespace pz {

namespace {
const char* const kTexts[32] = {
    "No error",
    "Error allocating memory",
    "Bad pointer",
    "Error opening / closing file",
    "Error seeking in file",
    "Error reading file",
    "Error writing file",
    "Error accessing file",
    "File corrupted",
    "Invalid value or parameter",
    "The given value already exist",
    "Not initialized",
    "Buffer overflow",
    "Invalid request",
    "SQL error",
    "SQL table corrupted",
    "Unknown error",
    "Thread synchronization error",
    "Thread error",
    "Timer error",
    "Error on socket initialization",
    "Error on socket send",
    "Error on socket receive",
    "Error on wave device",
    "Error on a kernel object",
    "Error initializing library",
    "Access denied",
    "Wrong version",
    "Initialization error",
    "Not enough space",
    "Operation cancelled",
    "Singleshot tracker",
};

void CopyText(char* dst, const char* src, unsigned cap)
{
    size_t n = src ? strnlen(src, cap) : 0;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = 0;
}

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace

const char* Exception::TypeText(PTypes type)
{
    // Unsigned test: negative types have no text either.
    return static_cast<uint32>(type) < 32 ? kTexts[type] : "Unknown error";
}

void Exception::Set(int sysErr, PTypes type, unsigned line, const char* file, const char* details)
{
    m_Type = type;
    m_SysErr = sysErr;
    m_Line = line;
    CopyText(m_File, file, kFileSize);
    CopyText(reinterpret_cast<char*>(m_Details), details, kDetailsSize);
}

StringA Exception::ToString() const
{
    StringA out;
    if (m_Type == eGeneral) {
        StringA packet;
        base64::Encode(packet, m_Details, sizeof m_Details);
        out.Format_("General error : details (%s) ( %s:%d )", packet.GetString(), FileName(m_File),
                    static_cast<int>(m_Line));
    } else {
        out.Format_("%s : sys err (%d), details (%s) ( %s:%d )", TypeText(m_Type), m_SysErr,
                    reinterpret_cast<const char*>(m_Details), FileName(m_File), static_cast<int>(m_Line));
    }
    return out;
}

shared_ptr<BinMem> Exception::GetPackedErr(const char* text)
{
    shared_ptr<BinMem> out = make_shared<BinMem>(-1);
    if (!out || !text || !base64::Decode(*out, text, 0xFFFFFFFFu))
        return shared_ptr<BinMem>();
    out->SeekStart();
    return out;
}

} // namespace pz
