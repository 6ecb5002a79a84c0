#pragma once
// The engine's markers: CMarker is a thin API handle over a CMarkerCore that every handle of the
// same marker shares (the application's handles, the copies in collections, hit results and
// paths). A change through any handle tells each collection holding the marker which tiles it
// touches. The core's id is its address.
//
// Edits run on the API thread; the tiles of the holding collections read the core on loader
// threads, so every change is made under the write hold of each holding collection core.
#include <API/Marker.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <cstdint>

namespace qorImpl {

class CMarkerCollectionCore;

// A process-wide count raised after every change to any marker's parts, points or area, to the
// core a handle holds through the API (Assign, or a core made for a handle without one), and to
// the markers a collection holds. What is derived from markers (a collection's hit index) stays
// valid while the count stays as it was when it was made: a marker may be edited through any
// handle, also one its collections are not told of. Copying handles inside the engine (hit
// results, lists) is no change: a collection's own entries change only through the collection.
uint64_t MarkerEditCount();
void NoteMarkerEdit();

class CMarkerCore : public pzAlloc {
public:
    struct TPart {
        // Engine units (1/3,200,000 degree), x longitude, y latitude. A part of three or more
        // points stores one more element after the last: a copy of the first, closing the ring.
        pz::vector<pz::Vec2<int>> coordinates;
        // All zero for an empty part.
        pz::Envelope<int> envelope;

        // The points counted, without the closing copy (storage never holds 3 elements).
        unsigned Size() const
        {
            const unsigned n = static_cast<unsigned>(coordinates.size());
            return n >= 4 ? n - 1 : n;
        }
    };

    // Lists collection once and refreshes the marker's tiles there.
    void MarkerAddedToCollection(pz::shared_ptr<CMarkerCollectionCore> collection, unsigned index);
    // With refresh the marker's tiles there are refreshed first; collection is unlisted once no
    // copy of the marker remains in it (the copy at index counts as gone). Counts as a change.
    void MarkerDeletedFromCollection(CMarkerCollectionCore* collection, unsigned index, bool refresh);

    pz::vector<TPart> m_parts;
    pz::Envelope<int> m_area;
    pz::vector<pz::weak_ptr<CMarkerCollectionCore>> m_collections;
    pz::StringA m_name;
    // Raised by each geometry change and each removal from a collection: tiles keep the value they
    // were built from.
    uint32_t m_changeCount = 0;
};

class CMarker : public qor::IMarker, public pzAlloc {
public:
    // A handle on a new, empty core; null when none can be made.
    static CMarker* Produce();

    explicit CMarker(bool createCore = true);
    explicit CMarker(pz::shared_ptr<CMarkerCore> core) : m_core(std::move(core)) {}
    CMarker(const CMarker& other) : m_core(other.m_core) {}
    CMarker& operator=(const CMarker& other)
    {
        m_core = other.m_core;
        return *this;
    }
    ~CMarker() override = default;

    int Assign(const qor::IMarker& other) override;
    bool Equals(const qor::IMarker& other) const override;
    long long GetId() const override;
    int GetPartCount() const override;
    int DelPart(int part) override;
    int GetCoordinates(qor::IList<qor::ICoordinates>& list, int part) const override;
    void GetArea(qor::IRectangleGeographicArea& area) const override;
    void GetArea(qor::IRectangleGeographicArea& area, int part) const override;
    int SetCoordinates(const qor::IList<qor::ICoordinates>& list, int part) override;
    int AddCoordinate(const qor::ICoordinates& c, int index, int part) override;
    int DelCoordinate(int index, int part) override;
    int UpdCoordinate(const qor::ICoordinates& c, int index, int part) override;
    qor::String GetName() const override;
    int SetName(const qor::IString& name) override;
    int SetName(const char* name) override;
    void Release() override { delete this; }

    // The core, made (empty) when the handle has none; null only without memory.
    const pz::shared_ptr<CMarkerCore>& GetCore();
    // Possibly null.
    const CMarkerCore* GetCore() const { return m_core.get(); }
    pz::shared_ptr<const CMarkerCore> GetCoreRef() const { return m_core; }

private:
    pz::shared_ptr<CMarkerCore> m_core;
};

// The part's envelope from its points (all zero when it has none), and the marker's area as the
// union of its parts' envelopes. A part whose only point is (0, 0) has the all-zero envelope too:
// the area takes the parts by their points, not by that value.
void ComputeMarkerPartEnvelope(CMarkerCore::TPart& part);
void ComputeMarkerArea(CMarkerCore& core);
// Some part holds a point: m_area is a box, not the all-zero "none".
bool MarkerHasPoints(const CMarkerCore& core);

// Degrees to engine units, halves away from zero.
pz::Vec2<int> MarkerUnitsOf(const qor::ICoordinates& c);

} // namespace qorImpl
