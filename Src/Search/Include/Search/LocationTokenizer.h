#pragma once
// The splitter of a search result's packed text into address fields, contact fields and a
// description, and the two sinks it writes through. The sinks and the cutting of a code out of a
// stored name are here so far; the splitting fills this class when the tokenizer lands.
#include <API/AddressInfo.h>
#include <API/ContactInfo.h>
#include <Platform/Strings/DString.h>

class LocationTokenizer {
public:
    // Kinds of stored name that ExtractName cuts a code out of.
    static constexpr uint8 kNameWithStateCode = 'd';   // "name XX": the last two characters
    static constexpr uint8 kNameWithCountryCode = 'e'; // "name [XXX...": the three after "["

    // Cuts the code of kind out of name into code, then trims name on both sides. A "[" counts
    // only after the first character; another kind, or a name without its marker, is only
    // trimmed, and code is left as it was.
    void ExtractName(pz::StringW& name, pz::StringW& code, uint8 kind) const;

    // The tokenizer's address; it never owns one, hence no virtual destructor. The order of the
    // virtual operations is part of the interface: keep it.
    class IAddress {
    public:
        virtual void SetField(const pz::StringW& value, qor::EAddressField field) = 0;
        virtual pz::StringW* GetField(qor::EAddressField field) const = 0;
        // A string the tokenizer may change in place.
        virtual pz::StringW* GetField(qor::EAddressField field) = 0;
        // Empties all fields.
        virtual void Clear() = 0;
        // Trims all fields.
        virtual void TrimFields() = 0;

    protected:
        ~IAddress() = default;
    };

    // The tokenizer's contact list, in the same way.
    class IContact {
    public:
        virtual int GetFieldsCount() const = 0;
        virtual int RemoveField(int index) = 0;
        // The value comes before the name.
        virtual int AddField(qor::EContactInfoFieldType type, const pz::StringW& value, const pz::StringW& name) = 0;
        virtual int SetField(int index, qor::EContactInfoFieldType type, const char16_t* value, const char16_t* name) = 0;

    protected:
        ~IContact() = default;
    };
};
