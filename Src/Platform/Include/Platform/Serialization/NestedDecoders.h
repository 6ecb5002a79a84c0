#pragma once
// Nested records bound to the caller's data. A record inside a record is a length-delimited field
// read by a nested pz::StructDecoder (framed by the record's byte count, sitting in its parent's
// table and block allocator); these two bind it to the caller's objects:
//   _CBStructDecoder<T>          every occurrence of the field decodes into one T;
//   _CBStructArrayDecoder<C>     every occurrence appends one element to the container C.
// The caller's functions run per occurrence: begin (may ask to leave the record out), map
// (registers the record's fields on the nested decoder), end. Each may be empty.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Serialization/StructDecoder.h>

namespace pz {

// Nested records open at most this many levels inside one another. The registrations follow the
// input (a record type may register itself inside itself), and each open level is one more frame
// of the decode calls: past the limit the decoding fails instead of the stack.
constexpr unsigned int kCBMaxNestedLevels = 64;

// A registration's function into a nested decoder's. The same callable as before (as every record
// of a map passes it) is kept without touching its shared count; a free function the decoder
// already holds (its identity is the function's address) is kept without making a binder for it,
// which would allocate at every registration. A null free function is an empty one.
template <class F> inline void _CBTakeFunction(F& held, const F& given)
{
    if (!held.shares_binder(given))
        held = given;
}
template <class F> inline void _CBTakeFunction(F& held, typename F::free_type given)
{
    if (!given)
        held.reset();
    else if (!held || held.obj_ref() != reinterpret_cast<const void*>(given))
        held = F(given);
}
// The function a nested decoder starts with: a null free function is an empty one.
template <class F> inline F _CBFunctionOf(const F& given) { return given; }
template <class F> inline F _CBFunctionOf(typename F::free_type given) { return given ? F(given) : F(); }
template <class M, class E, class B, class GM, class GE, class GB>
inline void _CBTakeFunctions(M& m, E& e, B& b, GM map, GE end, GB begin)
{
    _CBTakeFunction<M>(m, map);
    _CBTakeFunction<E>(e, end);
    _CBTakeFunction<B>(b, begin);
}

template <class T> class _CBStructDecoder : public StructDecoder {
public:
    using TMap = function<bool, StructDecoder&, T&>;
    using TEnd = function<bool, T&>;
    using TBegin = function<bool, T&, bool&>;

    // Made by the registration on the block allocator of the decoder it is registered in. Each
    // function is a TMap, TEnd or TBegin, or a free function of its signature (see add_struct).
    template <class M, class E, class B>
    _CBStructDecoder(BlockAllocMgr::PAllocator* blockAlloc, T& target, M map, E end, B begin)
        : StructDecoder(blockAlloc), m_pTarget(&target), m_begin(_CBFunctionOf<TBegin>(begin)),
          m_end(_CBFunctionOf<TEnd>(end)), m_map(_CBFunctionOf<TMap>(map))
    {
    }
    // Keeps one reference to the object for as long as the decoder lives; an empty pointer fails
    // the first occurrence.
    template <class M, class E, class B>
    _CBStructDecoder(BlockAllocMgr::PAllocator* blockAlloc, const shared_ptr<T>& target, M map, E end, B begin)
        : StructDecoder(blockAlloc), m_pTarget(target.get()), m_spTarget(target),
          m_begin(_CBFunctionOf<TBegin>(begin)), m_end(_CBFunctionOf<TEnd>(end)), m_map(_CBFunctionOf<TMap>(map))
    {
    }

    // Registered again: back to Start with the new object and functions; the table stays.
    template <class M, class E, class B> void rebind(BlockAllocMgr::PAllocator*, T& target, M map, E end, B begin)
    {
        restart();
        m_pTarget = &target;
        m_spTarget.reset();
        _CBTakeFunctions(m_map, m_end, m_begin, map, end, begin);
    }
    template <class M, class E, class B>
    void rebind(BlockAllocMgr::PAllocator*, const shared_ptr<T>& target, M map, E end, B begin)
    {
        restart();
        m_pTarget = target.get();
        m_spTarget = target;
        _CBTakeFunctions(m_map, m_end, m_begin, map, end, begin);
    }

    DecStat decode(Stream& in, _CBFieldType wireType) override { return _CBDecodeNested(*this, in, wireType); }

    bool begin_struct(bool& skip) override
    {
        if (!m_pTarget)
            return false;
        return m_begin ? m_begin(*m_pTarget, skip) : true;
    }
    // Without a map function nothing is registered, and every field of the record is passed over.
    bool map_struct() override { return m_map ? m_map(*this, *m_pTarget) : true; }
    bool end_struct() override { return m_end ? m_end(*m_pTarget) : true; }

private:
    // Declared in this order so that destruction releases map, end, begin, then the object.
    T* m_pTarget;
    shared_ptr<T> m_spTarget;
    TBegin m_begin;
    TEnd m_end;
    TMap m_map;
};

// C is a pz::vector or pz::deque (or another sequence with emplace_back, pop_back, end and the
// allocator's failure flag). The element of the record being decoded is always C's last one.
template <class C> class _CBStructArrayDecoder : public StructDecoder {
public:
    using iterator = typename C::iterator;
    using TMap = function<bool, StructDecoder&, iterator>;
    using TEnd = function<bool, iterator>;
    using TBegin = function<bool, iterator, bool&>;

    template <class M, class E, class B>
    _CBStructArrayDecoder(BlockAllocMgr::PAllocator* blockAlloc, C& items, M map, E end, B begin)
        : StructDecoder(blockAlloc), m_pItems(&items), m_begin(_CBFunctionOf<TBegin>(begin)),
          m_end(_CBFunctionOf<TEnd>(end)), m_map(_CBFunctionOf<TMap>(map))
    {
    }

    // Registered again: back to Start with the new container and functions; the table stays.
    template <class M, class E, class B> void rebind(BlockAllocMgr::PAllocator*, C& items, M map, E end, B begin)
    {
        restart();
        m_pItems = &items;
        _CBTakeFunctions(m_map, m_end, m_begin, map, end, begin);
    }

    DecStat decode(Stream& in, _CBFieldType wireType) override { return _CBDecodeNested(*this, in, wireType); }

    // Appends a value-initialised element before any of the record's bytes is read; a skip takes
    // it out again (also when begin refuses: the decoding fails either way).
    bool begin_struct(bool& skip) override
    {
        if (!_CBAppendElement(*m_pItems))
            return false;
        const bool ok = m_begin ? m_begin(last(), skip) : true;
        if (skip && !m_pItems->empty())
            m_pItems->pop_back();
        return ok;
    }
    bool map_struct() override { return m_map ? m_map(*this, last()) : true; }
    bool end_struct() override { return m_end ? m_end(last()) : true; }

private:
    // Taken afresh at every hook: a growing vector moves its elements.
    iterator last()
    {
        iterator it = m_pItems->end();
        return --it;
    }

    C* m_pItems;
    TBegin m_begin;
    TEnd m_end;
    TMap m_map;
};

} // namespace pz
