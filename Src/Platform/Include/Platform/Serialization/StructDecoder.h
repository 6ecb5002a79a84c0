#pragma once
// pz::StructDecoder: reads records of the struct codec's wire format into an owner's objects, one
// resumable step at a time. A decoder keeps a table from field numbers to field decoders; the
// owner fills it in a hook called at the start of every struct, so one set of decoder objects
// serves every record of a stream. Unknown fields are passed over.
//
//   main struct:    03 | key value | ... | 04         framed by group keys, owns the block allocator
//   nested struct:  key(field, 2) | count | fields    framed by its byte count, a field of its parent
//
// Every var-int, key and byte count is read through the bounded _CBDecodeInt, and values are
// consumed as their bytes arrive, so a hostile count can neither keep the reader going nor make it
// allocate beyond the input it really has. Input nesting cannot go deeper than the registrations:
// a nested struct nobody registered is passed over by its byte count.
//
// Over a plain memory stream, keys and numbers whose bytes are all at hand are read straight from
// them (the number stored as its decoder would store it) and nested records are entered without
// their virtual entry; a value cut short, another kind or another stream goes through the field
// decoders, with the same results.
//
// The table's nodes and every field and nested decoder live in the main decoder's block
// allocator: registering a field again rebinds its decoder in place, so a warm decoder allocates
// nothing per record, and reset releases everything at once.
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Serialization/CBFieldDecoder.h>
#include <Platform/Serialization/CBVarInt.h>
#include <Platform/Serialization/DecStat.h>
#include <Platform/Serialization/StructEncoder.h>
#include <new>
#include <type_traits>
#include <utility>

namespace pz {

class StringA;

// The field decoders (FieldDecoders.h) and the nested struct decoders, constructed by the
// registrations below.
template <class From, class To> class _CBFieldDecoderCast;
template <class Container, class ElementDecoder> class _CBFieldDecoderArray;
template <class T, class ElementDecoder> class _CBFieldDecoderArrayPtr;
template <class T> class _CBStructDecoder;
template <class Container> class _CBStructArrayDecoder;

// The struct decoder's accumulator: a key or byte count read as a 64-bit var-int into the
// decoder's own value, resumably (the count of its bytes read survives eNeedMore). As the value is
// nobody else's, the var-int is assembled in it in place.
class _CBSizeDecoder : public _CBFieldDecoder<unsigned long> {
public:
    // The base's target is m_value itself (bound here, initialised before any use).
    _CBSizeDecoder() : _CBFieldDecoder<unsigned long>(m_value) {}
    _CBSizeDecoder(const _CBSizeDecoder&) = delete;
    _CBSizeDecoder& operator=(const _CBSizeDecoder&) = delete;

