#pragma once
// The sketches collection a map view keeps per marker type: each marker is added with a look of
// its own, stored in the core's per-marker settings, drawn by the sketches variants of the line
// and area providers, on layers whose ids come from a range of their own per type.
#include <Engine/ApiImpl/MarkerCollectionImpl.h>

namespace qorImpl {

class CMarkerSketches : public CMarkerCollection {
public:
    // A handle on core, or on a new core of type when core is empty, named after the type; null
    // without memory.
    static CMarkerSketches* Produce(qor::EMarkerType type, pz::shared_ptr<CMarkerCollectionCore> core);

    CMarkerSketches() = default;
    explicit CMarkerSketches(pz::shared_ptr<CMarkerCollectionCore> core) : CMarkerCollection(std::move(core)) {}
    ~CMarkerSketches() override = default;

    // A sketch needs its look: -4.
    int AddMarker(const qor::IMarker& marker, int index) override;
    // -14 when the look cannot be stored, the marker staying in the collection.
    int AddMarker(const qor::IMarker& marker, int index, const qor::MarkerRenderSettings& settings) override;
    int DelMarker(int index) override;
    void DelAllMarkers() override;
    using CMarkerCollection::GetRenderSettings;
    using CMarkerCollection::SetRenderSettings;
    // The marker's look; null for a bad index or a marker without one.
    const qor::MarkerRenderSettings* GetRenderSettings(int index) const override;
    // -12 for a bad index, -11 for a marker without a look.
    int SetRenderSettings(int index, const qor::MarkerRenderSettings& settings) override;
    // The type's base plus a process-wide counter raised by each call; -1 for other types.
    long long GetSphereLayerId() override;
    bool IsSketchesCollection() const override { return true; }
};

} // namespace qorImpl
