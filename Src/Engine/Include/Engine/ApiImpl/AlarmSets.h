#pragma once
// Stand-in for the landmark and overlay-item alarm sets until they land here: each keeps its
// current alarms and the ones passed over, each with its last distance in metres; searching,
// sorting and passed-over detection find nothing yet. Their owner replaces the body here.
#include <API/CoordinatesReferenceList.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <memory>

namespace qorImpl {

template <class T> class TAlarmSet : public pzAlloc {
public:
    struct TAlarm {
        std::shared_ptr<T> item;
        int distance = 0;
    };
    class TList : public qor::ICoordinatesReferenceList<T> {
    public:
        int GetCount() const override { return int(m_items.size()); }
        const T* GetItem(int index) const override
        {
            return index >= 0 && index < GetCount() ? m_items[size_t(index)].item.get() : nullptr;
        }
        pz::vector<TAlarm> m_items;
    };

    // keepPassedOver: the current alarms become the passed-over list; else both are emptied.
    // The tile domain is emptied either way.
    void Reset(bool keepPassedOver)
    {
        m_passedOver.m_items.clear();
        if (keepPassedOver)
            m_passedOver.m_items.swap(m_alarms.m_items);
        m_alarms.m_items.clear();
        m_domain.clear();
    }
    bool HasAny() const { return !m_alarms.m_items.empty() || !m_passedOver.m_items.empty(); }

    TList m_alarms;
    TList m_passedOver;
    pz::vector<pz::shared_ptr<dp::ITile>> m_domain;
};

} // namespace qorImpl
