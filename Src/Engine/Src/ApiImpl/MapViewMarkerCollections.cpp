/*
 * Keeps the marker collections a map view shows, plus at most one sketch collection for each of
 * the marker types 0 to 2, and tells a listener about additions and removals. The listener also
 * leads to the parent view, under which a collection's core keeps its render settings. With a
 * view, hit tests find point markers through the view's labels and other types through the
 * collections themselves. Serialize writes records one after another, and Deserialize feeds them
 * back through the same steps that add collections and sketches. The functions at the end turn an
 * image into a texture with power-of-two sides.
 */
#include <Engine/ApiImpl/MapViewMarkerCollections.h>

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <DBTools/WGS84Utils.h>
#include <Icon/BitmapImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Labels/ILabelItem.h>

#include <cstdint>

namespace qorImpl {

namespace {

// How the view reports a label of a marker collection: source 8 (engine services), param 12.
constexpr unsigned kMarkerLabelSource = 8;
constexpr unsigned kMarkerLabelParam = 12;
// Half the side of the square of labels a hit test asks the view for, in engine units.
constexpr int kLabelReach = 32;

} // namespace

// The sketch collections are owned through raw pointers and deleted here without a notice to the
// listener. Each slot is cleared before the next one is deleted.
CMapViewMarkerCollections::~CMapViewMarkerCollections()
{
    for (int type = 2; type >= 0; --type) {
        delete m_sketches[type];
        m_sketches[type] = nullptr;
    }
}

// Stands for no images at all. Sketches start from it and add their own settings function;
// Deserialize hands it to the record reader as the initial value.
qor::MarkerCollectionRenderSettings CMapViewMarkerCollections::DefaultRenderSettings()
{
    const qor::Image none(qor::kNoImageId);
    return qor::MarkerCollectionRenderSettings(none, qor::kNoImageId, none, 50, none, 300, none);
}

// The pointer leads into m_collections itself, so adding or removing a collection can leave it
// dangling. Do not keep it across such calls.
CMarkerCollection* CMapViewMarkerCollections::GetCollection(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return const_cast<CMarkerCollection*>(&m_collections[static_cast<size_t>(index)]);
}

// Sketch collections are not searched. Absence is a negative code, so callers must test for >= 0
// and not for non-zero.
int CMapViewMarkerCollections::IndexOf(const qor::IMarkerCollection& collection) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_collections[static_cast<size_t>(i)].Equals(collection))
            return i;
    return -11;
}

// The list gets a new wrapper around the same core, not the caller's object. Returns 0 when added,
// -5 when already listed, -15 for a collection without a usable core, -14 when memory runs out, or
// else the listener's own code.
int CMapViewMarkerCollections::AddCollection(const qor::IMarkerCollection& collection,
                                             const qor::MarkerCollectionRenderSettings& settings)
{
    if (IndexOf(collection) >= 0)
        return -5;
    // Only the engine's collections have a core the view can show.
    const auto* impl = dynamic_cast<const CMarkerCollection*>(&collection);
    if (!impl || !impl->GetCore())
        return -15;
    m_collections.push_back(CMarkerCollection(impl->GetCore()));
    // A failed push_back shows only in this flag. It is reset so that the next addition is not
    // taken for a failure as well.
    if (m_collections.is_alloc_failed()) {
        m_collections.set_alloc_failed(false);
        return -14;
    }
    // A collection the view cannot show does not stay in its list.
    if (m_listener)
        if (const int result = m_listener->CollectionAdded(*this, m_collections.back(), settings)) {
            m_collections.pop_back();
            return result;
        }
    return 0;
}

int CMapViewMarkerCollections::RemoveCollection(int index)
{
    if (index < 0 || index >= GetCount())
        return -14;
    // Copied before the erase, so the listener is told with a live collection while the list no
    // longer holds it. Later collections move down by one: after removing index 1, the former
    // index 2 is index 1.
    CMarkerCollection removed(m_collections[static_cast<size_t>(index)]);
    m_collections.erase(m_collections.begin() + index);
    if (m_listener)
        m_listener->CollectionRemoved(removed);
    return 0;
}

const qor::MarkerCollectionRenderSettings* CMapViewMarkerCollections::GetRenderSettings(int index) const
{
    const CMarkerCollection* collection = GetCollection(index);
    if (!m_listener || !collection || !collection->GetCore())
        return nullptr;
    // Settings belong to the pair of core and view, so the same collection can have others in
    // another view. The result points into that state and is no copy; it is null when the core has
    // no state for this view.
    const TMapViewState* state = collection->GetCore()->GetCurrentState(m_listener->GetParentView());
    return state ? &state->renderSettings : nullptr;
}