    // One step of the var-int without the virtual call and the wire type test: the struct decoder
    // reads every key through it.
    DecStat read(Stream& in) { return step_in_place(in, m_value); }
    DecStat decode(Stream& in, _CBFieldType wireType) override { return wireType == eVarInt ? read(in) : eFailed; }
    // The last value read (or set).
    uint64 value() const { return m_value; }
    // True while a var-int has been started but not finished.
    bool reading() const { return groups() != 0; }
    // No var-int in progress and the value 0.
    void clear()
    {
        restart_value();
        m_value = 0;
    }

protected:
    unsigned long m_value = 0;
};

// Passes over one value of wire type 0, 1, 2 or 5; refuses the others, changing nothing. Its
// inherited value is the var-int being read, then the bytes still to pass over.
class _CBSkipDecoder : public _CBSizeDecoder {
public:
    DecStat decode(Stream& in, _CBFieldType wireType) override;
    // Back to idle; the next decode starts a new value.
    void reset()
    {
        clear();
        m_phase = 0;
        m_idle = true;
    }
    // Makes the next decode pass over n bytes.
    void pass_over(uint64 n)
    {
        restart_value();
        m_value = n;
        m_phase = 1;
        m_idle = false;
        m_type = eLengthDelimited;
    }
    bool idle() const { return m_idle; }

private:
    int m_phase = 0; // 0 reading a var-int, 1 passing over bytes
    bool m_idle = true;
    _CBFieldType m_type = eVarInt;
};

// The field decoders whose value, lying whole in memory, is taken without their decode: numbers
// and their casts, exactly these types (a class derived from one may read otherwise). take_value
// stores it as decode and finished would and answers the byte after it, or null when the bytes
// there are not one whole value (decode then reads it).
template <class D> struct _CBTakesValue : std::false_type {};
template <class T>
struct _CBTakesValue<_CBFieldDecoder<T>>
    : std::integral_constant<bool, std::is_integral<T>::value || std::is_floating_point<T>::value> {};
template <class From, class To> struct _CBTakesValue<_CBFieldDecoderCast<From, To>> : _CBTakesValue<_CBFieldDecoder<From>> {};

// The nested record decoders (NestedDecoders.h): their decode is _CBDecodeNested, they finish
// nothing, and their rebind neither makes a table nor takes from the block allocator.
template <class D> struct _CBIsNestedKind : std::false_type {};
template <class T> struct _CBIsNestedKind<_CBStructDecoder<T>> : std::true_type {};
template <class C> struct _CBIsNestedKind<_CBStructArrayDecoder<C>> : std::true_type {};

class StructDecoder;
// A nested decoder's decode as a field of its parent, counting the open levels of this thread.
DecStat _CBDecodeNested(StructDecoder& nested, Stream& in, _CBFieldType wireType);

// True when map is exactly the free function type Map and end and begin are theirs or null.
template <class M, class E, class B, class Map, class End, class Begin>
struct _CBFreeFunctions
    : std::integral_constant<bool, std::is_same<M, Map>::value &&
                                       (std::is_same<E, End>::value || std::is_same<E, std::nullptr_t>::value) &&
                                       (std::is_same<B, Begin>::value || std::is_same<B, std::nullptr_t>::value)> {};

class StructDecoder : public _CBFieldDecoderBase {
public:
    enum PState : int32 { Start = 0, Fields = 1, Skipping = 2, Finished = 3, Failed = 4 };
    // The kind of a dump callback call.
    enum TDumpType : int32 { eDumpBegin = 0, eDumpField = 1, eDumpEnd = 2 };

    // Registering one decodes the wire value as a From and stores it, converted, into the To.
    template <class From, class To> struct PCastVal {
        explicit PCastVal(To& target) : m_target(target) {}
        To& m_target;
    };

    using TDumpFunc = function<bool, Stream&, unsigned int, _CBFieldType, TDumpType>;

    // An empty decoder in Start, with neither table nor block allocator: the factories attach both
    // to a main decoder; nested decoders get them from the constructor below.
    explicit StructDecoder(bool main);
    ~StructDecoder() override;
    StructDecoder(const StructDecoder&) = delete;
    StructDecoder& operator=(const StructDecoder&) = delete;

    // Main decoders over an owner's object; null (empty) when the block allocator or its table
    // cannot be made. create's result is deleted by the caller.
    template <class T> static StructDecoder* create(T& object);
    template <class T> static StructDecoder* create(shared_ptr<T> object);
    template <class T> static shared_ptr<StructDecoder> createPtr(T& object);
    template <class T> static shared_ptr<StructDecoder> createPtr(shared_ptr<T> object);

    // As a field of another struct: wireType must be eLengthDelimited (else Failed), then decode(in).
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        return wireType == eLengthDelimited ? decode(in) : fail();
    }
    // One step: eNeedMore when the input ran out inside a struct (the partial state is kept),
    // eFailed on malformed input or a refusing hook (and from then on until reset), eDone when a
    // whole struct was decoded; the input then stands right after it.
    DecStat decode(Stream& in);
    // Whole structs from a complete input: decode while it gives eDone and the position is before
    // the input's size (or the position at the call plus n); the last result.
    DecStat decode_all(Stream& in);
    DecStat decode_all(Stream& in, unsigned long n);
    // The next decode starts a new struct. A main decoder also destroys its field decoders and
    // releases its block allocator's memory at once; a nested one keeps its table.
    void reset();
    // True while a struct has been started but not finished (also inside its first key).
    bool in_struct() const;
    PState state() const { return m_state; }

