#pragma once
// The engine's address of a landmark: one text per address field. Until the landmarks land here it
// holds only what the map's landmarks fill; its owner completes this file.
#include <API/AddressInfo.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>

#include <map>

namespace qorImpl {

class CAddressInfo : public pzAlloc {
public:
    // An empty text clears the field.
    void SetFieldName(const pz::StringW& text, qor::EAddressField field)
    {
        if (text.IsEmpty())
            m_Fields.erase(field);
        else
            m_Fields[field] = text;
    }
    // Empty for a field not set.
    pz::StringW GetField(qor::EAddressField field) const
    {
        const auto found = m_Fields.find(field);
        return found == m_Fields.end() ? pz::StringW() : found->second;
    }
    void Assign(const CAddressInfo& other) { m_Fields = other.m_Fields; }
    bool IsEmpty() const { return m_Fields.empty(); }

private:
    std::map<int, pz::StringW> m_Fields;
};

} // namespace qorImpl
