// GeoJSON text from outside through the map view's buffer import. None may crash, leak or hang;
// the answer has three entries, each empty or a collection of its own kind, all empty when the
// text is rejected; the listener hears one start and one completion with the answer's code; and
// every marker name is JSON text of the properties object, however its keys and strings read.
#include "support/FakeSdk.h"
#include <API/ProgressListener.h>
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Platform/JSON/JsonParser.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

class FuzzView : public qorImpl::CMapView {
public:
    FuzzView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

class Heard : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++starts; }
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override
    {
        if (progress < 0 || progress > 100 || completions)
            std::abort();
    }
    void notifyComplete(int result, qor::String) override
    {
        ++completions;
        code = result;
    }
    int starts = 0, completions = 0, code = 1;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckName(const pz::StringA& name)
{
    if (name.IsEmpty())
        return;
    const char* text = name.GetPtr();
    const size_t length = std::strlen(text);
    Check(length >= 17 && std::strncmp(text, "{\"properties\":{", 15) == 0);
    Check(std::strcmp(text + length - 2, "}}") == 0);
    pz::JsonParser reader;
    Check(reader.Parse(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned long>(length), true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    qortest::ScopedFakeSdk sdk;
    FuzzView view;
    qor::DataBuffer buffer;
    Check(buffer.get() && buffer.get()->SetData(data, static_cast<int>(size)) == 0);
    Heard heard;
    const qorImpl::CMapView::TGeoJsonCollections result =
        view.AddGeoJsonAsMarkerCollection(buffer, qor::String("f"), qor::Listener<qor::IProgressListener>(&heard));
    Check(result.first.size() == 3 && result.second <= 0);
    Check(heard.starts == 1 && heard.completions == 1 && heard.code == result.second);
    for (int kind = 0; kind < 3; ++kind) {
        const std::shared_ptr<qor::MarkerCollection>& entry = result.first[static_cast<size_t>(kind)];
        if (!entry)
            continue;
        Check(result.second != -15);
        auto* collection = static_cast<qorImpl::CMarkerCollection*>(entry->get());
        Check(collection && collection->GetType() == kind);
        for (int i = 0; i < collection->GetCount(); ++i) {
            const auto& marker = dynamic_cast<const qorImpl::CMarker&>(*collection->GetMarker(i));
            const qorImpl::CMarkerCore* core = marker.GetCore();
            Check(core != nullptr);
            // Points keep one part; lines and areas one a list of positions.
            Check(kind != 0 || core->m_parts.size() <= 1);
            CheckName(core->m_name);
        }
    }
    return 0;
}
