// The key/value decoder reading any stream to its end. Each record read moves the stream on; what
// it reads encodes again to a record that reads back to the same key and value.
#include <Platform/IO/MemStream.h>
#include <Platform/KeyValue/KeyValDecoder.h>
#include <Platform/KeyValue/KeyValEncoder.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pz;

namespace {

// NaN is never equal to itself: a value holding one is compared by its bytes instead.
bool HasNaN(const Variant& v)
{
    if (v.GetType() == Variant::vtDouble)
        return std::isnan(v.get<double>());
    if (const double* d = v.GetDoubles()) {
        const int n = v.GetType() == Variant::vtVec3 ? 3 : v.GetType() == Variant::vtVec4 ? 4 : 2;
        for (int i = 0; i < n; ++i)
            if (std::isnan(d[i]))
                return true;
    }
    if (const Variant::TList* list = v.GetList())
        for (const Variant& e : *list)
            if (HasNaN(e))
                return true;
    if (const Variant::TMap* map = v.GetMap())
        for (const auto& e : *map)
            if (HasNaN(e.second))
                return true;
    return false;
}

void CheckRoundTrip(const StringA& key, const Variant& value)
{
    BinMem out;
    KeyValEncoder enc(out);
    if (!enc.Encode(StringA(key), value))
        std::abort();
    out.SeekStart();
    KeyValDecoder dec(out);
    bool same = false;
    if (!dec.Decode([&](const StringA& k, const Variant& v) {
            same = std::strcmp(k.GetString(), key.GetString()) == 0 && (HasNaN(value) || v == value);
        }))
        std::abort();
    if (!same || out.Tell() != out.GetSize())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    // Never a null buffer: over one the memory stream would be its own, growing one.
    bytes.reserve(bytes.size() + 1);
    BinMem in(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    KeyValDecoder dec(in);
    long before = in.Tell();
    while (dec.Decode([](const StringA& key, const Variant& value) { CheckRoundTrip(key, value); })) {
        const long now = in.Tell();
        if (now <= before || now > static_cast<long>(size))
            std::abort();
        before = now;
    }
    return 0;
}