    // Called when a struct starts (skip false); false fails the decode, skip passes it over.
    virtual bool begin_struct(bool& skip) = 0;
    // Called after the struct's end key (main) or last byte (nested); false fails the decode.
    virtual bool end_struct() = 0;
    // Called after begin_struct for every struct; registers its fields; false fails the decode.
    virtual bool map_struct() = 0;
    // The decoded object: null / empty here.
    virtual void* get_struct_ref() { return nullptr; }
    virtual shared_ptr<void> get_struct_ptr() { return shared_ptr<void>(); }

    // Registrations, normally from the map hook. The first registration of a field number makes its
    // decoder in the block allocator; a later one rebinds it in place to the new target with its
    // progress zeroed. A field the current struct's map did not register (again) is passed over,
    // so a decoder bound to an earlier element that a growing container has moved is never used.
    // False when memory runs out (the table then has no entry for the field) or when the field's
    // value is being read at this moment.
    template <class T> bool add(uint32 field, T& target)
    {
        return add_decoder<_CBFieldDecoder<T>>(field, target);
    }
    template <class From, class To> bool add(uint32 field, PCastVal<From, To> target)
    {
        return add_decoder<_CBFieldDecoderCast<From, To>>(field, target.m_target);
    }
    // A packed run appended to items.
    template <class C> bool add_array(uint32 field, C& items)
    {
        return add_decoder<_CBFieldDecoderArray<C, _CBFieldDecoder<typename C::value_type>>>(field, items);
    }
    // A packed run of From values appended to items converted to its element type.
    template <class From, class C> bool add_array(uint32 field, PCastVal<From, C> items)
    {
        return add_decoder<_CBFieldDecoderArray<C, _CBFieldDecoderCast<From, typename C::value_type>>>(
            field, items.m_target);
    }
    // A packed run into the caller's buffer of capacity elements.
    template <class T> bool add_array(uint32 field, T* buffer, unsigned long capacity)
    {
        return add_decoder<_CBFieldDecoderArrayPtr<T, _CBFieldDecoder<T>>>(field, buffer, capacity);
    }
    // A nested struct decoded into target at every occurrence of field. The nested decoder is made
    // on this decoder's block allocator (its constructor's first argument) and rebound in place
    // (rebind, same arguments) when registered again; each function may be empty.
    template <class T>
    bool add_struct(uint32 field, T& target, function<bool, StructDecoder&, T&> map, function<bool, T&> end = nullptr,
                    function<bool, T&, bool&> begin = nullptr)
    {
        return add_decoder<_CBStructDecoder<T>>(field, m_pBlockAlloc, target, map, end, begin);
    }
    template <class T>
    bool add_struct(uint32 field, shared_ptr<T> target, function<bool, StructDecoder&, T&> map,
                    function<bool, T&> end = nullptr, function<bool, T&, bool&> begin = nullptr)
    {
        return add_decoder<_CBStructDecoder<T>>(field, m_pBlockAlloc, target, map, end, begin);
    }
    // One element appended to items per occurrence of field; the functions get its iterator.
    template <class C>
    bool add_struct_array(uint32 field, C& items, function<bool, StructDecoder&, typename C::iterator> map,
                          function<bool, typename C::iterator> end = nullptr,
                          function<bool, typename C::iterator, bool&> begin = nullptr)
    {
        return add_decoder<_CBStructArrayDecoder<C>>(field, m_pBlockAlloc, items, map, end, begin);
    }
    // The same with free functions (end and begin may be null), taken as they are rather than
    // made into functions, which would allocate a binder at every registration: a nested decoder
    // registered again with the free functions it holds keeps them. A lambda or another callable
    // takes the forms above.
    template <class T, class M, class E = bool (*)(T&), class B = bool (*)(T&, bool&),
              class = std::enable_if_t<_CBFreeFunctions<M, E, B, bool (*)(StructDecoder&, T&), bool (*)(T&),
                                                        bool (*)(T&, bool&)>::value>>
    bool add_struct(uint32 field, T& target, M map, E end = nullptr, B begin = nullptr)
    {
        return add_decoder<_CBStructDecoder<T>>(field, m_pBlockAlloc, target, map, static_cast<bool (*)(T&)>(end),
                                                static_cast<bool (*)(T&, bool&)>(begin));
    }
    template <class T, class M, class E = bool (*)(T&), class B = bool (*)(T&, bool&),
              class = std::enable_if_t<_CBFreeFunctions<M, E, B, bool (*)(StructDecoder&, T&), bool (*)(T&),
                                                        bool (*)(T&, bool&)>::value>>
    bool add_struct(uint32 field, shared_ptr<T> target, M map, E end = nullptr, B begin = nullptr)
    {
        return add_decoder<_CBStructDecoder<T>>(field, m_pBlockAlloc, target, map, static_cast<bool (*)(T&)>(end),
                                                static_cast<bool (*)(T&, bool&)>(begin));
    }
    template <class C, class M, class E = bool (*)(typename C::iterator),
              class B = bool (*)(typename C::iterator, bool&),
              class = std::enable_if_t<_CBFreeFunctions<M, E, B, bool (*)(StructDecoder&, typename C::iterator),
                                                        bool (*)(typename C::iterator),
                                                        bool (*)(typename C::iterator, bool&)>::value>>
    bool add_struct_array(uint32 field, C& items, M map, E end = nullptr, B begin = nullptr)
    {
        return add_decoder<_CBStructArrayDecoder<C>>(field, m_pBlockAlloc, items, map,
                                                     static_cast<bool (*)(typename C::iterator)>(end),
                                                     static_cast<bool (*)(typename C::iterator, bool&)>(begin));
    }
    // The registration every form above goes through: a decoder of kind D made from args in the
    // block allocator, or the field's existing one of kind D rebound to args (through D::rebind
    // when D has one, else destroyed and constructed again in place). An existing decoder of
    // another kind is destroyed and replaced.
    template <class D, class... A> bool add_decoder(uint32 field, A&&... args);

