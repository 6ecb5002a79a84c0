#include <Engine/ApiImpl/MarkerImpl.h>

#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Math/EnvelopeBuilder.h>

#include <algorithm>
#include <atomic>

namespace qorImpl {

namespace {

std::atomic<uint64_t> s_markerEdits{0};

using TEnvelope = pz::Envelope<int>;
using TPoint = pz::Vec2<int>;
using THolders = pz::vector<pz::shared_ptr<CMarkerCollectionCore>>;

TEnvelope MarkerPointEnvelope(const TPoint& p) { return TEnvelope(p.x, p.y, p.x, p.y, false); }

// Grows a non-empty envelope over p (a point at the origin included).
void Grow(TEnvelope& e, const TPoint& p)
{
    e.left = std::min(e.left, p.x);
    e.right = std::max(e.right, p.x);
    e.top = std::min(e.top, p.y);
    e.bottom = std::max(e.bottom, p.y);
}

// Grows e over p; held tells whether e already covers a point, since its all-zero value is a
// point at the origin as well as no box.
void Extend(TEnvelope& e, bool held, const TPoint& p)
{
    if (held)
        Grow(e, p);
    else
        e = MarkerPointEnvelope(p);
}

// Room for count points and the closing copy, so that closing never fails.
bool Reserve(pz::vector<TPoint>& coordinates, unsigned count)
{
    coordinates.reserve(count + 1);
    return coordinates.capacity() >= count + 1;
}

// Room for one more point after size and the closing copy. Past the vector's own doubling a part
// grown point by point takes half its capacity again, so that its points are not moved every
// 1000 appends (quadratic in the part's size); when that much cannot be had, just what this point
// needs.
bool ReserveToAppend(pz::vector<TPoint>& coordinates, unsigned size)
{
    const size_t need = size_t(size) + 2;
    const size_t capacity = coordinates.capacity();
    if (capacity >= need)
        return true;
    if (capacity >= 1000) {
        coordinates.reserve(std::max(need, capacity + capacity / 2));
        if (coordinates.capacity() >= need)
            return true;
        coordinates.get_allocator().set_alloc_failed(false);
    }
    return Reserve(coordinates, size + 1);
}

// Drops the closing copy: the storage then holds exactly the points.
void Open(CMarkerCore::TPart& part) { part.coordinates.resize(part.Size()); }

// A part of three or more points is followed by a copy of its first (room reserved).
void Close(pz::vector<TPoint>& coordinates)
{
    if (coordinates.size() >= 3)
        coordinates.push_back(coordinates[0]);
}

// Gathers the live collections holding the marker, each once; false when the heap refused the
// list, so that an edit fails before it changes anything rather than leave a holder out.
bool Holders(const CMarkerCore& core, THolders& holders)
{
    for (const pz::weak_ptr<CMarkerCollectionCore>& weak : core.m_collections)
        if (pz::shared_ptr<CMarkerCollectionCore> strong = weak.lock()) {
            const size_t before = holders.size();
            holders.push_back(strong);
            if (holders.size() != before + 1)
                return false;
        }
    return true;
}

// The write holds of the holding collections (and extra) for one change, taken in address order
// so that two changes never wait on each other crosswise. It needs no memory of its own, so a
// refused request can never leave a hold untaken or taken for good, and it leaves the holders in
// their order, the order of the refreshes.
class THolderWrites {
public:
    explicit THolderWrites(const THolders& holders, const CMarkerCollectionCore* extra = nullptr)
        : m_holders(holders), m_extra(extra)
    {
        ForEach([](const CMarkerCollectionCore& c) { c.LockForWrite(); });
    }
    ~THolderWrites()
    {
        ForEach([](const CMarkerCollectionCore& c) { c.UnlockWrite(); });
    }
    THolderWrites(const THolderWrites&) = delete;
    THolderWrites& operator=(const THolderWrites&) = delete;

private:
    // Each distinct core once, by ascending address (a marker has few holders).
    template <class F> void ForEach(F f) const
    {
        const CMarkerCollectionCore* last = nullptr;
        for (;;) {
            const CMarkerCollectionCore* next = nullptr;
            auto consider = [&](const CMarkerCollectionCore* c) {
                if (c && (!last || c > last) && (!next || c < next))
                    next = c;
            };
            for (const auto& h : m_holders)
                consider(h.get());
            consider(m_extra);
            if (!next)
                return;
            f(*next);
            last = next;
        }
    }

