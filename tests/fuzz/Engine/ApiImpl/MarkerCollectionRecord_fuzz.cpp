// Marker collection files: bare collection messages, collection records and settings messages.
// None may crash, leak or hang; a failed read of a bare message leaves the collection as it was.
//
// Input: one byte choosing the reader (0: a message into a plain collection, 1: into a sketches
// collection, 2: a sequence of collection records, 3: a settings message), then the bytes.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    qortest::ScopedFakeSdk sdk;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const int mode = data[0] % 4;
    if (mode < 2) {
        pz::shared_ptr<qorImpl::CMarkerCollectionCore> core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polyline);
        if (!core)
            return 0;
        std::unique_ptr<qorImpl::CMarkerCollection> target(
            mode == 1 ? qorImpl::CMarkerSketches::Produce(qor::MT_Polyline, core) : new qorImpl::CMarkerCollection(core));
        if (!target)
            return 0;
        qorImpl::CDataBuffer buffer(bytes.data(), bytes.size());
        if (target->Deserialize(buffer) != 0 && (core->GetMarkerCount() != 0 || core->GetType() != qor::MT_Polyline))
            std::abort();
        return 0;
    }
    pz::BinMem in(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    if (mode == 2) {
        while (in.Tell() < in.GetSize()) {
            qorImpl::CMarkerCollection read;
            qor::MarkerCollectionRenderSettings settings(qor::Image(), 0, qor::Image(), 50, qor::Image(), 300, qor::Image());
            bool sketches = false;
            const long before = in.Tell();
            if (read.Deserialize(in, settings, sketches) != 0)
                break;
            if (in.Tell() <= before)
                std::abort();
        }
        return 0;
    }
    qor::MarkerCollectionRenderSettings settings(qor::Image(), 0, qor::Image(), 50, qor::Image(), 300, qor::Image());
    qorImpl::TSettingsDeserializer reader(settings);
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reader));
    if (dec)
        dec->decode_all(in);
    return 0;
}