    // True when the table holds a decoder for field.
    bool has_field(uint32 field) const { return find_field(field) != nullptr; }
    // Destroys every registered decoder and empties the table; their memory stays in the block
    // allocator.
    void clear_fields();
    // The allocator of the table and the decoders (the main decoder's, shared by its nested ones);
    // null before a factory attached one.
    BlockAllocMgr::PAllocator* block_allocator() const { return m_pBlockAlloc; }

    // Walks one main struct without the table: callback(in, field, wire type, kind) for its begin,
    // each field (consuming the value from in, or nothing) and its end. Only the start key may be
    // cut short (eNeedMore); input ending before the end key fails, as does a false callback.
    DecStat dump(Stream& in, TDumpFunc callback);
    // Writes a text rendering of one main struct into the file outPath: numbers as tags, nested
    // structs indented by tabs under their path (/2, /2/5), and the fields whose path is in
    // blobPaths copied as bytes. True when the walk reached the struct's end key.
    static bool dump(Stream& in, const set<StringA>& blobPaths, const char16_t* outPath);

protected:
    // A nested decoder (framed by its byte count) on the block allocator of the decoder it is
    // registered in, with an empty table of its own made there (none when memory ran out, which
    // fails the registration).
    explicit StructDecoder(BlockAllocMgr::PAllocator* blockAlloc);
    // For a nested decoder registered again: back to Start with no field in progress, accumulator,
    // skipper and remaining count cleared; the table stays.
    void restart();

private:
    // A whole value at [p, end) into the decoder's target (see _CBTakesValue).
    using TTakeValue = const unsigned char* (*)(_CBFieldDecoderBase&, const unsigned char*, const unsigned char*);
    struct PField {
        _CBFieldDecoderBase* decoder;
        const void* kind;  // which D made it
        uint64 registered; // the struct count at its last registration
        uint32 field;
        // For the kinds that take whole values: how, and under which wire type (else null).
        _CBFieldType wire;
        // The nested record kinds, whose decode is _CBDecodeNested and who finish nothing.
        bool nested;
        TTakeValue take;
    };
    using TFieldTable = map<uint32, PField, less<uint32>, allocator<_ptr_provider_curr_block>>;

