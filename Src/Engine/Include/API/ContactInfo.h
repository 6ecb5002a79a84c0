#pragma once
// A landmark's contact information: typed fields, each a display name and a value, in the order
// added. Kinds 3 and 4 only come from a map's extended entries; any kind is accepted.
#include <API/Shared.h>

namespace qor {

class IString;

enum EContactInfoFieldType : int {
    CIFT_Phone = 0,
    CIFT_Email = 1,
    CIFT_Web = 2,
};

// The order of the virtual operations is part of the interface: keep it. Indices run from 0 to
// GetFieldsCount() - 1.
class IContactInfo : public IShared {
public:
    // Replaces the fields by other's, in its order; 0.
    virtual int Assign(const IContactInfo& other) = 0;
    // Same count, and every field of other (kind, name, value) is found somewhere in this list.
    virtual bool Equals(const IContactInfo& other) const = 0;
    virtual int GetFieldsCount() const = 0;
    virtual EContactInfoFieldType GetFieldType(int index) const = 0;
    virtual const IString& GetFieldName(int index) const = 0;
    virtual const IString& GetFieldValue(int index) const = 0;
    // 0; -12 for a bad index (nothing changed), -14 when the texts cannot be copied.
    virtual int SetField(int index, EContactInfoFieldType type, const IString& value, const IString& name) = 0;
    // The value comes before the name. 0; -14 when the list cannot grow (it stays as it was).
    virtual int AddField(EContactInfoFieldType type, const IString& value, const IString& name) = 0;
    // 0; -12 for a bad index (nothing changed).
    virtual int RemoveField(int index) = 0;
    virtual void Clear() = 0;
};

} // namespace qor
