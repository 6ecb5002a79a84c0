#pragma once
// pz::Variant: the foundation's tagged value, one of fifteen kinds (nothing, integer, double, bool,
// string, pointer, vectors of two to four doubles, pair, time, list, map, blob, shared object).
// A plain value type: it owns what it holds, copies deeply, moves cheaply, compares by content and
// converts on request. It never throws; bad requests get neutral answers (0, "", m_empty).
//
// A null vtPointer stands for JSON null. vtPair and vtVec2 hold the same two doubles and differ
// only in their kind number.
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <type_traits>

namespace pz {

class Variant;

// The map of a vtMap: keys in strcmp order, on the platform heap; looked up by plain text too.
class VariantMap : public map<StringA, Variant, less<StringA>, allocator<_ptr_provider_heap>> {
    using _Base = map<StringA, Variant, less<StringA>, allocator<_ptr_provider_heap>>;

public:
    VariantMap() = default;
    // A map that may only be destroyed or moved into (no tree header).
    explicit VariantMap(bool noHeader) : _Base(noHeader) {}
    VariantMap(const VariantMap&) = default;
    VariantMap(VariantMap&&) noexcept = default;
    VariantMap& operator=(const VariantMap&) = default;
    VariantMap& operator=(VariantMap&&) noexcept = default;

    using _Base::find;
    // The entry whose key is key's text, or end(); no string is built for the lookup.
    const_iterator find(const char* key) const;
};

class Variant {
public:
    enum TType : int32 {
        vtEmpty = -1,
        vtInt = 0,
        vtDouble = 1,
        vtBool = 2,
        vtString = 3,
        vtPointer = 4,
        vtVec2 = 5,
        vtVec3 = 6,
        vtVec4 = 7,
        vtPair = 8,
        vtTime = 9,
        vtList = 10,
        vtMap = 11,
        vtBlob = 12,
        vtShared = 13,
    };
    // Lists live on the platform heap.
    using TList = vector<Variant, allocator<_ptr_provider_heap>>;
    using TMap = VariantMap;

    // The answer of every lookup that finds nothing; never changed.
    static const Variant m_empty;

    constexpr Variant() : m_Type(vtEmpty), m_Int(0) {}
    // The kind's fresh value (0, "", empty list, ...); a kind outside -1..13 logs "false" and
    // keeps the bad kind without a value.
    explicit Variant(TType type);
    // Any integer type gives vtInt (bool excluded: it has its own kind).
    template <class T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
    Variant(T value) : m_Type(vtInt), m_Int(static_cast<int64>(value))
    {
    }
    Variant(double value) : m_Type(vtDouble), m_Double(value) {}
    Variant(bool value) : m_Type(vtBool), m_Bool(value) {}
    Variant(const char* text);
    Variant(const StringA& text);
    Variant(StringA&& text) noexcept;
    // An untyped pointer; Variant(nullptr) is JSON null.
    Variant(void* pointer) : m_Type(vtPointer), m_Pointer(pointer) {}
    Variant(std::nullptr_t) : m_Type(vtPointer), m_Pointer(nullptr) {}
    Variant(double x, double y) : m_Type(vtVec2), m_Doubles{x, y, 0.0, 0.0} {}
    Variant(double x, double y, double z) : m_Type(vtVec3), m_Doubles{x, y, z, 0.0} {}
    Variant(double x, double y, double z, double w) : m_Type(vtVec4), m_Doubles{x, y, z, w} {}
    Variant(const pair<double, double>& value) : m_Type(vtPair), m_Doubles{value.first, value.second, 0.0, 0.0} {}
    Variant(const Time& time) : m_Type(vtTime), m_Int(time.GetTime()) {}
    Variant(const TList& list);
    Variant(TList&& list) noexcept;
    Variant(const TMap& map);
    Variant(TMap&& map) noexcept;
    // A copy of the blob's content (the BinMem copy rules).
    Variant(const BinMem& blob);
    Variant(BinMem&& blob);
    template <class T> Variant(const shared_ptr<T>& object) : m_Type(vtShared)
    {
        ::new (static_cast<void*>(&m_Shared)) shared_ptr<void>(object);
    }

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    ~Variant() { destroy(); }

    // Replace the value by a deep copy / the moved value of the source, which may be a value
    // nested in this one. Self-assignment is a no-op.
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    void copy(const Variant& other);
    void move(Variant&& other) noexcept;
    // Releases the value and leaves the variant vtEmpty, so nothing is released twice.
    void destroy();

    TType GetType() const { return m_Type; }

    // Same kind and equal content; never equal across kinds; NaN never equals NaN.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    // The value under key in a vtMap, else m_empty. Valid while the map is not changed.
    const Variant& find(const char* key) const;

    // Typed access: the stored value when the kind matches, else null.
    TList* GetList() { return m_Type == vtList ? &m_List : nullptr; }
    const TList* GetList() const { return m_Type == vtList ? &m_List : nullptr; }
    TMap* GetMap() { return m_Type == vtMap ? &m_Map : nullptr; }
    const TMap* GetMap() const { return m_Type == vtMap ? &m_Map : nullptr; }
    StringA* GetStr() { return m_Type == vtString ? &m_String : nullptr; }
    const StringA* GetStr() const { return m_Type == vtString ? &m_String : nullptr; }
    // Two (vtVec2, vtPair), three or four doubles in storage order.
    const double* GetDoubles() const;
    // The blob's stream; null for another kind. A blob that was moved from is made anew here.
    BinMem* GetBlob();
    const BinMem* GetBlob() const { return m_Type == vtBlob ? m_pBlob : nullptr; }
    const shared_ptr<void>* GetShared() const { return m_Type == vtShared ? &m_Shared : nullptr; }

    // Conversions; none fails (a kind without one gives 0, 0.0 or ""). Defined for StringA, bool,
    // int, unsigned int, long, unsigned long, long long, unsigned long long, double and float.
    // Doubles beyond an integer's range saturate; NaN gives 0.
    template <class T> T get() const;

private:
    void _init(TType type);
    void _copyFrom(const Variant& other);
    void _moveFrom(Variant& other) noexcept;
    int64 _toInt64() const;

    TType m_Type;
    union {
        int64 m_Int; // vtInt, vtTime (microseconds)
        double m_Double;
        bool m_Bool;
        void* m_Pointer;
        double m_Doubles[4];
        StringA m_String;
        TList m_List;
        TMap m_Map;
        // Behind a pointer so that a stream does not widen every variant; null is an empty blob.
        BinMem* m_pBlob;
        shared_ptr<void> m_Shared;
    };
};

template <> StringA Variant::get<StringA>() const;
template <> bool Variant::get<bool>() const;
template <> int Variant::get<int>() const;
template <> unsigned int Variant::get<unsigned int>() const;
template <> long Variant::get<long>() const;
template <> unsigned long Variant::get<unsigned long>() const;
template <> long long Variant::get<long long>() const;
template <> unsigned long long Variant::get<unsigned long long>() const;
template <> double Variant::get<double>() const;
template <> float Variant::get<float>() const;

} // namespace pz
