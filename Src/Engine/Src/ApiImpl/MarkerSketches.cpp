/*
 * Keeps a marker collection in which a marker's render settings are stored beside it in the shared
 * core, keyed by the marker's id rather than its index. Adding, deleting and clearing therefore
 * touch two stores, the marker list and the settings. Settings pass through a type-dependent
 * adjustment before they are stored. Methods reach the core through GetCore() and fail or do
 * nothing without one.
 */
#include <Engine/ApiImpl/MarkerSketches.h>

#include <Engine/ApiImpl/MarkerRenderSettings.h>

#include <cstdio>

namespace qorImpl {

namespace {

// Raised by every layer id handed out, of any type; wraps at 2^32.
uint32_t kSketchIncId = 0;

// The single-marker block of settings adjusted for type.
qor::MarkerRenderSettings AdjustedFor(int type, const qor::MarkerRenderSettings& settings)
{
    return GetAdjustedRenderSettings(static_cast<qor::EMarkerType>(type), qor::MarkerCollectionRenderSettings(settings));
}

} // namespace

CMarkerSketches* CMarkerSketches::Produce(qor::EMarkerType type, pz::shared_ptr<CMarkerCollectionCore> core)
{
    // A supplied core is reused and renamed below; only a null one is replaced, and the second
    // test catches a failed creation.
    if (!core)
        core = CMarkerCollectionCore::Create(type);
    if (!core)
        return nullptr;
    char name[32];
    // Type value 2 gives "QorSdkSketches_2"; the prefix, ten digits and the terminator need 26
    // bytes, so the buffer suffices.
    std::snprintf(name, sizeof name, "QorSdkSketches_%u", static_cast<unsigned>(type));
    pz::StringW text;
    text.SetString(name);
    core->SetName(text);
    return new CMarkerSketches(std::move(core));
}

int CMarkerSketches::AddMarker(const qor::IMarker&, int) { return -4; }

int CMarkerSketches::AddMarker(const qor::IMarker& marker, int index, const qor::MarkerRenderSettings& settings)
{
    const pz::shared_ptr<CMarkerCollectionCore>& core = GetCore();
    if (!core)
        return -15;
    const unsigned count = core->GetMarkerCount();
    // Taken from the count before insertion, to find the new entry afterwards. The cast turns -1
    // into a huge value: with 3 markers, index -1 or 7 gives 3, while 1 stays 1.
    const unsigned at = static_cast<unsigned>(index) < count ? static_cast<unsigned>(index) : count;
    const int added = CMarkerCollection::AddMarker(marker, index);
    if (added != 0)
        return added;
    // The stored entry's id: the one the tiles and the settings function look the marker up by.
    const long long id = core->GetMarker(at)->GetId();
    return core->AddMarkerSettings(id, AdjustedFor(core->GetType(), settings)) ? 0 : -14;
}

int CMarkerSketches::DelMarker(int index)
{
    const pz::shared_ptr<CMarkerCollectionCore>& core = GetCore();
    if (!core || static_cast<unsigned>(index) >= core->GetMarkerCount())
        return -12;
    // Read before the deletion, after which this index no longer leads to the removed marker.
    const long long id = core->GetMarker(static_cast<unsigned>(index))->GetId();
    const int result = CMarkerCollection::DelMarker(index);
    if (result == 0)
        core->EraseMarkerSettings(id);
    return result;
}

void CMarkerSketches::DelAllMarkers()
{
    const pz::shared_ptr<CMarkerCollectionCore>& core = GetCore();
    if (!core)
        return;
    core->DeleteAllMarkers();
    core->ClearMarkerSettings();
}

const qor::MarkerRenderSettings* CMarkerSketches::GetRenderSettings(int index) const
{
    const pz::shared_ptr<CMarkerCollectionCore>& core = GetCore();
    if (!core || index < 0 || static_cast<unsigned>(index) >= core->GetMarkerCount())
        return nullptr;
    return core->GetSettings(qor::ApiRef<qor::Marker>(core->GetMarker(static_cast<unsigned>(index))));
}

int CMarkerSketches::SetRenderSettings(int index, const qor::MarkerRenderSettings& settings)
{
    const pz::shared_ptr<CMarkerCollectionCore>& core = GetCore();
    if (!core || index < 0 || static_cast<unsigned>(index) >= core->GetMarkerCount())
        return -12;
    const long long id = core->GetMarker(static_cast<unsigned>(index))->GetId();
    if (!core->FindMarkerSettings(id))
        return -11;
    const qor::MarkerRenderSettings adjusted = AdjustedFor(core->GetType(), settings);
    {
        // The hold covers just the overwrite and ends with the block, before the refresh.
        CMarkerCollectionCore::TWriteHold hold(*core);
        *core->FindMarkerSettings(id) = adjusted;
    }
    core->RefreshMarker(static_cast<unsigned>(index), -1);
    return 0;
}

long long CMarkerSketches::GetSphereLayerId()
{
    uint64_t base = 0;
    switch (GetType()) {
    case qor::MT_Point:
        base = 0x8800000000000000ull;
        break;
    case qor::MT_Polyline:
        base = 0x8400000000000000ull;
        break;
    case qor::MT_Polygon:
        base = 0x8200000000000000ull;
        break;
    default:
        return -1;
    }
    // The 32-bit counter cannot carry into the type bits: a polyline drawing counter value 4 gets
    // 0x8400000000000004. Valid ids are negative as signed numbers, so test for failure with -1,
    // not with a sign check.
    return static_cast<long long>(base + kSketchIncId++);
}

} // namespace qorImpl
