#pragma once
// The engine's parameter behind qor::IParameter: key, display name and a pz::Variant value. A
// list value is a TParameterList held through a shared pointer that releases the list's API
// reference with its last holder. Parameter trees are also built from variant documents.
#include <API/Parameter.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/VariantType.h>

namespace qorImpl {

class CParameter;
using TParameterList = CObjListImpl<qor::IParameter, CParameter, qor::Parameter>;

class CParameter : public qor::IParameter, public pzAlloc {
public:
    // Empty key and name, the integer 0.
    CParameter();
    CParameter(const CParameter& other);
    CParameter(const qor::IString& key, bool value, const qor::IString* name = nullptr);
    CParameter(const qor::IString& key, int64_t value, const qor::IString* name = nullptr);
    CParameter(const qor::IString& key, double value, const qor::IString* name = nullptr);
    // The text is kept as UTF-8.
    CParameter(const qor::IString& key, const qor::IString& value, const qor::IString* name = nullptr);
    // The list is copied item by item into a new list.
    CParameter(const qor::IString& key, const qor::IList<qor::IParameter>& list, const qor::IString* name = nullptr);
    // Key and name UTF-8. A value of no API type is kept, and logs an assertion.
    CParameter(const pz::StringA& key, pz::Variant value, const char* const& name);
    // Takes over the items of list (left empty) into a new list; no name.
    CParameter(const pz::StringA& key, TParameterList&& list);
    CParameter& operator=(const CParameter&) = delete;

    qor::EValueType GetType() const override;
    const qor::IString& GetKey() const override { return m_Key; }
    const qor::IString& GetName() const override;
    bool GetValueAsBool() const override;
    // A list value gives its item count.
    int64_t GetValueAsLargeInteger() const override;
    double GetValueAsReal() const override;
    // A list value gives the empty text.
    void GetValueAsString(qor::IString& out) const override;
    int GetValueAsList(qor::IList<qor::IParameter>*& out) const override;
    bool Equals(const qor::IParameter& other) const override;
    int Assign(const qor::IParameter& other) override;
    int Find(const qor::IList<qor::IParameter>& list, const qor::IString& key,
             qor::IList<qor::IParameter>*& out) const override;
    int Find(const qor::IList<qor::IParameter>& list, const qor::IString& key, qor::IParameter*& out) const override;

    static int Find(const qor::IList<qor::IParameter>& list, const char16_t* key, qor::IList<qor::IParameter>*& out);
    static int Find(const qor::IList<qor::IParameter>& list, const char16_t* key, qor::IParameter*& out);

    // Each element must be a map with a "key" text: one list parameter per element, keyed by that
    // text, holding the rest of the map. The caller's document is left alone. False at the first
    // bad element or failed append; the items appended before stay.
    static bool VariantListToParameterList(const pz::Variant::TList& list, TParameterList& out);
    // In key order: a list or map entry becomes a list parameter, any other entry a parameter named
    // by its companion "<key>$name" entry, which gives none of its own.
    static bool VariantMapToParameterList(const pz::Variant::TMap& map, TParameterList& out);

    const pz::Variant& GetValue() const { return m_Value; }

private:
    void SetName(const qor::IString* name);
    // The value's list, or null.
    TParameterList* List() const;
    static pz::Variant ListValue(TParameterList* list);
    static bool MapToList(const pz::Variant::TMap& map, TParameterList& out, const char* skipKey);

    CString m_Key;
    CString m_Name;
    pz::Variant m_Value;
};

} // namespace qorImpl
