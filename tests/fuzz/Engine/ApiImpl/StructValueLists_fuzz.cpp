// Struct-codec records from files: timezone tables and marker collection messages. Neither may
// crash, leak or hang; the markers read belong to the collection read into, and go with it.
//
// Input: one byte choosing the reader (even: the timezone table, odd: a marker collection
// message), then the record's bytes.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Platform/IO/MemStream.h>
#include <Timezone/SolutionDecoder.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    qortest::ScopedFakeSdk sdk;
    std::vector<uint8_t> bytes(data + 1, data + size);
    pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    if (data[0] % 2 == 0) {
        tarnwick::timezone::SolutionDecoder table;
        table.Decode(in);
        return 0;
    }
    {
        pz::shared_ptr<qorImpl::CMarkerCollectionCore> core = qorImpl::CMarkerCollectionCore::Create();
        if (!core)
            return 0;
        qorImpl::TDeserializer reader(core);
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reader));
        if (!dec)
            return 0;
        dec->decode_all(in);
        // Every marker read is held by the core alone, and its parts keep the closing copy.
        for (unsigned i = 0; i < core->GetMarkerCount(); ++i)
            for (const qorImpl::CMarkerCore::TPart& p : core->GetMarker(i)->GetCore()->m_parts)
                if (p.coordinates.size() == 3 || (p.coordinates.size() >= 4 && p.coordinates.front() != p.coordinates.back()))
                    std::abort();
        core->DeleteAllMarkers();
    }
    return 0;
}
