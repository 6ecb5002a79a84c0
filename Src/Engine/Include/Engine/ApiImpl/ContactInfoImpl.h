#pragma once
// The engine's contact information: typed fields, each a display name and a value, in the order
// added; any kind and any number of fields of one kind. Its stream form:
//
//   count (tagged integer), then per field: name, value (compressed strings), kind (tagged integer)
//
// so one phone field "Phone" = "123" is 04 | 14 'P' 'h' 'o' 'n' 'e' | 0C '1' '2' '3' | 00.
#include <API/ContactInfo.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Search/LocationTokenizer.h>

#include <utility>

namespace qorImpl {

class CContactInfo : public qor::IContactInfo, public pz::IStreamSerializable, public pzAlloc {
public:
    // One field.
    struct ContactInfo {
        CString name;
        CString value;
        qor::EContactInfoFieldType type = qor::CIFT_Phone;

        ContactInfo() = default;
        // Moves hand the text blocks over: the list moves its records when it grows or loses one.
        ContactInfo(ContactInfo&& other) noexcept { *this = std::move(other); }
        ContactInfo& operator=(ContactInfo&& other) noexcept
        {
            static_cast<pz::StringW&>(name) = std::move(static_cast<pz::StringW&>(other.name));
            static_cast<pz::StringW&>(value) = std::move(static_cast<pz::StringW&>(other.value));
            type = other.type;
            return *this;
        }
        // Whether kind, name and value are the same, unit by unit.
        bool SameAs(qor::EContactInfoFieldType otherType, const qor::IString& otherName,
                    const qor::IString& otherValue) const;
    };

    CContactInfo() = default;
    // Copies as Assign does.
    CContactInfo(const qor::IContactInfo& other) { Assign(other); }
    CContactInfo(const CContactInfo& other) : CContactInfo(static_cast<const qor::IContactInfo&>(other)) {}
    CContactInfo& operator=(const CContactInfo&) = delete;

    // The order of the virtual operations is part of the interface: keep it.
    // Assigning the list itself changes nothing.
    int Assign(const qor::IContactInfo& other) override;
    bool Equals(const qor::IContactInfo& other) const override;
    int GetFieldsCount() const override { return int(m_fields.size()); }
    // For a bad index: the assertion, then kind 0 and an empty text.
    qor::EContactInfoFieldType GetFieldType(int index) const override;
    const qor::IString& GetFieldName(int index) const override;
    const qor::IString& GetFieldValue(int index) const override;
    int SetField(int index, qor::EContactInfoFieldType type, const qor::IString& value,
                 const qor::IString& name) override;
    int AddField(qor::EContactInfoFieldType type, const qor::IString& value, const qor::IString& name) override;
    int RemoveField(int index) override;
    void Clear() override { m_fields.clear(); }
    // As if the list were emptied first; false at the first failed read (the fields read whole
    // stay) or when the list cannot grow.
    bool LoadFrom(pz::Stream& stream) override;
    // False at the first failed write, also for a kind that is negative or 2^30 or more.
    bool SaveTo(pz::Stream& stream) const override;

    // Null texts are empty.
    int AddField(qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name);
    int SetField(int index, qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name);
    // Per field its record and the heap bytes of its two texts; 0 when empty.
    unsigned MemorySize() const;

private:
    bool IsIndex(int index) const { return unsigned(index) < m_fields.size(); }
    // The field at a valid index, or the assertion and the empty record.
    const ContactInfo& Read(int index) const;
    // Appends a made record: 0, or -14 when the list cannot grow (it stays as it was).
    int Append(ContactInfo&& field);

    pz::vector<ContactInfo> m_fields;
};

} // namespace qorImpl

namespace proxy {

// A contact list seen by the location tokenizer, for one call.
class CContact final : public LocationTokenizer::IContact {
public:
    explicit CContact(qorImpl::CContactInfo& contact) : m_contact(&contact) {}

    int GetFieldsCount() const override { return m_contact->GetFieldsCount(); }
    int RemoveField(int index) override { return m_contact->RemoveField(index); }
    int AddField(qor::EContactInfoFieldType type, const pz::StringW& value, const pz::StringW& name) override
    {
        return m_contact->AddField(type, value.GetPtr(), name.GetPtr());
    }
    int SetField(int index, qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name) override
    {
        return m_contact->SetField(index, type, value, name);
    }

private:
    qorImpl::CContactInfo* m_contact;
};

} // namespace proxy
