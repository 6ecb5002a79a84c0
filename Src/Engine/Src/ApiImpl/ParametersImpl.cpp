/*
 * Implements a keyed parameter whose value is a variant: a bool, integer, real, text or a nested
 * parameter list. The getters convert from whichever type is held, and the Find overloads search
 * nested lists depth first. MapToList and VariantListToParameterList call each other to turn a
 * parsed document into such lists. Nested lists are reference counted: the value owns one
 * reference, and whoever receives a list or parameter through an out argument owns another. The
 * qor functions at the end wrap this for callers of the public API.
 */
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/Utils/System.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qorImpl {
namespace parameters_impl {

// The text of a variant; integers and times are signed (the variant's own text is unsigned).
pz::StringA SignedText(const pz::Variant& v)
{
    if (v.GetType() == pz::Variant::vtInt || v.GetType() == pz::Variant::vtTime) {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator, so
        // it fits.
        char text[32];
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(v.get<long long>()));
        return pz::StringA(text);
    }
    return v.get<pz::StringA>();
}

// The strict 64-bit parse: an optional '-' and digits only, else 0.
int64_t StrictInt(const pz::StringA& text)
{
    return text.GetLength() ? text.ToLargeInt(0, text.GetLength()) : 0;
}

// Microseconds of a time value (kept as vtInt's storage).
int64_t TimeMicroseconds(const pz::Variant& v)
{
    return static_cast<int64_t>(v.get<long long>());
}

bool Holds(const pz::StringA& key, const char* part)
{
    return key.GetPtr() && std::strstr(key.GetPtr(), part) != nullptr;
}

// Appends a copy of parameter made by the SDK; false when no object could be made for it.
bool AppendCopy(TParameterList& out, const CParameter& parameter)
{
    if (out.AppendItem(parameter) != 0)
        return false;
    // AppendItem returning 0 is not enough: the entry it added may still wrap no object or the
    // default one. Such an entry stays in out, so a caller that gets false should treat the list
    // as incomplete.
    const qor::Parameter& added = out.ToStd().back();
    return added.getConst() && !added.isDefault();
}

} // namespace parameters_impl

using namespace parameters_impl;

// A default parameter is the integer 0, so its type is V_LargeInteger and not V_Invalid. The cast
// selects the 64-bit integer form of the variant.
CParameter::CParameter() : m_Value(static_cast<int64_t>(0)) {}

CParameter::CParameter(const CParameter& other)
    : qor::IParameter(other), pzAlloc(), m_Key(other.m_Key), m_Name(other.m_Name), m_Value(other.m_Value)
{
}

CParameter::CParameter(const qor::IString& key, bool value, const qor::IString* name)
    : m_Key(key), m_Value(value)
{
    SetName(name);
}

CParameter::CParameter(const qor::IString& key, int64_t value, const qor::IString* name)
    : m_Key(key), m_Value(value)
{
    SetName(name);
}

CParameter::CParameter(const qor::IString& key, double value, const qor::IString* name)
    : m_Key(key), m_Value(value)
{
    SetName(name);
}

CParameter::CParameter(const qor::IString& key, const qor::IString& value, const qor::IString* name)
    : m_Key(key), m_Value(pz::StringA(value.ConvertToString(0, -1).c_str()))
{
    SetName(name);
}

CParameter::CParameter(const qor::IString& key, const qor::IList<qor::IParameter>& list, const qor::IString* name)
    : m_Key(key)
{
    SetName(name);
    // Short of memory for the list or one of its items the parameter holds no list (its maker
    // refuses it).
    TParameterList* copy = new TParameterList();
    if (!copy)
        return;
    if (copy->Assign(list) != 0) {
        // Nothing else refers to the copy yet, so it is deleted directly; once ListValue has taken
        // it, only the value's deleter may let it go.
        delete copy;
        return;
    }
    m_Value = ListValue(copy);
    // The list went with a shared block that could not be had.
    if (!List())
        m_Value = pz::Variant();
}

CParameter::CParameter(const pz::StringA& key, pz::Variant value, const char* const& name)
    : m_Key(key.GetPtr(), -1), m_Name(name, -1), m_Value(std::move(value))
{
    // The check reads m_Value, since value has been moved from. A variant type that GetType does
    // not map, such as vtTime, trips it.
    PZ_ASSERT(GetType() != qor::EValueType::V_Invalid);
}

