#pragma once
// The engine's contact information of a landmark: typed fields with their names, in the order
// added. Until the landmarks land here it holds only what the map's landmarks fill; its owner
// completes this file.
#include <API/ContactInfo.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {

class CContactInfo : public pzAlloc {
public:
    struct TField {
        int type;
        pz::StringW value;
        pz::StringW name;
    };
    // type may be any kind the map stores (the extended entries add 3 and 4).
    void AddField(qor::EContactInfoFieldType type, const pz::StringW& value, const pz::StringW& name)
    {
        m_Fields.push_back(TField{int(type), value, name});
    }
    const pz::vector<TField>& GetFields() const { return m_Fields; }
    void Assign(const CContactInfo& other) { m_Fields = other.m_Fields; }

private:
    pz::vector<TField> m_Fields;
};

} // namespace qorImpl