    template <class D> static const void* kind_of()
    {
        static const char tag = 0;
        return &tag;
    }
    template <class D> static const unsigned char* take_of(_CBFieldDecoderBase& d, const unsigned char* p,
                                                           const unsigned char* end)
    {
        return static_cast<D&>(d).take_value(p, end);
    }
    template <class D> static TTakeValue taker_of()
    {
        if constexpr (_CBTakesValue<D>::value)
            return &take_of<D>;
        else
            return nullptr;
    }
    template <class D> static _CBFieldType wire_of()
    {
        if constexpr (_CBTakesValue<D>::value)
            return D::kWireType;
        else
            return eLengthDelimited;
    }
    template <class D, class... A>
    static auto rebind_in_place(D& d, int, A&&... args) -> decltype(d.rebind(std::forward<A>(args)...), void())
    {
        d.rebind(std::forward<A>(args)...);
    }
    // True when the decoder (a kind that can tell) is idle and bound to exactly these arguments.
    template <class D, class... A>
    static auto bound_already(const D& d, int, const A&... args) -> decltype(d.bound_to(args...))
    {
        return d.bound_to(args...);
    }
    template <class D, class... A> static bool bound_already(const D&, long, const A&...) { return false; }
    template <class D, class... A> static void rebind_in_place(D& d, long, A&&... args)
    {
        // The entry's kind says the object is a D itself: no virtual call is needed to destroy it.
        d.D::~D();
        ::new (static_cast<void*>(&d)) D(std::forward<A>(args)...);
    }
    // A nested decoder is whole only with its table.
    static bool made_whole(const _CBFieldDecoderBase*) { return true; }
    static bool made_whole(const StructDecoder* d) { return d->m_pFields != nullptr; }

    // The field's entry, or null.
    PField* find_field(uint32 field) const { return field < kDirectFields ? m_direct[field] : find_in_table(field); }
    PField* find_in_table(uint32 field) const;
    // Stores made under field (entry: its existing entry, or null): the entry, or null (made
    // destroyed) when the table cannot take it.
    PField* put_field(uint32 field, PField* entry, _CBFieldDecoderBase* made, const void* kind, _CBFieldType wire,
                      bool nested, TTakeValue take);
    // add_decoder past its warm path: every case, the warm one included.
    template <class D, class... A> bool add_decoder_any(uint32 field, A&&... args);
    // Notes entry as the current struct's next registration.
    void log_registration(PField* entry)
    {
        if (m_logAt < kLoggedFields) {
            m_log[m_logAt] = entry;
            m_logFields[m_logAt] = entry->field;
            if (m_logCount <= m_logAt)
                m_logCount = m_logAt + 1;
        }
        ++m_logAt;
    }
    // Main decoders: a new block allocator and an empty table in it.
    bool attach_block_alloc();
    // An empty table in the block allocator (selected meanwhile); false without memory.
    bool make_table();
    void destroy_table();
    DecStat decode_fields(Stream& in);
    // The fields whose keys lie whole in mem's bytes (and within the nested struct's end):
    // numbers whose bytes are at hand stored at once, nested records read at once, any other value
    // made the field in progress. True with the struct's result when that is known; false hands
    // over to the general steps at the next unread byte.
    bool fields_at_hand(BinMem& mem, int64 end, DecStat& result);
    // The input ran out at pos inside a value: eNeedMore, or eFailed for a nested struct whose
    // bytes (up to end) are used up, as the value then runs past them.
    DecStat field_needs_more(int64 pos, int64 end)
    {
        if (m_bMain)
            return eNeedMore;
        m_remaining = end - pos;
        return m_remaining > 0 ? eNeedMore : fail();
    }
    DecStat finish_struct();
    // At a main struct's end key: a skipped struct is over, any other finishes.
    DecStat end_main_struct();
    DecStat fail()
    {
        m_state = Failed;
        return eFailed;
    }

