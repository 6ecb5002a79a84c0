#pragma once
// The struct decoder's field decoders: each reads one field value of the wire format into a target
// that the registering code owns, resumably, so the value may arrive split anywhere (down to one
// byte per call). All progress lives in the decoder; no input byte is kept. A decoder re-arms itself
// when its value completes, so a field seen twice in one record reads the second value from a
// clean state (the last one wins; arrays append both runs). The integer decoders, which the struct
// decoder reads its own keys with, are in CBFieldDecoder.h.
//
// Every var-int and length prefix goes through the bounded _CBDecodeInt. Texts, blobs and byte runs
// grow only as their bytes arrive: a declared length alone never decides how much memory is taken.
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pz {

// The bytes of a value's remaining ones that the input holds now.
inline uint64 _CBAvailableOf(Stream& in, uint64 remaining)
{
    const uint64 available = _CBInputLeft(in);
    return available < remaining ? available : remaining;
}

// Where a length-delimited value lies in the input, found without reading it: offset is the
// stream position of its first byte, size its byte count; onInfo (may be empty) is called as soon
// as both are known.
class StructInfoDecoder {
public:
    int64 m_offset = 0;
    uint32 m_size = 0;
    function<void, StructInfoDecoder*> m_onInfo;
};

// A non-owning view over a caller's array with the append operations of pz::vector: an append
// beyond the capacity sets the failure flag and adds nothing.
template <class T> class _CBvector {
    static_assert(std::is_trivially_copyable<T>::value, "elements are plain values");

public:
    using value_type = T;
    _CBvector(T* first, std::size_t capacity) : _first(first), _last(first), _end_of_storage(first + capacity) {}

    T* begin() const { return _first; }
    T* end() const { return _last; }
    T* data() const { return _first; }
    std::size_t size() const { return static_cast<std::size_t>(_last - _first); }
    std::size_t capacity() const { return static_cast<std::size_t>(_end_of_storage - _first); }
    T& back() const { return _last[-1]; }
    void clear() { _last = _first; }
    template <class... A> void emplace_back(A&&... args)
    {
        if (_last == _end_of_storage) {
            _failed = true;
            return;
        }
        *_last++ = T(std::forward<A>(args)...);
    }
    // Within the capacity only; beyond it sets the flag and changes nothing.
    void resize(std::size_t n)
    {
        if (n > capacity()) {
            _failed = true;
            return;
        }
        for (T* p = _last; p < _first + n; ++p)
            *p = T();
        _last = _first + n;
    }
    bool is_alloc_failed() const { return _failed; }
    void set_alloc_failed(bool failed) { _failed = failed; }

private:
    T* _first;
    T* _last;
    T* _end_of_storage;
    bool _failed = false;
};

// The progress every field decoder keeps: the var-int bytes read so far (then the write offset),
// the bytes still to read and whether the value's length is known.
template <class Len> struct _CBFieldProgress {
    unsigned int m_count = 0;
    Len m_remaining = 0;
    int32 m_stage = 0;

    void rearm()
    {
        m_count = 0;
        m_remaining = 0;
        m_stage = 0;
    }
    // The length prefix into m_remaining; on eDone the stage is 1 and the offset 0.
    DecStat prefix(Stream& in)
    {
        const DecStat st = _CBDecodeInt(in, m_remaining, m_count);
        if (st == eDone) {
            m_count = 0;
            m_stage = 1;
        }
        return st;
    }
    // Copies what the input holds of the remaining bytes to dst + offset; eDone (re-armed) once
    // all have arrived.
    DecStat copy(Stream& in, unsigned char* dst)
    {
        const unsigned long got = m_remaining ? in.Read(dst + m_count, static_cast<unsigned long>(m_remaining)) : 0;
        m_count += static_cast<unsigned int>(got);
        m_remaining -= static_cast<Len>(got);
        if (m_remaining)
            return eNeedMore;
        rearm();
        return eDone;
    }
};

// float and double: the 4 or 8 little-endian bytes copied unchanged into the target as they arrive.
template <class F, _CBFieldType Wire> class _CBFixedFieldDecoder : public _CBFieldDecoderBase {
public:
    static constexpr _CBFieldType kWireType = Wire;
    explicit _CBFixedFieldDecoder(F& target) : m_target(target) {}
    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        if (wireType != Wire)
            return eFailed;
        if (m_progress.m_stage == 0) {
            m_progress.m_remaining = sizeof(F);
            m_progress.m_stage = 1;
        }
        return m_progress.copy(in, reinterpret_cast<unsigned char*>(&m_target));
    }
    // The value's bytes when all are at [p, end) (see _CBFieldDecoder::take_whole).
    static const unsigned char* take_whole(const unsigned char* p, const unsigned char* end, F& out)
    {
        if (static_cast<unsigned long>(end - p) < sizeof(F))
            return nullptr;
        std::memcpy(&out, p, sizeof(F));
        return p + sizeof(F);
    }
    static unsigned long count_ends(const unsigned char* p, const unsigned char* end)
    {
        return static_cast<unsigned long>(end - p) / sizeof(F);
    }
    const unsigned char* take_value(const unsigned char* p, const unsigned char* end)
    {
        return take_whole(p, end, m_target);
    }
    // As _CBFieldDecoder's.
    bool idle() const { return m_progress.m_stage == 0; }
    bool bound_to(const F& target) const { return &m_target == &target && idle(); }

private:
    F& m_target;
    _CBFieldProgress<uint32> m_progress;
};

