#include <Platform/Utils/VariantType.h>
#include <Platform/Utils/System.h>
#include <Platform/Math/SaturatingCast.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace pz {

// Constant-initialised: lookups from other units' static initialisers already find it empty.
const Variant Variant::m_empty;

namespace variant_type_impl {

const char* const kSource = "Src/Platform/Src/Utils/VariantType";

void BadKind(const char* operation, int line) { System::Assert(false, "false", operation, kSource, line); }

bool IsKnown(Variant::TType type) { return type >= Variant::vtEmpty && type <= Variant::vtShared; }

int DoubleCount(Variant::TType type)
{
    switch (type) {
    case Variant::vtVec2:
    case Variant::vtPair:
        return 2;
    case Variant::vtVec3:
        return 3;
    case Variant::vtVec4:
        return 4;
    default:
        return 0;
    }
}

} // namespace variant_type_impl

Variant::Variant(TType type)
{
    if (!variant_type_impl::IsKnown(type))
        variant_type_impl::BadKind("pz::Variant::Variant", __LINE__);
    _init(type);
}

Variant::Variant(const char* text) : m_Type(vtString) { ::new (static_cast<void*>(&m_String)) StringA(text); }
Variant::Variant(const StringA& text) : m_Type(vtString) { ::new (static_cast<void*>(&m_String)) StringA(text); }
Variant::Variant(StringA&& text) noexcept : m_Type(vtString)
{
    ::new (static_cast<void*>(&m_String)) StringA(std::move(text));
}
Variant::Variant(const TList& list) : m_Type(vtList) { ::new (static_cast<void*>(&m_List)) TList(list); }
Variant::Variant(TList&& list) noexcept : m_Type(vtList) { ::new (static_cast<void*>(&m_List)) TList(std::move(list)); }
Variant::Variant(const TMap& map) : m_Type(vtMap) { ::new (static_cast<void*>(&m_Map)) TMap(map); }
Variant::Variant(TMap&& map) noexcept : m_Type(vtMap) { ::new (static_cast<void*>(&m_Map)) TMap(std::move(map)); }
Variant::Variant(const BinMem& blob) : m_Type(vtBlob), m_pBlob(new BinMem(blob)) {}
Variant::Variant(BinMem&& blob) : m_Type(vtBlob), m_pBlob(new BinMem(std::move(blob))) {}

Variant::Variant(const Variant& other) : m_Type(vtEmpty)
{
    if (!variant_type_impl::IsKnown(other.m_Type))
        variant_type_impl::BadKind("pz::Variant::copy", __LINE__);
    _copyFrom(other);
}

Variant::Variant(Variant&& other) noexcept : m_Type(vtEmpty)
{
    if (!variant_type_impl::IsKnown(other.m_Type))
        variant_type_impl::BadKind("pz::Variant::move", __LINE__);
    _moveFrom(other);
}