    const THolders& m_holders;
    const CMarkerCollectionCore* m_extra;
};

// The refresh of a whole area: points everywhere, lines for polyline and polygon collections,
// areas for polygon collections.
void AreaRefresh(const THolders& holders, const TEnvelope& envelope)
{
    for (const auto& h : holders) {
        h->RefreshKind(0, envelope);
        if (h->GetType() == 1 || h->GetType() == 2)
            h->RefreshKind(1, envelope);
        if (h->GetType() == 2)
            h->RefreshKind(2, envelope);
    }
}

void TypedRefresh(const THolders& holders, int kind, const TEnvelope& envelope)
{
    for (const auto& h : holders)
        h->RefreshKind(kind, envelope);
}

int LargestType(const THolders& holders)
{
    int g = 0;
    for (const auto& h : holders)
        g = std::max(g, h->GetType());
    return g;
}

// The tiles a point change touches: the point itself for the point tiles and, in line and
// polygon collections, the segments that meet it (the closing segment of a ring too). n is the
// point's position in a part of s points; start covers the point (an old and a new position for
// a move).
void NeighbourRefresh(const THolders& holders, int g, const pz::vector<TPoint>& c, unsigned n, unsigned s,
                      const TEnvelope& start)
{
    TypedRefresh(holders, 0, start);
    if (g < 1)
        return;
    TEnvelope e = start;
    if (n > 0 && n + 1 < s) {
        Grow(e, c[n - 1]);
        Grow(e, c[n + 1]);
        TypedRefresh(holders, 1, e);
        if (g == 2)
            TypedRefresh(holders, 2, e);
    } else if (n > 0 && n + 1 == s) {
        Grow(e, c[n - 1]);
        if (g == 1)
            TypedRefresh(holders, 1, e);
        if (g == 2) {
            Grow(e, c[0]);
            TypedRefresh(holders, 1, e);
            TypedRefresh(holders, 2, e);
        }
    } else if (n == 0) {
        if (g == 1) {
            if (s > 1)
                Grow(e, c[1]);
            TypedRefresh(holders, 1, e);
        }
        if (g == 2) {
            Grow(e, c[s - 1]);
            Grow(e, c[s > 1 ? 1 : 0]);
            TypedRefresh(holders, 1, e);
            TypedRefresh(holders, 2, e);
        }
    }
}

// The checks of an edit that may append a part: a core, part at most the part count, and the
// live holders gathered. 0, -14 or -12.
int BeginPartEdit(const pz::shared_ptr<CMarkerCore>& core, int part, THolders& holders)
{
    if (!core)
        return -14;
    if (static_cast<unsigned>(part) > core->m_parts.size())
        return -12;
    return Holders(*core, holders) ? 0 : -14;
}

bool Below(int value, size_t count) { return static_cast<unsigned>(value) < count; }

// A change of one existing point: the range checks, the refreshes of its neighbours before the
// change (the envelope from its old place to `to`, when it moves), then change(part, position)
// under the holders' write holds, and the envelopes made again.
template <class F>
int ChangePoint(const pz::shared_ptr<CMarkerCore>& core, int index, int part, const TPoint* to, F change)
{
    if (!core)
        return -14;
    if (!Below(part, core->m_parts.size()) || !Below(index, core->m_parts[static_cast<unsigned>(part)].Size()))
        return -12;
    CMarkerCore::TPart& p = core->m_parts[static_cast<unsigned>(part)];
    const unsigned n = static_cast<unsigned>(index);
    TEnvelope start = MarkerPointEnvelope(p.coordinates[n]);
    if (to)
        Grow(start, *to);
    THolders holders;
    if (!Holders(*core, holders))
        return -14;
    NeighbourRefresh(holders, LargestType(holders), p.coordinates, n, p.Size(), start);
    THolderWrites hold(holders);
    change(p, n);
    ComputeMarkerPartEnvelope(p);
    ComputeMarkerArea(*core);
    ++core->m_changeCount;
    return 0;
}

} // namespace

uint64_t MarkerEditCount() { return s_markerEdits.load(std::memory_order_acquire); }

void NoteMarkerEdit() { s_markerEdits.fetch_add(1, std::memory_order_acq_rel); }

void ComputeMarkerPartEnvelope(CMarkerCore::TPart& part)
{
    const unsigned n = part.Size();
    part.envelope = TEnvelope();
    if (n == 0)
        return;
    part.envelope = MarkerPointEnvelope(part.coordinates[0]);
    for (unsigned i = 1; i < n; ++i)
        Grow(part.envelope, part.coordinates[i]);
}

void ComputeMarkerArea(CMarkerCore& core)
{
    pz::EnvelopeBuilder<int> area;
    for (const CMarkerCore::TPart& part : core.m_parts)
        if (part.Size() > 0)
            area.Add(part.envelope);
    core.m_area = area.Get();
    NoteMarkerEdit();
}

bool MarkerHasPoints(const CMarkerCore& core)
{
    return std::any_of(core.m_parts.begin(), core.m_parts.end(),
                       [](const CMarkerCore::TPart& part) { return part.Size() > 0; });
}


pz::Vec2<int> MarkerUnitsOf(const qor::ICoordinates& c)
{
    return TPoint(DegreesToUnits(c.GetLongitude()), DegreesToUnits(c.GetLatitude()));
}

void CMarkerCore::MarkerAddedToCollection(pz::shared_ptr<CMarkerCollectionCore> collection, unsigned index)
{
    if (!collection)
        return;
    bool listed = false;
    for (const pz::weak_ptr<CMarkerCollectionCore>& weak : m_collections)
        if (weak.lock().get() == collection.get()) {
            listed = true;
            break;
        }
    if (!listed)
        m_collections.push_back(pz::weak_ptr<CMarkerCollectionCore>(collection));
    collection->RefreshMarker(index, -1);
}

void CMarkerCore::MarkerDeletedFromCollection(CMarkerCollectionCore* collection, unsigned index, bool refresh)
{
    if (refresh && collection)
        collection->RefreshMarker(index, -1);
    // The removal cannot fail: a list the heap cut short still holds what it gathered.
    THolders holders;
    (void)Holders(*this, holders);
    THolderWrites hold(holders, collection);
    ++m_changeCount;
    // A marker added twice stays listed while the collection still holds the other copy, so that
    // its later edits keep refreshing the tiles there.
    if (!collection || collection->CountCopies(this, index) > 0)
        return;
    for (size_t i = 0; i < m_collections.size(); ++i)
        if (m_collections[i].lock().get() == collection) {
            m_collections.erase(m_collections.begin() + i);
            return;
        }
}

CMarker* CMarker::Produce()
{
    CMarker* marker = new CMarker(true);
    if (marker && !marker->m_core) {
        delete marker;
        return nullptr;
    }
    return marker;
}

CMarker::CMarker(bool createCore)
{
    if (createCore)
        m_core = pz::make_shared<CMarkerCore>();
}

const pz::shared_ptr<CMarkerCore>& CMarker::GetCore()
{
    if (!m_core) {
        m_core = pz::make_shared<CMarkerCore>();
        NoteMarkerEdit();
    }
    return m_core;
}

int CMarker::Assign(const qor::IMarker& other)
{
    const CMarker* o = dynamic_cast<const CMarker*>(&other);
    if (!o)
        return -15;
    m_core = o->m_core;
    NoteMarkerEdit();
    return 0;
}

bool CMarker::Equals(const qor::IMarker& other) const
{
    const CMarker* o = dynamic_cast<const CMarker*>(&other);
    return o && o->m_core.get() == m_core.get();
}

long long CMarker::GetId() const { return static_cast<long long>(reinterpret_cast<intptr_t>(m_core.get())); }

int CMarker::GetPartCount() const { return m_core ? static_cast<int>(m_core->m_parts.size()) : 0; }

int CMarker::GetCoordinates(qor::IList<qor::ICoordinates>& list, int part) const
{
    if (!m_core || !Below(part, m_core->m_parts.size()))
        return -12;
    const CMarkerCore::TPart& p = m_core->m_parts[static_cast<unsigned>(part)];
    const unsigned n = p.Size();
    list.ToStd().reserve(list.ToStd().size() + n);
    for (unsigned i = 0; i < n; ++i) {
        const int result = list.AppendItem(CCoordinates(p.coordinates[i], 0.0));
        if (result != 0)
            return result;
    }
    return 0;
}

void CMarker::GetArea(qor::IRectangleGeographicArea& area) const
{
    area.Assign(m_core ? CRectangleGeographicArea(m_core->m_area) : CRectangleGeographicArea());
}

void CMarker::GetArea(qor::IRectangleGeographicArea& area, int part) const
{
    if (!m_core || !Below(part, m_core->m_parts.size()))
        area.Assign(CRectangleGeographicArea());
    else
        area.Assign(CRectangleGeographicArea(m_core->m_parts[static_cast<unsigned>(part)].envelope));
}

int CMarker::SetCoordinates(const qor::IList<qor::ICoordinates>& list, int part)
{
    const pz::shared_ptr<CMarkerCore>& core = GetCore();
    THolders holders;
    if (const int result = BeginPartEdit(core, part, holders))
        return result;
    const unsigned at = static_cast<unsigned>(part);
    const bool exists = at < core->m_parts.size();
    if (exists)
        AreaRefresh(holders, core->m_parts[at].envelope);

    CMarkerCore::TPart made;
    const int count = std::max(list.GetCount(), 0);
    bool converted = Reserve(made.coordinates, static_cast<unsigned>(count));
    for (int i = 0; converted && i < count; ++i)
        if (const qor::ICoordinates* c = list.GetItem(i))
            made.coordinates.push_back(MarkerUnitsOf(*c));
    ComputeMarkerPartEnvelope(made);
    Close(made.coordinates);

    {
        THolderWrites hold(holders);
        if (exists) {
            core->m_parts.erase(core->m_parts.begin() + at);
            ++core->m_changeCount;
        }
        if (converted) {
            const size_t before = core->m_parts.size();
            core->m_parts.insert(core->m_parts.begin() + at, std::move(made));
            converted = core->m_parts.size() == before + 1;
        }
        ComputeMarkerArea(*core);
        if (!converted)
            return -14;
        ++core->m_changeCount;
    }
    AreaRefresh(holders, core->m_parts[at].envelope);
    return 0;
}

int CMarker::AddCoordinate(const qor::ICoordinates& c, int index, int part)
{
    const pz::shared_ptr<CMarkerCore>& core = GetCore();
    THolders holders;
    if (const int result = BeginPartEdit(core, part, holders))
        return result;
    const unsigned at = static_cast<unsigned>(part);
    const int g = LargestType(holders);
    const TPoint point = MarkerUnitsOf(c);
    unsigned n = 0;
    {
        THolderWrites hold(holders);
        const bool appended = at == core->m_parts.size();
        if (appended) {
            const size_t before = core->m_parts.size();
            core->m_parts.push_back(CMarkerCore::TPart());
            if (core->m_parts.size() == before)
                return -14;
            NoteMarkerEdit();
        }
        CMarkerCore::TPart& p = core->m_parts[at];
        const unsigned size = p.Size();
        // A part with points is enough; only a first point walks the other parts.
        const bool areaHeld = size > 0 || MarkerHasPoints(*core);
        if (!ReserveToAppend(p.coordinates, size)) {
            // A part appended for the point goes again: a refused insertion changes nothing.
            if (appended)
                core->m_parts.pop_back();
            return -14;
        }
        Open(p);
        n = Below(index, size) ? static_cast<unsigned>(index) : size;
        p.coordinates.insert(p.coordinates.begin() + n, point);
        Close(p.coordinates);
        Extend(p.envelope, size > 0, point);
        Extend(core->m_area, areaHeld, point);
        ++core->m_changeCount;
        NoteMarkerEdit();
    }
    const CMarkerCore::TPart& p = core->m_parts[at];
    NeighbourRefresh(holders, g, p.coordinates, n, p.Size(), MarkerPointEnvelope(point));
    return 0;
}

int CMarker::DelCoordinate(int index, int part)
{
    return ChangePoint(GetCore(), index, part, nullptr, [](CMarkerCore::TPart& p, unsigned n) {
        Open(p);
        p.coordinates.erase(p.coordinates.begin() + n);
        Close(p.coordinates);
    });
}

int CMarker::UpdCoordinate(const qor::ICoordinates& c, int index, int part)
{
    const TPoint point = MarkerUnitsOf(c);
    return ChangePoint(GetCore(), index, part, &point, [&point](CMarkerCore::TPart& p, unsigned n) {
        p.coordinates[n] = point;
        if (n == 0 && p.Size() >= 3)
            p.coordinates[p.Size()] = point;
    });
}

int CMarker::DelPart(int part)
{
    const pz::shared_ptr<CMarkerCore>& core = GetCore();
    if (!core)
        return -14;
    if (!Below(part, core->m_parts.size()))
        return -12;
    THolders holders;
    if (!Holders(*core, holders))
        return -14;
    AreaRefresh(holders, core->m_parts[static_cast<unsigned>(part)].envelope);
    THolderWrites hold(holders);
    core->m_parts.erase(core->m_parts.begin() + part);
    ComputeMarkerArea(*core);
    ++core->m_changeCount;
    return 0;
}

qor::String CMarker::GetName() const
{
    const char* name = m_core ? m_core->m_name.GetPtr() : "";
    TLent<qor::IString> text = SDK::GetApiString(name);
    return text.get() ? qor::String(text->GetData(), text->GetLength()) : qor::String(name);
}

int CMarker::SetName(const qor::IString& name)
{
    pz::StringA utf8;
    {
        TLent<const pz::StringA> text = SDK::GetSdkString(name);
        const bool copied = text.get() ? utf8.SetString(text->GetPtr())
                                       : utf8.SetString(name.ConvertToString(0, -1).c_str());
        if (!copied)
            return -14;
    }
    return SetName(utf8.GetPtr());
}

int CMarker::SetName(const char* name)
{
    const pz::shared_ptr<CMarkerCore>& core = GetCore();
    if (!core)
        return -14;
    // The copy is made before anything changes: a refused one keeps the old name.
    pz::StringA text;
    if (!text.SetString(name ? name : ""))
        return -14;
    THolders holders;
    if (!Holders(*core, holders))
        return -14;
    THolderWrites hold(holders);
    core->m_name = std::move(text);
    return 0;
}

} // namespace qorImpl