template <> class _CBFieldDecoder<float> : public _CBFixedFieldDecoder<float, eFixed32> {
public:
    using _CBFixedFieldDecoder::_CBFixedFieldDecoder;
};
template <> class _CBFieldDecoder<double> : public _CBFixedFieldDecoder<double, eFixed64> {
public:
    using _CBFixedFieldDecoder::_CBFixedFieldDecoder;
};

// A length-delimited value of target T: the wire type check and the length prefix shared by all.
template <class T, class Len = uint32> class _CBLengthFieldDecoder : public _CBFieldDecoderBase {
public:
    static constexpr _CBFieldType kWireType = eLengthDelimited;
    explicit _CBLengthFieldDecoder(T& target) : m_target(target) {}

protected:
    // eDone once the length is known (fresh set on the call that completed the prefix); eFailed for
    // another wire type, eNeedMore inside the prefix.
    DecStat lengthKnown(Stream& in, _CBFieldType wireType, bool& fresh)
    {
        fresh = false;
        if (wireType != eLengthDelimited)
            return eFailed;
        if (m_progress.m_stage != 0)
            return eDone;
        const DecStat st = m_progress.prefix(in);
        fresh = st == eDone;
        return st;
    }

    T& m_target;
    _CBFieldProgress<Len> m_progress;
};

// 8-bit texts: the length prefix, then the bytes written in place as they come, unchecked and
// unconverted. maxLength bounds the prefix before the text is touched (fixed texts).
class _CBTextFieldDecoder : public _CBLengthFieldDecoder<StringABase> {
public:
    _CBTextFieldDecoder(StringABase& target, uint32 maxLength) : _CBLengthFieldDecoder(target), m_maxLength(maxLength) {}
    DecStat decode(Stream& in, _CBFieldType wireType) override;

private:
    uint32 m_maxLength;
};

template <> class _CBFieldDecoder<StringA> : public _CBTextFieldDecoder {
public:
    explicit _CBFieldDecoder(StringA& target) : _CBTextFieldDecoder(target, ~uint32(0)) {}
};
template <uint32 N> class _CBFieldDecoder<TextA<N>> : public _CBTextFieldDecoder {
public:
    explicit _CBFieldDecoder(TextA<N>& target) : _CBTextFieldDecoder(target, N - 1) {}
};