    PState m_state = Start;
    TFieldTable* m_pFields = nullptr;
    // Entries of the low field numbers, which nearly every record uses, found without a tree walk;
    // they point into the table's nodes, which never move while the entry lives.
    static constexpr uint32 kDirectFields = 16;
    PField* m_direct[kDirectFields] = {};
    // The entries in the order the map registered them for the struct before (up to the first
    // kLoggedFields); they point into the table's nodes, valid until clear_fields.
    static constexpr uint32 kLoggedFields = 24;
    PField* m_log[kLoggedFields];
    uint32 m_logFields[kLoggedFields]; // their field numbers, compared without reaching the entry
    uint32 m_logCount = 0; // entries of m_log in use
    uint32 m_logAt = 0;    // registrations of the current struct so far
    BlockAllocMgr::PAllocator* m_pBlockAlloc = nullptr;
    bool m_bMain;
    int64 m_remaining = 0; // bytes of the nested struct not yet read
    _CBSizeDecoder m_acc; // the key or byte count being read
    _CBFieldDecoderBase* m_current = nullptr;
    _CBFieldType m_currentType = eVarInt;
    bool m_currentNested = false; // m_current is of a nested record kind
    _CBSkipDecoder m_skipper;
    // Structs completed so far: registrations carry it, so the fields of an earlier struct that
    // this one's map left out are told apart.
    uint64 m_structs = 0;
};

template <class D, class... A> inline bool StructDecoder::add_decoder(uint32 field, A&&... args)
{
    // The warm path, kept small enough to inline into every map: the same field as at this place
    // for the struct before, of the same kind, rebound without the block allocator. A logged entry
    // means the table and the allocator are there.
    if (m_logAt < m_logCount && m_logFields[m_logAt] == field) {
        PField* const entry = m_log[m_logAt];
        if (entry->kind == kind_of<D>() && entry->decoder != m_current &&
            (!std::is_base_of<StructDecoder, D>::value || _CBIsNestedKind<D>::value)) {
            D& decoder = *static_cast<D*>(entry->decoder);
            // A record decoded again into the same object finds its decoders bound there already.
            if (!bound_already(decoder, 0, args...))
                rebind_in_place(decoder, 0, std::forward<A>(args)...);
            entry->registered = m_structs;
            ++m_logAt;
            return true;
        }
    }
    return add_decoder_any<D>(field, std::forward<A>(args)...);
}