Variant& Variant::operator=(const Variant& other)
{
    copy(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    move(std::move(other));
    return *this;
}

// The source is taken before the old value goes: it may live inside it (v = v.find("child")).
void Variant::copy(const Variant& other)
{
    if (this == &other)
        return;
    if (!variant_type_impl::IsKnown(other.m_Type))
        variant_type_impl::BadKind("pz::Variant::copy", __LINE__);
    Variant taken;
    taken._copyFrom(other);
    destroy();
    _moveFrom(taken);
}

void Variant::move(Variant&& other) noexcept
{
    if (this == &other)
        return;
    if (!variant_type_impl::IsKnown(other.m_Type))
        variant_type_impl::BadKind("pz::Variant::move", __LINE__);
    Variant taken;
    taken._moveFrom(other);
    destroy();
    _moveFrom(taken);
}

void Variant::destroy()
{
    switch (m_Type) {
    case vtString:
        m_String.~StringA();
        break;
    case vtList:
        m_List.~TList();
        break;
    case vtMap:
        m_Map.~TMap();
        break;
    case vtBlob:
        delete m_pBlob;
        break;
    case vtShared:
        m_Shared.~shared_ptr<void>();
        break;
    default:
        break;
    }
    m_Type = vtEmpty;
}

void Variant::_init(TType type)
{
    m_Type = type;
    switch (type) {
    case vtInt:
    case vtTime:
        m_Int = 0;
        break;
    case vtDouble:
        m_Double = 0.0;
        break;
    case vtBool:
        m_Bool = false;
        break;
    case vtString:
        ::new (static_cast<void*>(&m_String)) StringA();
        break;
    case vtPointer:
        m_Pointer = nullptr;
        break;
    case vtVec2:
    case vtVec3:
    case vtVec4:
    case vtPair:
        for (double& d : m_Doubles)
            d = 0.0;
        break;
    case vtList:
        ::new (static_cast<void*>(&m_List)) TList();
        break;
    case vtMap:
        ::new (static_cast<void*>(&m_Map)) TMap();
        break;
    case vtBlob:
        m_pBlob = new BinMem();
        break;
    case vtShared:
        ::new (static_cast<void*>(&m_Shared)) shared_ptr<void>();
        break;
    default:
        // vtEmpty, or a bad kind that keeps no value.
        break;
    }
}

// Expects this variant to hold no value (vtEmpty).
void Variant::_copyFrom(const Variant& other)
{
    switch (other.m_Type) {
    case vtString:
        ::new (static_cast<void*>(&m_String)) StringA(other.m_String);
        break;
    case vtList:
        ::new (static_cast<void*>(&m_List)) TList(other.m_List);
        break;
    case vtMap:
        ::new (static_cast<void*>(&m_Map)) TMap(other.m_Map);
        break;
    case vtBlob:
        m_pBlob = other.m_pBlob ? new BinMem(*other.m_pBlob) : nullptr;
        break;
    case vtShared:
        ::new (static_cast<void*>(&m_Shared)) shared_ptr<void>(other.m_Shared);
        break;
    default:
        std::memcpy(static_cast<void*>(m_Doubles), other.m_Doubles, sizeof m_Doubles);
        break;
    }
    m_Type = other.m_Type;
}

// Expects this variant to hold no value. The source keeps its kind with an empty value.
void Variant::_moveFrom(Variant& other) noexcept
{
    switch (other.m_Type) {
    case vtString:
        ::new (static_cast<void*>(&m_String)) StringA(std::move(other.m_String));
        break;
    case vtList:
        ::new (static_cast<void*>(&m_List)) TList(std::move(other.m_List));
        break;
    case vtMap:
        ::new (static_cast<void*>(&m_Map)) TMap(std::move(other.m_Map));
        break;
    case vtBlob:
        m_pBlob = other.m_pBlob;
        other.m_pBlob = nullptr;
        break;
    case vtShared:
        // The source keeps its own reference.
        ::new (static_cast<void*>(&m_Shared)) shared_ptr<void>(other.m_Shared);
        break;
    default:
        std::memcpy(static_cast<void*>(m_Doubles), other.m_Doubles, sizeof m_Doubles);
        break;
    }
    m_Type = other.m_Type;
}

bool Variant::operator==(const Variant& other) const
{
    if (!variant_type_impl::IsKnown(m_Type) || !variant_type_impl::IsKnown(other.m_Type)) {
        variant_type_impl::BadKind("pz::Variant::operator==", __LINE__);
        return false;
    }
    if (m_Type != other.m_Type)
        return false;
    switch (m_Type) {
    case vtEmpty:
        return true;
    case vtInt:
    case vtTime:
        return m_Int == other.m_Int;
    case vtPointer:
        return m_Pointer == other.m_Pointer;
    case vtDouble:
        return m_Double == other.m_Double;
    case vtVec2:
    case vtVec3:
    case vtVec4:
    case vtPair:
        for (int i = 0, n = variant_type_impl::DoubleCount(m_Type); i < n; ++i)
            if (!(m_Doubles[i] == other.m_Doubles[i]))
                return false;
        return true;
    case vtBool:
        return m_Bool == other.m_Bool;
    case vtString:
        return std::strcmp(m_String.GetString(), other.m_String.GetString()) == 0;
    case vtList: {
        if (m_List.size() != other.m_List.size())
            return false;
        for (std::size_t i = 0; i < m_List.size(); ++i)
            if (!(m_List[i] == other.m_List[i]))
                return false;
        return true;
    }
    case vtMap: {
        if (m_Map.size() != other.m_Map.size())
            return false;
        for (TMap::const_iterator a = m_Map.begin(), b = other.m_Map.begin(); a != m_Map.end(); ++a, ++b)
            if (std::strcmp(a->first.GetString(), b->first.GetString()) != 0 || !(a->second == b->second))
                return false;
        return true;
    }
    case vtBlob: {
        const long size = m_pBlob ? m_pBlob->GetSize() : 0;
        if (size != (other.m_pBlob ? other.m_pBlob->GetSize() : 0))
            return false;
        if (size == 0 || m_pBlob->GetBuffer() == other.m_pBlob->GetBuffer())
            return true;
        return std::memcmp(m_pBlob->GetBuffer(), other.m_pBlob->GetBuffer(), static_cast<std::size_t>(size)) == 0;
    }
    case vtShared:
        return m_Shared.get() == other.m_Shared.get();
    default:
        return false;
    }
}

const Variant& Variant::find(const char* key) const
{
    if (m_Type != vtMap || !key)
        return m_empty;
    TMap::const_iterator it = m_Map.find(key);
    return it == m_Map.end() ? m_empty : it->second;
}

VariantMap::const_iterator VariantMap::find(const char* key) const
{
    // The tree's own lower-bound walk, comparing with the text directly.
    _Rb_tree_node_base* y = this->_M_header;
    for (_Rb_tree_node_base* x = this->_M_root(); x;) {
        if (std::strcmp(_S_key(x).GetString(), key) >= 0)
            y = x, x = x->_M_left;
        else
            x = x->_M_right;
    }
    if (y == this->_M_header || std::strcmp(key, _S_key(y).GetString()) < 0)
        return end();
    return const_iterator(y);
}

const double* Variant::GetDoubles() const { return variant_type_impl::DoubleCount(m_Type) ? m_Doubles : nullptr; }

BinMem* Variant::GetBlob()
{
    if (m_Type != vtBlob)
        return nullptr;
    if (!m_pBlob)
        m_pBlob = new BinMem();
    return m_pBlob;
}

// The integral value of every kind that has one; 0 for the others.
int64 Variant::_toInt64() const
{
    switch (m_Type) {
    case vtInt:
    case vtTime:
        return m_Int;
    case vtDouble:
        return SaturateToInt64(m_Double);
    case vtBool:
        return m_Bool ? 1 : 0;
    case vtString:
        return m_String.ToLargeInt();
    case vtPointer:
        return static_cast<int64>(reinterpret_cast<std::uintptr_t>(m_Pointer));
    case vtShared:
        return static_cast<int64>(reinterpret_cast<std::uintptr_t>(m_Shared.get()));
    default:
        return 0;
    }
}

template <> StringA Variant::get<StringA>() const
{
    StringA text;
    switch (m_Type) {
    case vtInt:
    case vtTime:
        text.Format_("%lld", static_cast<long long>(m_Int));
        break;
    case vtDouble:
        text.Format_("%f", m_Double);
        break;
    case vtBool:
        text = m_Bool ? "true" : "false";
        break;
    case vtString:
        text = m_String;
        break;
    case vtPointer:
        text.Format_("%p", m_Pointer);
        break;
    case vtShared:
        text.Format_("%p", m_Shared.get());
        break;
    case vtVec2:
    case vtPair:
        text.Format_("%f,%f", m_Doubles[0], m_Doubles[1]);
        break;
    case vtVec3:
        text.Format_("%f,%f,%f", m_Doubles[0], m_Doubles[1], m_Doubles[2]);
        break;
    case vtVec4:
        text.Format_("%f,%f,%f,%f", m_Doubles[0], m_Doubles[1], m_Doubles[2], m_Doubles[3]);
        break;
    default:
        break;
    }
    return text;
}

template <> bool Variant::get<bool>() const
{
    // A NaN counts as not zero.
    return m_Type == vtDouble ? !(m_Double == 0.0) : _toInt64() != 0;
}

template <> int Variant::get<int>() const
{
    return m_Type == vtDouble ? SaturateToInt32(m_Double) : static_cast<int>(static_cast<uint32>(_toInt64()));
}

template <> unsigned int Variant::get<unsigned int>() const { return static_cast<uint32>(_toInt64()); }

template <> long Variant::get<long>() const { return static_cast<long>(_toInt64()); }

template <> unsigned long Variant::get<unsigned long>() const
{
    return m_Type == vtDouble ? static_cast<unsigned long>(SaturateToUInt64(m_Double)) : static_cast<unsigned long>(_toInt64());
}

template <> long long Variant::get<long long>() const { return static_cast<long long>(_toInt64()); }

template <> unsigned long long Variant::get<unsigned long long>() const { return get<unsigned long>(); }

template <> double Variant::get<double>() const
{
    switch (m_Type) {
    case vtDouble:
        return m_Double;
    case vtString:
        return m_String.ToFloat();
    case vtInt:
    case vtTime:
    case vtBool:
        return static_cast<double>(_toInt64());
    case vtPointer:
    case vtShared:
        // The address, taken as an unsigned number.
        return static_cast<double>(static_cast<uint64>(_toInt64()));
    default:
        return 0.0;
    }
}

template <> float Variant::get<float>() const { return static_cast<float>(get<double>()); }

} // namespace pz