// UTF-8 on the wire, UTF-16 in memory, converted inside the string's own buffer: the L bytes
// gather at its start as they come, then move to its upper half (from byte L + 2 on) and are
// converted down to its start, where unit k is written only after byte k was read.
template <> class _CBFieldDecoder<StringW> : public _CBLengthFieldDecoder<StringW> {
public:
    using _CBLengthFieldDecoder::_CBLengthFieldDecoder;
    DecStat decode(Stream& in, _CBFieldType wireType) override;

private:
    uint32 m_length = 0;
};

// A blob: the value's bytes replace the memory stream's content, which grows as they arrive; the
// stream stands at its start afterwards.
template <> class _CBFieldDecoder<BinMem> : public _CBLengthFieldDecoder<BinMem, uint64> {
public:
    using _CBLengthFieldDecoder::_CBLengthFieldDecoder;
    DecStat decode(Stream& in, _CBFieldType wireType) override;
};

// Records where the value lies, calls the info's function and passes over the bytes by skipping.
template <> class _CBFieldDecoder<StructInfoDecoder> : public _CBLengthFieldDecoder<StructInfoDecoder> {
public:
    using _CBLengthFieldDecoder::_CBLengthFieldDecoder;
    DecStat decode(Stream& in, _CBFieldType wireType) override;
};

// The conversions of the cast decoders; none checks a range or fails.
template <class To, class From> To _CBCastValue(From v) { return static_cast<To>(v); }
// Rounded to the nearest float; beyond the float range an infinity of the same sign.
template <> float _CBCastValue<float, double>(double v);

// Reads a From as _CBFieldDecoder<From> does into a value of its own; the real target is written
// only by finished(), so it never holds a partial value.
template <class From, class To> class _CBFieldDecoderCast : public _CBFieldDecoder<From> {
public:
    explicit _CBFieldDecoderCast(To& target) : _CBFieldDecoder<From>(m_value), m_real(&target) {}
    void finished() override { *m_real = _CBCastValue<To>(m_value); }
    // A whole From at [p, end), stored converted (see _CBFieldDecoder::take_whole).
    static const unsigned char* take_whole(const unsigned char* p, const unsigned char* end, To& out)
    {
        From value;
        p = _CBFieldDecoder<From>::take_whole(p, end, value);
        if (p)
            out = _CBCastValue<To>(value);
        return p;
    }
    using _CBFieldDecoder<From>::count_ends;
    // Straight into the real target, as finished would store it.
    const unsigned char* take_value(const unsigned char* p, const unsigned char* end)
    {
        return take_whole(p, end, *m_real);
    }
    // The value of its own is written before it is read: an idle decoder over the same real
    // target rebinds to nothing new.
    bool bound_to(const To& target) const { return m_real == &target && this->idle(); }

private:
    From m_value = From();
    To* m_real;
};

// Appends an element (value-initialised, or made from args) with the container's own append; null
// (the failure flag cleared) when it cannot take one.
template <class C, class... A> typename C::value_type* _CBAppendElement(C& items, A&&... args)
{
    items.emplace_back(std::forward<A>(args)...);
    if (items.is_alloc_failed()) {
        items.get_allocator().set_alloc_failed(false);
        return nullptr;
    }
    return &items.back();
}
template <class T, class... A> T* _CBAppendElement(_CBvector<T>& items, A&&... args)
{
    items.emplace_back(std::forward<A>(args)...);
    if (items.is_alloc_failed()) {
        items.set_alloc_failed(false);
        return nullptr;
    }
    return &items.back();
}
// The standard vector reports a failed growth by exception; it is taken as no element.
template <class T, class Al, class... A> T* _CBAppendElement(std::vector<T, Al>& items, A&&... args)
{
    try {
        items.emplace_back(std::forward<A>(args)...);
    } catch (...) {
        return nullptr;
    }
    return &items.back();
}

template <class C> struct _CBIsVector : std::false_type {};
template <class T, class A> struct _CBIsVector<vector<T, A>> : std::true_type {};