int CMapViewMarkerCollections::SetRenderSettings(int index, const qor::MarkerCollectionRenderSettings& settings)
{
    CMarkerCollection* collection = GetCollection(index);
    if (!m_listener || !collection)
        return -15;
    return collection->SetRenderSettings(m_listener->GetParentView(), settings);
}

bool CMapViewMarkerCollections::IsSketchesCollection(const qor::IMarkerCollection& collection) const
{
    for (const CMarkerSketches* sketches : m_sketches)
        if (sketches && sketches->Equals(collection))
            return true;
    return false;
}

// Without a core this returns the existing sketches of the type or creates them on first use. With
// a core it replaces what is there, so pointers returned earlier for that type become invalid. The
// result is null for a type outside 0 to 2, when Produce fails, or when the listener refuses. The
// slots change although the method is const.
CMarkerSketches* CMapViewMarkerCollections::CheckAndCreateSketch(int markerType,
                                                                 pz::shared_ptr<CMarkerCollectionCore> core) const
{
    if (markerType < 0 || markerType > 2)
        return nullptr;
    CMarkerSketches*& place = m_sketches[markerType];
    if (place && !core)
        return place;
    if (place) {
        // This wrapper holds the old core past the delete. The slot is emptied before the notice,
        // so a listener that calls back in finds no deleted object there.
        CMarkerCollection removed(place->GetCore());
        delete place;
        place = nullptr;
        if (m_listener)
            m_listener->CollectionRemoved(removed);
        // The listener may have put a sketch collection back in the meantime.
        if (place)
            return place;
    }
    CMarkerSketches* made = CMarkerSketches::Produce(static_cast<qor::EMarkerType>(markerType), std::move(core));
    delete place;
    place = made;
    if (!made)
        return nullptr;
    if (m_listener) {
        qor::MarkerCollectionRenderSettings settings = DefaultRenderSettings();
        // The function holds the core only weakly: a core keeps render settings per view, and a
        // strong reference inside them would make it keep itself alive. Once the core is gone, the
        // function answers null.
        const pz::weak_ptr<CMarkerCollectionCore> weak = made->GetCore();
        settings.markerRenderSettingsFunction =
            [weak](const qor::ApiRef<qor::Marker>& marker) -> const qor::MarkerRenderSettings* {
            const pz::shared_ptr<CMarkerCollectionCore> owner = weak.lock();
            return owner ? owner->GetSettings(marker) : nullptr;
        };
        if (m_listener->CollectionAdded(*this, *made, settings) != 0) {
            // Unshown sketches would take markers that no view draws.
            delete place;
            place = nullptr;
            return nullptr;
        }
    }
    return made;
}

const CMarkerCollection* CMapViewMarkerCollections::FindByCore(const CMarkerCollectionCore* core) const
{
    // Without this check a null core would match a listed collection that has no core.
    if (!core)
        return nullptr;
    for (const CMarkerCollection& collection : m_collections)
        if (collection.GetCore().get() == core)
            return &collection;
    for (const CMarkerSketches* sketches : m_sketches)
        if (sketches && sketches->GetCore().get() == core)
            return sketches;
    return nullptr;
}

void CMapViewMarkerCollections::SelectMarkerLabels(CMapView& view, const pz::Envelope<int>& area,
                                                   const TLabelVisitor& found) const
{
    view.SelectLabels(area, pz::Envelope<int>(), found);
}

// A label knows its core and position but not which marker it stands for, so the core's
// coordinates are searched for that position. A label adds at most one match, the first marker,
// part and coordinate found there.
void CMapViewMarkerCollections::HitTestLabel(ILabelItem* label, const pz::Vec2<int>& centre,
                                             qor::IList<qor::IMarkerMatch>& matches,
                                             const CMarkerCore* excluded) const
{
    const auto* point = label ? dynamic_cast<const CDataProvider_Points::CPoint*>(label->GetTileObject()) : nullptr;
    if (!point)
        return;
    // The core may be gone while its label is still around. The lock then gives null, FindByCore
    // answers null too, and the method ends before core is dereferenced.
    const pz::shared_ptr<CMarkerCollectionCore> core = point->GetCollectionCore().lock();
    const CMarkerCollection* collection = FindByCore(core.get());
    if (!collection)
        return;
    const pz::Vec2<int> position = point->GetPos();
    // A group of several markers is a match of its own kind.
    const int kind = point->GetMarkerCount();
    // A count of 0 or 1 gives type 1; a count of 5 gives type 2.
    const int type = kind == 0 || kind == 1 ? 1 : 2;

    // Held for the whole walk, because the counts are read once and the marker pointers are used
    // until the match is appended.
    CMarkerCollectionCore::TReadHold hold(*core);
    for (unsigned m = 0, count = core->GetMarkerCount(); m < count; ++m) {
        const CMarker* marker = core->GetMarker(m);
        const CMarkerCore* markerCore = marker ? marker->GetCore() : nullptr;
        if (!markerCore)
            continue;
        for (size_t p = 0; p < markerCore->m_parts.size(); ++p) {
            const CMarkerCore::TPart& part = markerCore->m_parts[p];
            for (unsigned i = 0, n = part.Size(); i < n; ++i) {
                // Compared exactly, with no tolerance: a label at a position that is no marker's
                // coordinate gives no match.
                if (part.coordinates[i] != position)
                    continue;
                // Ends the search for this label, so another marker at the same position is not
                // reported in place of the excluded one.
                if (markerCore == excluded)
                    return;
                const int distance = static_cast<int>(CWGS84Utils::GetGlobalDistMWGS84(centre, position));
                matches.AppendItem(CMarkerMatch(*marker, *collection, static_cast<int>(m), static_cast<int>(p),
                                                static_cast<int>(i), type, distance, position));
                return;
            }
        }
    }
}

