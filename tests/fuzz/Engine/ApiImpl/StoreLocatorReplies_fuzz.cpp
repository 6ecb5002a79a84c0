// Store-locator replies from outside. The first byte picks the reply (low two bits: creation,
// query by id, query in areas, configuration); for the query by id the next byte's low three bits
// give the request's number of locations. No reply may grow the request's list or move its index
// beyond it, and every location of a wholly decoded areas reply has exactly one point.
//
// Input: the selector byte(s), then the reply's bytes.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/StoreLocatorReplies.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

template <class Reply> pz::DecStat Decode(Reply& reply, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reply));
    return dec ? dec->decode_all(in) : pz::eFailed;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    qortest::ScopedFakeSdk sdk;
    const uint8_t kind = data[0] & 3;
    const size_t count = data[1] & 7;
    data += 2;
    size -= 2;
    switch (kind) {
    case 0: {
        qorImpl::CStoreCreationReply reply;
        Decode(reply, data, size);
        break;
    }
    case 1: {
        qorImpl::TStoreLocations locations(count);
        qorImpl::CStoreQueryReply reply(locations);
        Decode(reply, data, size);
        Check(locations.size() == count && reply.m_Index <= count);
        Check(reply.m_Ignored == 0 || reply.m_Index == count);
        break;
    }
    case 2: {
        qorImpl::CStoreAreasReply reply;
        if (Decode(reply, data, size) == pz::eDone)
            for (const qor::StoreLocation& l : reply.m_Locations) {
                const auto* marker = static_cast<const qortest::FakeMarker*>(l.getConst());
                Check(!marker || marker->m_Points.size() == 1);
            }
        break;
    }
    default: {
        qorImpl::TStoreLanguages languages;
        qorImpl::CStoreConfigurationReply reply(languages);
        if (Decode(reply, data, size) == pz::eDone)
            for (const qor::StoreLocationLang& l : languages)
                Check(l.text.getConst() != nullptr);
        break;
    }
    }
    return 0;
}
