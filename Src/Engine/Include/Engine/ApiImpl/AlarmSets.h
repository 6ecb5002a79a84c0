#pragma once
// The two alarm sets of an alarm service: the landmarks (from watched stores and the map's points
// of interest, the five most important kept) and the overlay items (no bound). Each keeps its
// current alarms, the former ones no longer current (passed over, distance 0 once detected) and
// the tiles its last search read; the application reads both lists through their reference
// lists. The service (AlarmServiceLandmarks.cpp, AlarmServiceOverlays.cpp) fills them.
#include <API/AlarmService.h>
#include <API/CoordinatesReferenceList.h>
#include <API/LandmarkPosition.h>
#include <API/OverlayItem.h>
#include <API/Position.h>
#include <DataProvider/Tile.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkPositionImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <utility>

namespace qorImpl {

class IAlarmServiceCore;

// An entry of an alarm list: it deletes itself at its last Release, so that a handle the
// application took keeps it alive after the list dropped it, with or without an SDK.
template <class Impl> class TAlarmEntry final : public Impl {
public:
    using Impl::Impl;
    int getPointerManagement() const override { return 1; }
};

// The list's reference on an entry.
template <class Impl> class TAlarmRef {
public:
    TAlarmRef() = default;
    // Takes over the maker's reference.
    explicit TAlarmRef(Impl* adopted) : m_entry(adopted) {}
    TAlarmRef(TAlarmRef&& other) noexcept : m_entry(std::exchange(other.m_entry, nullptr)) {}
    TAlarmRef& operator=(TAlarmRef&& other) noexcept
    {
        if (this != &other) {
            Drop();
            m_entry = std::exchange(other.m_entry, nullptr);
        }
        return *this;
    }
    TAlarmRef(const TAlarmRef&) = delete;
    TAlarmRef& operator=(const TAlarmRef&) = delete;
    ~TAlarmRef() { Drop(); }

    template <class... A> static TAlarmRef Make(A&&... args)
    {
        return TAlarmRef(new TAlarmEntry<Impl>(std::forward<A>(args)...));
    }
    Impl* get() const { return m_entry; }
    Impl* operator->() const { return m_entry; }
    Impl& operator*() const { return *m_entry; }

private:
    void Drop()
    {
        if (m_entry)
            std::exchange(m_entry, nullptr)->Release();
    }
    Impl* m_entry = nullptr;
};

// A list of alarm entries as the application reads it.
template <class I, class Impl> class TAlarmReferenceList : public qor::ICoordinatesReferenceList<I> {
public:
    explicit TAlarmReferenceList(const qor::IAlarmService& owner) : m_owner(owner) {}

    void Release() override {}
    const qor::ICoordinates& GetReferenceCoordinates() const override
    {
        if (const std::shared_ptr<qor::sense::IPosition> position = m_owner.GetReferencePosition())
            m_reference.Assign(position->getLatitude(), position->getLongitude(), 0.0, 0);
        return m_reference;
    }
    int GetCount() const override { return int(m_items.size()); }
    const I* GetItem(int index) const override
    {
        return index >= 0 && index < GetCount() ? m_items[size_t(index)].get() : nullptr;
    }

    pz::vector<TAlarmRef<Impl>> m_items;

private:
    const qor::IAlarmService& m_owner;
    // The invalid coordinates until the first reference position.
    mutable CCoordinates m_reference{2147483647.0, 2147483647.0, 0.0};
};

// What both sets share: the lists, the tile domain, the reset and the passed-over detection.
template <class I, class Impl> class TAlarmSet : public pzAlloc {
public:
    using TList = TAlarmReferenceList<I, Impl>;

    explicit TAlarmSet(const qor::IAlarmService& owner) : m_alarms(owner), m_passedOver(owner) {}
    TAlarmSet(const TAlarmSet&) = delete;
    TAlarmSet& operator=(const TAlarmSet&) = delete;

    bool HasAny() const { return !m_alarms.m_items.empty() || !m_passedOver.m_items.empty(); }

    TList m_alarms;
    TList m_passedOver;
    pz::vector<pz::shared_ptr<dp::ITile>> m_domain;

protected:
    // clearAll false: the current alarms become the passed-over list as they are; true: both
    // lists empty. The tiles of the last search go either way.
    void ResetLists(bool clearAll)
    {
        m_passedOver.m_items.clear();
        if (!clearAll)
            m_passedOver.m_items.swap(m_alarms.m_items);
        m_alarms.m_items.clear();
        m_domain.clear();
    }
    // Keeps in the passed-over list, in its order, only the entries that are no current alarm
    // (isCurrent(entry) false), each told through gone(entry) and then set to distance 0.
    template <class IsCurrent, class Gone> void KeepPassedOver(IsCurrent isCurrent, Gone gone)
    {
        // One pass that closes the gaps, so that many matches cost no repeated erasing.
        pz::vector<TAlarmRef<Impl>>& passed = m_passedOver.m_items;
        size_t kept = 0;
        for (size_t i = 0; i < passed.size(); ++i) {
            if (isCurrent(*passed[i]))
                continue;
            gone(*passed[i]);
            passed[i]->SetDistance(0);
            if (kept != i)
                passed[kept] = std::move(passed[i]);
            ++kept;
        }
        passed.erase(passed.begin() + std::ptrdiff_t(kept), passed.end());
    }
};

// The landmark alarms: at most five, kept as a heap whose top is the least important while the
// set is full, sorted most important first after the search.
class TLandmarkAlarms : public TAlarmSet<qor::ILandmarkPosition, CLandmarkPosition> {
public:
    static constexpr size_t kMaxAlarms = 5;

    explicit TLandmarkAlarms(const qor::IAlarmService& owner);

    // The priority-sort distance is read again here, once per search.
    void Reset(bool clearAll);
    // The landmark to fill for a candidate at distance metres of the store, or null when five
    // more important ones are kept. The landmark returned is a fresh one.
    CLandmark* AddLandmark(int distance, int storeId);
    void SortAlarms();
    void CheckPassedOverItems();
    // Larger is more important: within the priority-sort distance the store type's priority in
    // the high word above 0x7FFFFFFF - distance, beyond it the distance part alone.
    uint64 GetAlarmPriority(uint32 distance, uint32 storeType) const;

    // Indexed by store type: 20 for landmark stores, 50 for the map's points of interest.
    int32 m_storeTypePriorities[4] = {0, 20, 0, 50};

private:
    uint64 PriorityOf(const CLandmarkPosition& entry) const;

    uint32 m_prioritySortDistance;
};

// The overlay-item alarms, with the alarm state bits they keep in their icons.
class TOverlayItemAlarms : public TAlarmSet<qor::IOverlayItemPosition, COverlayItemPosition> {
public:
    using TAlarmSet::TAlarmSet;

    // Moves each current item's "alarmed now" bit to "alarmed before", then as the landmarks.
    void Reset(bool clearAll);
    // Always true.
    bool AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance);
    void SortAlarms();
    // service is told to the icons of the items passed over.
    void CheckPassedOverItems(const IAlarmServiceCore& service);
    // The icon's priority ORed with its overlay's shifted left by 16 (0 once its manager is gone).
    static uint32 GetOverlayPriority(const COverlayItemPosition& entry);
};

} // namespace qorImpl
