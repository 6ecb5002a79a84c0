#pragma once
// A list of geographic areas of mixed kinds: every item is the list's own copy, held by a handle
// of the item's kind.
#include <API/GeographicArea.h>
#include <API/List.h>
#include <Platform/Alloc/MemMgr.h>

#include <vector>

namespace qorImpl {

// A handle holding a new copy of an area of its own kind (the kind's default instance when no
// copy can be made; nothing for an area of no known kind).
class GeographicArea : public qor::GeographicArea {
public:
    explicit GeographicArea(const qor::IGeographicArea& area);
};

class TGeographicAreaList : public qor::IList<qor::IGeographicArea>, public pzAlloc {
public:
    TGeographicAreaList() = default;
    ~TGeographicAreaList() override = default;

    int Assign(const qor::IList<qor::IGeographicArea>& other) override;
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    const qor::IGeographicArea* GetItem(int index) const override;
    qor::IGeographicArea* GetItemAccess(int index) override;
    // An item of another kind than out is converted into it (-4 where no conversion exists).
    int GetItem(qor::IGeographicArea& out, int index) const override;
    void RemoveAll() override { m_Items.clear(); }
    int RemoveItem(int index) override;
    int AppendItem(const qor::IGeographicArea& area) override;
    // An area cannot be made without its kind: these make nothing.
    qor::IGeographicArea* AppendItem() override { return nullptr; }
    int AddItem(const qor::IGeographicArea& area, int index) override;
    qor::IGeographicArea* AddItem(int) override { return nullptr; }
    std::vector<qor::GeographicArea>& ToStd() override { return m_Items; }
    const std::vector<qor::GeographicArea>& ToStd() const override { return m_Items; }

private:
    std::vector<qor::GeographicArea> m_Items;
};

} // namespace qorImpl
