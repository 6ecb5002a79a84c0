// Store-locator replies from outside: records whose field 3 repeats the store location record.
// Every location of a wholly decoded reply has exactly one point on its marker.
//
// Input: the reply's bytes.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/StructValueLists.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct FuzzLocationsReply {
    qorImpl::TStoreLocations items;
    qorImpl::CStoreLocationReader reader;
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d) { return reader.AddTo(d, 3, items); }
    bool end() { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    qortest::ScopedFakeSdk sdk;
    {
        std::vector<uint8_t> bytes(data, data + size);
        pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
        FuzzLocationsReply reply;
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reply));
        if (!dec)
            return 0;
        if (dec->decode_all(in) == pz::eDone)
            for (const qor::StoreLocation& l : reply.items) {
                const auto* marker = static_cast<const qortest::FakeMarker*>(l.getConst());
                if (marker && marker->m_Points.size() != 1)
                    std::abort();
            }
    }
    return 0;
}