// Element decoders whose values can be taken whole from bytes in memory (numbers, not texts).
template <class D, class V, class = void> struct _CBTakesWhole : std::false_type {};
template <class D, class V>
struct _CBTakesWhole<D, V, decltype(void(D::take_whole(static_cast<const unsigned char*>(nullptr),
                                                       static_cast<const unsigned char*>(nullptr), std::declval<V&>())))>
    : std::true_type {};

// A packed run (one length-delimited value holding the elements back to back in their own wire
// form) appended to a container; elements under keys of their own fail the field. The element in
// progress is read into a value of this decoder's own and appended only once whole, so a run cut
// or failed anywhere leaves the container holding whole elements only.
//
// Over a plain memory stream the whole numbers at hand within the run are taken in one loop over
// its bytes; the element decoder reads only an element cut short by the input's end or one that
// is not whole within the run, exactly as it reads every element of other streams.
template <class Container, class ElementDecoder>
class _CBFieldDecoderArray : public _CBLengthFieldDecoder<Container> {
    using Base = _CBLengthFieldDecoder<Container>;
    using Base::m_progress;
    using Value = typename Container::value_type;

public:
    explicit _CBFieldDecoderArray(Container& items) : Base(items) {}
    ~_CBFieldDecoderArray() override { dropElement(); }
    _CBFieldDecoderArray(const _CBFieldDecoderArray&) = delete;
    _CBFieldDecoderArray& operator=(const _CBFieldDecoderArray&) = delete;

    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        bool fresh;
        const DecStat known = this->lengthKnown(in, wireType, fresh);
        if (known != eDone)
            return known;
        const long start = in.Tell();
        if (m_progress.m_remaining == 0)
            return complete();
        for (;;) {
            if constexpr (_CBTakesWhole<ElementDecoder, Value>::value) {
                if (!m_element && &typeid(in) == &typeid(BinMem)) {
                    const DecStat st = take_at_hand(static_cast<BinMem&>(in), static_cast<uint64>(in.Tell() - start));
                    if (st != eNeedMore)
                        return st;
                }
            }
            if (!m_element) {
                m_value = Value();
                m_element = ::new (static_cast<void*>(m_slot)) ElementDecoder(m_value);
            }
            const DecStat st = m_element->decode(in, ElementDecoder::kWireType);
            if (st == eFailed)
                return eFailed;
            const uint64 consumed = static_cast<uint64>(in.Tell() - start);
            if (st == eNeedMore) {
                // The input ran out; an element that already took the whole run would run past it.
                if (consumed >= m_progress.m_remaining)
                    return eFailed;
                m_progress.m_remaining -= static_cast<uint32>(consumed);
                return eNeedMore;
            }
            m_element->finished();
            dropElement();
            if (consumed > m_progress.m_remaining)
                return eFailed;
            if (!_CBAppendElement(this->m_target, std::move(m_value)))
                return eFailed;
            if (consumed == m_progress.m_remaining)
                return complete();
        }
    }