CParameter::CParameter(const pz::StringA& key, TParameterList&& list) : m_Key(key.GetPtr(), -1)
{
    TParameterList* taken = new TParameterList();
    if (!taken)
        return;
    // Swapping the underlying containers moves the items without copying them and leaves the
    // caller's list empty.
    std::swap(taken->ToStd(), list.ToStd());
    m_Value = ListValue(taken);
}

// A null name leaves m_Name empty, and GetName then answers with the key.
void CParameter::SetName(const qor::IString* name)
{
    if (name)
        m_Name.Assign(*name);
}

// Takes over the caller's reference on list. The deleter calls Release instead of delete because
// GetValueAsList may have given out further references, which must keep the list alive after the
// value is gone.
pz::Variant CParameter::ListValue(TParameterList* list)
{
    // The last holder of the value gives the list's API reference back.
    return pz::Variant(pz::shared_ptr<TParameterList>(list, [](TParameterList* l) {
        if (l)
            l->Release();
    }));
}

TParameterList* CParameter::List() const
{
    const pz::shared_ptr<void>* shared = m_Value.GetShared();
    // The shared pointer is untyped, so this cast relies on shared values being made by ListValue.
    return shared ? static_cast<TParameterList*>(shared->get()) : nullptr;
}

qor::EValueType CParameter::GetType() const
{
    switch (m_Value.GetType()) {
    case pz::Variant::vtBool:
        return qor::EValueType::V_Bool;
    case pz::Variant::vtInt:
        return qor::EValueType::V_LargeInteger;
    case pz::Variant::vtDouble:
        return qor::EValueType::V_Real;
    case pz::Variant::vtString:
        return qor::EValueType::V_String;
    case pz::Variant::vtShared:
        return qor::EValueType::V_List;
    default:
        return qor::EValueType::V_Invalid;
    }
}

const qor::IString& CParameter::GetName() const
{
    // The reference points into this object, so it is good only while the parameter lives.
    return m_Name.GetLength() ? static_cast<const qor::IString&>(m_Name) : m_Key;
}

bool CParameter::GetValueAsBool() const
{
    switch (m_Value.GetType()) {
    case pz::Variant::vtBool:
        return m_Value.get<bool>();
    case pz::Variant::vtInt:
        return m_Value.get<long long>() != 0;
    case pz::Variant::vtDouble:
        // NaN is not 0.0, so it is true.
        return !(m_Value.get<double>() == 0.0);
    case pz::Variant::vtString:
        // Text counts as true only if it parses to a nonzero integer: "7" is true, while "0" and
        // "true" are false.
        return StrictInt(*m_Value.GetStr()) != 0;
    case pz::Variant::vtShared:
        // A list is true even when empty, although its integer and real values are then 0.
        return List() != nullptr;
    case pz::Variant::vtTime:
        return TimeMicroseconds(m_Value) != 0;
    default:
        return false;
    }
}

int64_t CParameter::GetValueAsLargeInteger() const
{
    switch (m_Value.GetType()) {
    case pz::Variant::vtBool:
        return m_Value.get<bool>() ? 1 : 0;
    case pz::Variant::vtInt:
    case pz::Variant::vtTime:
        return TimeMicroseconds(m_Value);
    case pz::Variant::vtDouble:
        // Cut toward zero; the variant saturates out-of-range values and gives 0 for NaN.
        return static_cast<int64_t>(m_Value.get<long long>());
    case pz::Variant::vtString:
        return StrictInt(*m_Value.GetStr());
    case pz::Variant::vtShared: {
        const TParameterList* list = List();
        return list ? list->GetCount() : 0;
    }
    default:
        return 0;
    }
}

double CParameter::GetValueAsReal() const
{
    switch (m_Value.GetType()) {
    case pz::Variant::vtBool:
        return m_Value.get<bool>() ? 1.0 : 0.0;
    case pz::Variant::vtInt:
    case pz::Variant::vtTime:
        // Above 2^53 a double cannot hold every integer: 9007199254740993 reads back as
        // 9007199254740992.
        return static_cast<double>(TimeMicroseconds(m_Value));
    case pz::Variant::vtDouble:
        return m_Value.get<double>();
    case pz::Variant::vtString:
        // Text is parsed as a real here, so "1.5" gives 1.5, while the strict integer parse gives
        // 0 for it.
        return m_Value.GetStr()->ToFloat(0, m_Value.GetStr()->GetLength());
    case pz::Variant::vtShared:
        return static_cast<double>(GetValueAsLargeInteger());
    default:
        return 0.0;
    }
}