template <class D, class... A> bool StructDecoder::add_decoder_any(uint32 field, A&&... args)
{
    static_assert(std::is_base_of<_CBFieldDecoderBase, D>::value, "a field decoder");
    static_assert(alignof(D) <= 8, "the block allocator aligns to 8 bytes");
    if (!m_pFields || !m_pBlockAlloc)
        return false;
    // A map that registers the same fields in the same order as for the struct before finds each
    // entry at its place in the log, without a table search.
    PField* entry = m_logAt < m_logCount && m_log[m_logAt]->field == field ? m_log[m_logAt] : find_field(field);
    if (entry && entry->decoder == m_current)
        return false;
    if (entry && entry->kind == kind_of<D>()) {
        // The warm path of every record: a field decoder, or a nested record decoder (whose rebind
        // keeps its table and holds its functions on the heap), rebinds without the block
        // allocator; another struct decoder (which may make a table) selects it.
        if constexpr (std::is_base_of<StructDecoder, D>::value && !_CBIsNestedKind<D>::value) {
            BlockAllocMgr::PAllocatorSelector selected(m_pBlockAlloc);
            rebind_in_place(*static_cast<D*>(entry->decoder), 0, std::forward<A>(args)...);
        } else {
            rebind_in_place(*static_cast<D*>(entry->decoder), 0, std::forward<A>(args)...);
        }
        entry->registered = m_structs;
        log_registration(entry);
        return true;
    }
    BlockAllocMgr::PAllocatorSelector selected(m_pBlockAlloc);
    void* memory = m_pBlockAlloc->Malloc(sizeof(D));
    if (!memory)
        return false;
    D* made = ::new (memory) D(std::forward<A>(args)...);
    if (!made_whole(made)) {
        made->~D();
        return false;
    }
    entry = put_field(field, entry, made, kind_of<D>(), wire_of<D>(), _CBIsNestedKind<D>::value, taker_of<D>());
    if (!entry)
        return false;
    log_registration(entry);
    return true;
}

// The main decoder over an owner's object it does not own: the hooks call the object's
// begin(bool& skip), map(StructDecoder&) and end().
template <class T> class _CBMainStructDecoderRef : public StructDecoder {
public:
    explicit _CBMainStructDecoderRef(T& object) : StructDecoder(true), m_pObject(&object) {}
    bool begin_struct(bool& skip) override { return m_pObject->begin(skip); }
    bool end_struct() override { return m_pObject->end(); }
    bool map_struct() override { return m_pObject->map(*this); }
    void* get_struct_ref() override { return m_pObject; }

private:
    T* m_pObject;
};

// The same over an object held by shared pointer.
template <class T> class _CBMainStructDecoderPtr : public StructDecoder {
public:
    explicit _CBMainStructDecoderPtr(shared_ptr<T> object) : StructDecoder(true), m_object(object) {}
    bool begin_struct(bool& skip) override { return m_object->begin(skip); }
    bool end_struct() override { return m_object->end(); }
    bool map_struct() override { return m_object->map(*this); }
    void* get_struct_ref() override { return m_object.get(); }
    shared_ptr<void> get_struct_ptr() override { return m_object; }

private:
    shared_ptr<T> m_object;
};

template <class T> StructDecoder* StructDecoder::create(T& object)
{
    StructDecoder* made = new _CBMainStructDecoderRef<T>(object);
    if (made && !made->attach_block_alloc()) {
        delete made;
        made = nullptr;
    }
    return made;
}

// Holds one reference to the object for the decoder's life; null for an empty object.
template <class T> StructDecoder* StructDecoder::create(shared_ptr<T> object)
{
    if (!object)
        return nullptr;
    StructDecoder* made = new _CBMainStructDecoderPtr<T>(object);
    if (made && !made->attach_block_alloc()) {
        delete made;
        made = nullptr;
    }
    return made;
}

template <class T> shared_ptr<StructDecoder> StructDecoder::createPtr(T& object)
{
    shared_ptr<StructDecoder> made = make_shared<_CBMainStructDecoderRef<T>>(object);
    if (made && !made->attach_block_alloc())
        made.reset();
    return made;
}

template <class T> shared_ptr<StructDecoder> StructDecoder::createPtr(shared_ptr<T> object)
{
    if (!object)
        return shared_ptr<StructDecoder>();
    shared_ptr<StructDecoder> made = make_shared<_CBMainStructDecoderPtr<T>>(object);
    if (made && !made->attach_block_alloc())
        made.reset();
    return made;
}

} // namespace pz

// The field decoders the registrations construct.
#include <Platform/Serialization/FieldDecoders.h>