// Without a view every collection tests the area itself. With one, point collections are left out
// of the later loops, since their markers are matched through labels.
void CMapViewMarkerCollections::HitTest(const qor::IRectangleGeographicArea& area,
                                        qor::IList<qor::IMarkerMatch>& matches, const qor::IMarker* excluded) const
{
    CMapView* view = m_listener ? m_listener->GetParentView() : nullptr;
    if (!view) {
        for (const CMarkerCollection& collection : m_collections)
            collection.HitTest(area, matches, excluded);
        for (const CMarkerSketches* sketches : m_sketches)
            if (sketches)
                sketches->HitTest(area, matches, excluded);
        return;
    }
    // With left 2000000000 and right 2100000000 the sum 4100000000 is beyond an int, but its half,
    // 2050000000, fits again.
    const pz::Envelope<int> envelope = CRectangleGeographicArea(area).ToMapEnvelope(true);
    // Summed in 64 bits: two far corners overflow an int.
    const pz::Vec2<int> c(static_cast<int>((int64_t(envelope.left) + envelope.right) / 2),
                          static_cast<int>((int64_t(envelope.top) + envelope.bottom) / 2));
    const auto* excludedMarker = dynamic_cast<const CMarker*>(excluded);
    const CMarkerCore* excludedCore = excludedMarker ? excludedMarker->GetCore() : nullptr;
    // For points only the centre of the area counts, not its size: a centre x of 1000 asks for
    // labels from 968 to 1032.
    const pz::Envelope<int> near(c.x - kLabelReach, c.y - kLabelReach, c.x + kLabelReach, c.y + kLabelReach, false);
    SelectMarkerLabels(*view, near, [&](ILabelItem* label, unsigned int source, unsigned int param) {
        // Only the low byte of the source is compared, so 0x108 passes as 8, while param has to
        // match in full.
        if ((source & 0xFFu) == kMarkerLabelSource && param == kMarkerLabelParam)
            HitTestLabel(label, c, matches, excludedCore);
    });
    for (const CMarkerCollection& collection : m_collections)
        if (collection.GetType() != qor::MT_Point)
            collection.HitTest(area, matches, excluded);
    for (const CMarkerSketches* sketches : m_sketches)
        if (sketches && sketches->GetType() != qor::MT_Point)
            sketches->HitTest(area, matches, excluded);
}

// Records follow each other with no count in front. The first one that fails ends the writing with
// its code, and the caller's buffer is still untouched then, because everything goes to a local
// stream first.
int CMapViewMarkerCollections::Serialize(qor::IDataBuffer& buffer) const
{
    CMapView* view = m_listener ? m_listener->GetParentView() : nullptr;
    if (!m_listener)
        return -15;
    pz::BinMem stream;
    const auto write = [&stream, view](const CMarkerCollection& collection) {
        const TMapViewState* state = collection.GetCore() ? collection.GetCore()->GetCurrentState(view) : nullptr;
        return state ? collection.Serialize(stream, state->renderSettings) : -15;
    };
    for (const CMarkerCollection& collection : m_collections)
        if (const int result = write(collection))
            return result;
    // Sketches without markers are skipped, while empty ordinary collections are written.
    for (const CMarkerSketches* sketches : m_sketches)
        if (sketches && sketches->GetCount() > 0)
            if (const int result = write(*sketches))
                return result;
    if (auto* own = dynamic_cast<CDataBuffer*>(&buffer)) {
        own->AttachFrom(stream);
        return 0;
    }
    return buffer.SetData(stream.GetBuffer(), static_cast<int>(stream.GetSize()));
}