void CParameter::GetValueAsString(qor::IString& out) const
{
    if (m_Value.GetType() == pz::Variant::vtShared) {
        out.Assign("", 0);
        return;
    }
    const pz::StringA text = SignedText(m_Value);
    out.Assign(text.GetPtr() ? text.GetPtr() : "", -1);
}

int CParameter::GetValueAsList(qor::IList<qor::IParameter>*& out) const
{
    out = nullptr;
    TParameterList* list = GetType() == qor::EValueType::V_List ? List() : nullptr;
    if (!list)
        return -15;
    // The caller gets this parameter's own list, not a copy, and must release the added reference.
    // Changes made through it are seen here too.
    list->AddRef();
    out = list;
    return 0;
}

bool CParameter::Equals(const qor::IParameter& other) const
{
    const CParameter* mine = dynamic_cast<const CParameter*>(&other);
    if (!mine)
        return false;
    if (m_Key.CompareCaseSensitive(mine->m_Key) != 0 || !(m_Value == mine->m_Value))
        return false;
    return m_Name.CompareCaseSensitive(mine->GetName()) == 0;
}

int CParameter::Assign(const qor::IParameter& other)
{
    const CParameter* source = dynamic_cast<const CParameter*>(&other);
    // Only a CParameter can be a source; for another implementation this object stays as it was.
    if (!source)
        return -15;
    if (source == this)
        return 0;
    m_Key.Assign(source->m_Key);
    m_Name.Assign(source->GetName());
    m_Value = source->m_Value;
    return 0;
}

int CParameter::Find(const qor::IList<qor::IParameter>& list, const qor::IString& key,
                     qor::IList<qor::IParameter>*& out) const
{
    return Find(list, key.GetData(), out);
}

int CParameter::Find(const qor::IList<qor::IParameter>& list, const qor::IString& key, qor::IParameter*& out) const
{
    return Find(list, key.GetData(), out);
}

int CParameter::Find(const qor::IList<qor::IParameter>& list, const char16_t* key, qor::IParameter*& out)
{
    out = nullptr;
    // A null key is searched for as an empty one.
    const char16_t* wanted = key ? key : u"";
    for (int i = 0, n = list.GetCount(); i < n; ++i) {
        const qor::IParameter* item = list.GetItem(i);
        if (!item)
            continue;
        if (item->GetKey().CompareCaseSensitive(wanted) == 0) {
            qor::IParameter* found = const_cast<qor::IParameter*>(item);
            // The caller owns this reference. It also keeps the item alive when the inner list it
            // was found in is released after the recursion.
            found->AddRef();
            out = found;
            return 0;
        }
        qor::IList<qor::IParameter>* inner = nullptr;
        if (item->GetType() == qor::EValueType::V_List && item->GetValueAsList(inner) == 0 && inner) {
            const int result = Find(*inner, wanted, out);
            inner->Release();
            // Only -11, not found, lets the search go on. An item's contents are searched before
            // its next sibling, so in a list of a (holding b) and b the inner b is found.
            if (result != -11)
                return result;
        }
    }
    return -11;
}

int CParameter::Find(const qor::IList<qor::IParameter>& list, const char16_t* key, qor::IList<qor::IParameter>*& out)
{
    // A list passed in is added to, not cleared; the recursion depends on this to gather all
    // matches in one list. Finding nothing still returns 0.
    if (!out)
        out = new TParameterList();
    const char16_t* wanted = key ? key : u"";
    for (int i = 0, n = list.GetCount(); i < n; ++i) {
        const qor::IParameter* item = list.GetItem(i);
        if (!item)
            continue;
        if (item->GetKey().CompareCaseSensitive(wanted) == 0) {
            if (const int result = out->AppendItem(*item))
                return result;
            // A matching item is taken whole and not searched, so a deeper item with the same key
            // is not listed separately.
            continue;
        }
        qor::IList<qor::IParameter>* inner = nullptr;
        if (item->GetType() == qor::EValueType::V_List && item->GetValueAsList(inner) == 0 && inner) {
            const int result = Find(*inner, wanted, out);
            inner->Release();
            if (result != 0)
                return result;
        }
    }
    return 0;
}