private:
    // The whole elements that lie in the input's bytes and in the run (consumed: the run's bytes this
    // call read before): eDone when they end the run, eFailed when the container refuses one, and
    // eNeedMore when an element remains, for the element decoder.
    DecStat take_at_hand(BinMem& in, uint64 consumed)
    {
        const unsigned char* const first = in.ReadCursor();
        const uint64 inRun = m_progress.m_remaining - consumed;
        const unsigned char* const end = first + (in.ReadLeft() < inRun ? in.ReadLeft() : inRun);
        reserve_for(first, end);
        const unsigned char* p = first;
        DecStat st = eNeedMore;
        while (p != end) {
            Value value;
            const unsigned char* next = ElementDecoder::take_whole(p, end, value);
            if (!next)
                break;
            p = next;
            if (!_CBAppendElement(this->m_target, std::move(value))) {
                st = eFailed;
                break;
            }
        }
        in.Consume(static_cast<unsigned long>(p - first));
        if (st == eNeedMore && static_cast<uint64>(p - first) == inRun)
            return complete();
        return st;
    }
    // A vector takes the room of the values whose bytes are at hand at once, not one growth step
    // after another (which copies a long run again and again); a refused reserve changes nothing,
    // and the elements are then appended one by one as from other streams.
    void reserve_for(const unsigned char* first, const unsigned char* end)
    {
        if constexpr (_CBIsVector<Container>::value) {
            const std::size_t more = ElementDecoder::count_ends(first, end);
            if (this->m_target.capacity() - this->m_target.size() < more) {
                const bool failedBefore = this->m_target.is_alloc_failed();
                this->m_target.reserve(this->m_target.size() + more);
                this->m_target.get_allocator().set_alloc_failed(failedBefore);
            }
        }
    }
    DecStat complete()
    {
        m_progress.rearm();
        return eDone;
    }
    void dropElement()
    {
        if (m_element)
            m_element->~ElementDecoder();
        m_element = nullptr;
    }

    Value m_value = Value();
    ElementDecoder* m_element = nullptr;
    alignas(ElementDecoder) unsigned char m_slot[sizeof(ElementDecoder)];
};

// Byte runs: raw bytes, one per element, replacing the content. A growable vector grows as the
// bytes arrive (at most doubling what has come, never past the declared length); a fixed buffer
// is checked against the length at once.
template <class Container>
class _CBFieldDecoderArray<Container, _CBFieldDecoder<unsigned char>> : public _CBLengthFieldDecoder<Container> {
    using Base = _CBLengthFieldDecoder<Container>;
    using Base::m_progress;
    using Base::m_target;

public:
    explicit _CBFieldDecoderArray(Container& items) : Base(items) {}

    DecStat decode(Stream& in, _CBFieldType wireType) override
    {
        bool fresh;
        const DecStat known = this->lengthKnown(in, wireType, fresh);
        if (known != eDone)
            return known;
        if (fresh && !start())
            return eFailed;
        while (m_progress.m_remaining) {
            const std::size_t n = static_cast<std::size_t>(_CBAvailableOf(in, m_progress.m_remaining));
            if (!n)
                return eNeedMore;
            const std::size_t had = m_target.size();
            if (!grow(had + n))
                return eFailed;
            const unsigned long got = in.Read(m_target.data() + had, static_cast<unsigned long>(n));
            if (got < n)
                m_target.resize(had + got);
            if (got == 0)
                return eNeedMore;
            m_progress.m_remaining -= static_cast<uint32>(got);
        }
        m_progress.rearm();
        return eDone;
    }

private:
    bool start()
    {
        m_target.clear();
        if constexpr (std::is_same<Container, _CBvector<unsigned char>>::value) {
            if (m_target.capacity() < m_progress.m_remaining)
                return false;
        }
        return true;
    }
    bool grow(std::size_t size)
    {
        if constexpr (!std::is_same<Container, _CBvector<unsigned char>>::value) {
            if (size > m_target.capacity()) {
                const std::size_t declared = m_target.size() + m_progress.m_remaining;
                const std::size_t doubled = 2 * m_target.size();
                std::size_t want = doubled > size ? doubled : size;
                if (want > declared)
                    want = declared;
                m_target.reserve(want);
            }
        }
        m_target.resize(size);
        if (m_target.size() != size || m_target.is_alloc_failed()) {
            m_target.set_alloc_failed(false);
            return false;
        }
        return true;
    }

};

// A packed run into a caller's buffer of a fixed count: the elements fill it from the first one
// on; the first element beyond the count fails the field (those before it stay written).
template <class T, class ElementDecoder>
class _CBFieldDecoderArrayPtr : public _CBFieldDecoderArray<_CBvector<T>, ElementDecoder> {
public:
    _CBFieldDecoderArrayPtr(T* buffer, unsigned long count)
        : _CBFieldDecoderArray<_CBvector<T>, ElementDecoder>(m_view), m_view(buffer, count)
    {
    }

private:
    _CBvector<T> m_view;
};

} // namespace pz