int CMapViewMarkerCollections::ReadRecord(pz::BinMem& stream, CMarkerCollection& collection,
                                          qor::MarkerCollectionRenderSettings& settings, bool& isSketch)
{
    return collection.Deserialize(stream, settings, isSketch);
}

// Adds to what the view already shows. An empty buffer is a success that adds nothing. When a
// record fails, those read before it stay in place.
int CMapViewMarkerCollections::Deserialize(const qor::IDataBuffer& buffer)
{
    const int size = buffer.GetSize();
    if (size <= 0 || !buffer.GetBytes())
        return 0;
    pz::BinMem stream(const_cast<void*>(buffer.GetBytes()), static_cast<unsigned long>(size), false);
    while (stream.Tell() < stream.GetSize()) {
        const long before = stream.Tell();
        CMarkerCollection collection;
        qor::MarkerCollectionRenderSettings settings = DefaultRenderSettings();
        bool isSketch = false;
        if (const int result = ReadRecord(stream, collection, settings, isSketch))
            return result;
        // Outside bytes: a record that reads nothing would be read for ever.
        if (stream.Tell() <= before)
            return -15;
        // A record the view cannot show ends the reading like a bad one; one already listed stays once.
        if (isSketch && collection.GetCore()) {
            // Sketches of no marker type are a bad record, not a refusal.
            const int type = collection.GetCore()->GetType();
            if (type < qor::MT_Point || type > qor::MT_Polygon)
                return -15;
            // Passing the core makes the record replace any sketches of that type instead of
            // joining them.
            if (!CheckAndCreateSketch(type, collection.GetCore()))
                return -14;
        } else if (const int result = AddCollection(collection, settings)) {
            if (result != -5)
                return result;
        }
    }
    return 0;
}

// Ties go up: 5 gives 4, but 6, equally far from 4 and 8, gives 8. Zero and negative sizes give 1,
// and the result never exceeds 2^30.
int NearestPowerOfTwo(int n)
{
    if (n <= 1)
        return 1;
    // Needs 64 bits: for n = 2147483647 the upper candidate is 2^31, which an int cannot hold. It
    // is the nearer one and is then cut to 2^30.
    int64_t lower = 1;
    while (lower * 2 <= n)
        lower *= 2;
    if (lower == n)
        return n;
    const int64_t upper = lower * 2;
    const int64_t chosen = (n - lower < upper - n) ? lower : upper;
    return chosen > (int64_t(1) << 30) ? (1 << 30) : static_cast<int>(chosen);
}

namespace {

bool MakeRgbaSurface(icon::CBitmapImpl& surface, int width, int height)
{
    // The qualified name calls the base class's Create even if CBitmapImpl has one of its own.
    return surface.pz::Offscreen::Create(width, height, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctRGB, 4);
}

void SetLastApiError(int code)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, code, __FILE__, nullptr);
}

} // namespace

unsigned CreateTexture(const qor::Image& image, renderer::IRenderer* renderer)
{
    return CreateTexture(image, renderer, &MakeRgbaSurface);
}

// Returns 0 whenever no texture results. The icon is drawn into a surface whose sides are rounded
// separately, so a 100 by 60 icon gets one of 128 by 64.
unsigned CreateTexture(const qor::Image& image, renderer::IRenderer* renderer,
                       bool (*makeSurface)(icon::CBitmapImpl& surface, int width, int height))
{
    const qor::IIcon* icon = image.getConst();
    if (!icon || !renderer || !makeSurface)
        return 0;
    const qor::SizeType<int> size = icon->GetSize();
    const int width = NearestPowerOfTwo(size.width);
    const int height = NearestPowerOfTwo(size.height);
    icon::CBitmapImpl surface;
    if (!makeSurface(surface, width, height))
        return 0;
    // The surface comes from a function the caller can supply, so its depth is checked here rather
    // than assumed.
    const pz::Offscreen::PColorDepth depth = surface.GetColorDepth();
    if (depth == pz::Offscreen::clrDepth64k || depth == pz::Offscreen::clrDepthRGB) {
        SetLastApiError(-4);
        return 0;
    }
    // A result of zero is recorded as the last error code too, but only a negative one stops the
    // loading.
    const int rendered = icon->Render(surface);
    if (rendered <= 0)
        SetLastApiError(rendered);
    if (rendered < 0)
        return 0;
    renderer::IRenderer::TTextureParam param;
    param.width = surface.GetWidth();
    param.height = surface.GetHeight();
    param.format = renderer::IRenderer::TColorFormat(0x4200);
    const uint32 id = renderer->LoadTexture(param, &surface);
    // The renderer's refusal is not an id: the settings record keeps 0 for none.
    return id == 0xFFFFFFFFu ? 0 : id;
}

} // namespace qorImpl
