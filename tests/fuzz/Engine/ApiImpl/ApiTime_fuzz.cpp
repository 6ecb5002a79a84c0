// Times from outside: ISO 8601 texts into FromStr and stream records into LoadFrom. A refused
// text leaves the value alone; a loaded value the calendar holds (from 1601 on; earlier years are
// clamped to 1601 when read) saves and loads back to itself.
//
// Input: [kind] then the text as UTF-8 bytes (kind even) or the record bytes (kind odd).
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t kind = data[0];
    ++data;
    --size;
    if (kind % 2 == 0) {
        const qorImpl::CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
        for (bool utc : {true, false}) {
            qorImpl::CTime t;
            t.FromInt(123456);
            if (t.FromStr(text, utc) == 0 && t.AsInt() != 123456)
                std::abort();
            qorImpl::CString out;
            t.ToStr(out, utc);
        }
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    qorImpl::CTime t;
    t.FromInt(42);
    if (!t.LoadFrom(in)) {
        if (t.AsInt() != 42)
            std::abort();
        return 0;
    }
    pz::BinMem saved;
    if (t.GetYear() < 1601 || !t.SaveTo(saved))
        return 0;
    saved.SeekStart();
    qorImpl::CTime back;
    if (!back.LoadFrom(saved) || back.AsInt() != t.AsInt())
        std::abort();
    return 0;
}
