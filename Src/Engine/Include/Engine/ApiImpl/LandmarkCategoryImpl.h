#pragma once
// The engine's landmark category: a named group of landmarks within one store, with its icon. The
// stores set its id and store id directly and keep its icon in the category body.
#include <API/LandmarkCategory.h>
#include <Engine/ApiImpl/CString.h>
#include <Icon/IconContainer.h>
#include <Platform/Alloc/MemMgr.h>

namespace pz {
class Stream;
}

namespace qorImpl {

class CLandmarkCategory : public qor::ILandmarkCategory, public pzAlloc {
public:
    CLandmarkCategory() = default;

    // Through other's getters, in this order: a category of no store copies as one of store -11.
    int Assign(const qor::ILandmarkCategory& other) override
    {
        m_Name.Assign(other.GetName());
        m_Icon.Assign(other.GetIcon());
        m_nId = other.GetId();
        m_nLandmarkStoreId = other.GetLandmarkStoreId();
        return 0;
    }
    int GetId() const override { return m_nId; }
    const CString& GetName() const override { return m_Name; }
    void SetName(const qor::IString& name) override { m_Name.Assign(name); }
    const icon::CIconContainer& GetIcon() const override { return m_Icon; }
    // A clone; another container's icon is shared, not wrapped once more.
    void SetIcon(const qor::IIcon& icon) override { m_Icon.Assign(icon); }
    int GetLandmarkStoreId() const override { return m_nLandmarkStoreId == -1 ? -11 : m_nLandmarkStoreId; }

    // The body a store keeps beside the category's row (id, name and store are columns there):
    //   version u8 0 | the icon's deduced id u32 (0xFFFFFFFF none)
    // False at the first write not taken.
    bool WriteBody(pz::Stream& stream) const;
    // False for a failed read, and for a version other than 0 (the category then unchanged). The
    // icon becomes a database icon of the id read, 0xFFFFFFFF too.
    bool ReadBody(pz::Stream& stream);

private:
    CString m_Name;

public:
    // Ids of 10000 and more name the categories of a store file, lower ones the generic categories.
    int m_nId = -1;

private:
    icon::CIconContainer m_Icon;

public:
    // -1: no store.
    int m_nLandmarkStoreId = -1;
};

} // namespace qorImpl
