#pragma once
// The engine's address: nineteen texts, one per qor::EAddressField, and one spare text that every
// out-of-range read answers. Its stream form is the nineteen fields as compressed strings, 0 to 18,
// and nothing else: no count, version or terminator, and never the spare text.
#include <API/AddressInfo.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamSerializable.h>
#include <Platform/Strings/DString.h>
#include <Search/LocationTokenizer.h>

namespace qorImpl {

class CAddressInfo : public qor::IAddressInfo, public pz::IStreamSerializable, public pzAlloc {
public:
    // The display lines of an address by its country's format (AddressParser.h).
    class CAddressParser;

    CAddressInfo() = default;
    // Fields 0 to 18 copied as Assign does; the spare text stays empty.
    CAddressInfo(const qor::IAddressInfo& other) { Assign(other); }
    CAddressInfo(const CAddressInfo& other) : CAddressInfo(static_cast<const qor::IAddressInfo&>(other)) {}
    CAddressInfo& operator=(const CAddressInfo&) = delete;

    // The order of the virtual operations is part of the interface: keep it.
    void Assign(const qor::IAddressInfo& other) override;
    bool Equals(const qor::IAddressInfo& other) const override;
    const qor::IString& GetFieldName(qor::EAddressField field) const override { return Slot(field); }
    void SetFieldName(const qor::IString& value, qor::EAddressField field) override;
    // By the landmark text formatting; no list of lines.
    void Format(qor::IString& result, const qor::IList<int>* excludedFields,
                const qor::IList<int>* includedFields) const override;
    // Field after field; at the first failed read false, the fields read so far set and the others
    // as they were. Nothing is cleared first.
    bool LoadFrom(pz::Stream& stream) override;
    // False at the first failed write (what was written stays written).
    bool SaveTo(pz::Stream& stream) const override;
    // Empties fields 0 to 18; their buffers stay for the next texts.
    virtual void Clear();
    // Removes tab, line feed, carriage return, space, U+200E and U+200F at both ends of fields 0
    // to 18; other white space stays.
    virtual void TrimFields();

    // The field's string, changeable in place; the spare text for an id outside 0 to 18.
    CString& GetFieldName(qor::EAddressField field) { return const_cast<CString&>(Slot(field)); }
    // A null text empties the field. These three ignore an id outside 0 to 18.
    void SetFieldName(const char16_t* value, qor::EAddressField field);
    // UTF-8, converted to UTF-16.
    void SetFieldName(const char* value, qor::EAddressField field);
    void SetFieldNameFromPWString(const pz::StringW& value, qor::EAddressField field);
    // Bytes the 20 texts hold on the heap, the spare one included; not the object itself.
    unsigned MemorySize() const;

private:
    static constexpr int kSpare = qor::AF_FieldCount;
    static bool IsField(qor::EAddressField field) { return unsigned(field) < unsigned(qor::AF_FieldCount); }
    const CString& Slot(qor::EAddressField field) const { return m_fields[IsField(field) ? int(field) : kSpare]; }

    CString m_fields[qor::AF_FieldCount + 1];
};

} // namespace qorImpl

namespace proxy {

// An address seen by the location tokenizer, for one call: it writes the fields in place.
class CAddress final : public LocationTokenizer::IAddress {
public:
    explicit CAddress(qorImpl::CAddressInfo& address) : m_address(&address) {}

    void SetField(const pz::StringW& value, qor::EAddressField field) override
    {
        m_address->SetFieldName(value.GetPtr(), field);
    }
    // The string inside the field (the spare text for an id outside 0 to 18).
    pz::StringW* GetField(qor::EAddressField field) const override { return &m_address->GetFieldName(field); }
    pz::StringW* GetField(qor::EAddressField field) override { return &m_address->GetFieldName(field); }
    void Clear() override { m_address->Clear(); }
    void TrimFields() override { m_address->TrimFields(); }

private:
    qorImpl::CAddressInfo* m_address;
};

} // namespace proxy
