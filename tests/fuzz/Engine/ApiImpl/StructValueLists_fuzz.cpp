// Struct-codec records from files: timezone tables and marker collection messages. Neither may
// crash, leak or hang; a marker collection reader holds one current marker at most and frees it.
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
    const int live = qortest::FakeMarker::Live();
    {
        qorImpl::TDeserializer reader(pz::make_shared<qorImpl::CMarkerCollectionCore>());
        std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reader));
        if (!dec)
            return 0;
        dec->decode_all(in);
        if (qortest::FakeMarker::Live() > live + 1)
            std::abort();
    }
    if (qortest::FakeMarker::Live() != live)
        std::abort();
    return 0;
}