bool CParameter::MapToList(const pz::Variant::TMap& map, TParameterList& out, const char* skipKey)
{
    for (const auto& entry : map) {
        const pz::StringA& key = entry.first;
        // skipKey applies to this level alone, as the nested calls pass null.
        if (skipKey && std::strcmp(key.GetPtr() ? key.GetPtr() : "", skipKey) == 0)
            continue;
        const pz::Variant& value = entry.second;
        if (const pz::Variant::TList* items = value.GetList()) {
            TParameterList inner;
            if (!VariantListToParameterList(*items, inner) || !AppendCopy(out, CParameter(key, std::move(inner))))
                return false;
            continue;
        }
        if (const pz::Variant::TMap* fields = value.GetMap()) {
            TParameterList inner;
            if (!MapToList(*fields, inner, nullptr) || !AppendCopy(out, CParameter(key, std::move(inner))))
                return false;
            continue;
        }
        // An entry such as "bus$name" only supplies the display name of "bus" and makes no
        // parameter of its own. Lists and maps were handled above, so this concerns plain values.
        if (Holds(key, "$name"))
            continue;
        pz::StringA nameKey(key);
        nameKey += "$name";
        // With bus = 5 and bus$name = "Bus line" the result is one parameter with key bus, value 5
        // and name "Bus line". Without the companion the name stays empty.
        const auto named = map.find(nameKey.GetPtr());
        const pz::StringA name = named != map.end() ? named->second.get<pz::StringA>() : pz::StringA();
        const char* namePtr = name.GetPtr() ? name.GetPtr() : "";
        if (!AppendCopy(out, CParameter(key, value, namePtr)))
            return false;
    }
    return true;
}

bool CParameter::VariantMapToParameterList(const pz::Variant::TMap& map, TParameterList& out)
{
    return MapToList(map, out, nullptr);
}

bool CParameter::VariantListToParameterList(const pz::Variant::TList& list, TParameterList& out)
{
    for (const pz::Variant& v : list) {
        const pz::Variant::TMap* fields = v.GetMap();
        if (!fields) {
            ::pz::System::Assert(false, "v.type() == pz::Variant::TType::EVarMap",
                                 ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
            return false;
        }
        const auto keyEntry = fields->find("key");
        // An element without a "key" entry fails the whole conversion; elements converted before
        // it remain in out.
        if (keyEntry == fields->end())
            return false;
        const pz::StringA key = keyEntry->second.get<pz::StringA>();
        // The "key" entry names the element; it is left out of its contents, not erased from
        // the caller's document.
        TParameterList inner;
        // An element with key = "stop" and id = 7 becomes a list parameter "stop" that holds the
        // single parameter id.
        if (!MapToList(*fields, inner, "key"))
            return false;
        if (!AppendCopy(out, CParameter(key, std::move(inner))))
            return false;
    }
    return true;
}

} // namespace qorImpl

namespace qor {

static IParameter* ParametersImplMakeText(const String& key, const String& value, const String& name)
{
    if (!key.getConst() || !value.getConst())
        return nullptr;
    // A default name is passed on as null, meaning no name was given.
    const IString* named = name.isDefault() ? nullptr : name.getConst();
    return ApiFactory<IParameter>(static_cast<const IParameter*>(nullptr), *key, *value, named);
}

Parameter::Parameter(const String& key, const String& value, const String& name)
    : ApiObject(OrDefault(ParametersImplMakeText(key, value, name)), AdoptTag{})
{
}

Parameter SearchableParameterList::findParameter(const String& key) const
{
    // This instance serves only to reach the Find method and is released once the search is over.
    IParameter* finder = Parameter::get_default();
    IParameter* found = nullptr;
    const IList<IParameter>* list = getConst();
    if (finder && list && key.getConst())
        RecordResult(finder->Find(*list, *key, found));
    if (finder)
        finder->Release();
    // Find has already added a reference for the caller, so the wrapper adopts it and found is not
    // released here.
    if (found)
        return Parameter(found, AdoptTag{});
    return Parameter();
}

} // namespace qor
