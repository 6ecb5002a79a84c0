#pragma once
// A named, typed key/value pair of the API (preferences, extra attributes, ...), and lists of
// them searchable by key. Values are booleans, 64-bit integers, reals, texts or nested lists.
#include <API/List.h>
#include <API/String.h>

#include <cstdint>

namespace qor {

enum class EValueType : int {
    V_Invalid = 0,
    V_Bool = 1,
    V_LargeInteger = 2,
    V_Real = 3,
    V_String = 4,
    V_List = 5,
};

class IParameter : public IShared {
public:
    virtual EValueType GetType() const = 0;
    virtual const IString& GetKey() const = 0;
    // The display name, or the key when there is none.
    virtual const IString& GetName() const = 0;
    virtual bool GetValueAsBool() const = 0;
    virtual int64_t GetValueAsLargeInteger() const = 0;
    virtual double GetValueAsReal() const = 0;
    virtual void GetValueAsString(IString& out) const = 0;
    // A list value with one more reference (the caller's) and 0; otherwise null and -15.
    virtual int GetValueAsList(IList<IParameter>*& out) const = 0;
    // Only the engine's own parameters compare; any other implementation is unequal.
    virtual bool Equals(const IParameter& other) const = 0;
    // 0; -15 (nothing assigned) for another implementation than the engine's.
    virtual int Assign(const IParameter& other) = 0;
    // Appends every parameter with this key in the tree to out (made when null, the caller's);
    // a matched item is not searched inside. 0 or the first failed append.
    virtual int Find(const IList<IParameter>& list, const IString& key, IList<IParameter>*& out) const = 0;
    // The first parameter with this key, depth first (one more reference, the caller's), and 0;
    // null and -11 when there is none.
    virtual int Find(const IList<IParameter>& list, const IString& key, IParameter*& out) const = 0;
};

class Parameter : public ApiObject<IParameter, true> {
public:
    Parameter() = default;
    // A text parameter; a name handle on the default string gives no name. The default parameter
    // when none can be made.
    Parameter(const String& key, const String& value, const String& name = String());
    using ApiObject<IParameter, true>::ApiObject;
};

template <> struct ApiHandle<IParameter> {
    using type = Parameter;
};

class SearchableParameterList : public List<Parameter> {
public:
    SearchableParameterList() = default;
    using List<Parameter>::List;
    // The first parameter with this key in the tree, or the default parameter.
    Parameter findParameter(const String& key) const;
};

} // namespace qor
