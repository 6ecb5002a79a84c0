#pragma once
// pz::fifo_buffer<T>: a growable first-in-first-out queue of plain values (bytes in practice) in
// one platform-heap block. Data is appended at _write and consumed from _read; the block grows only
// when the room after the data is too small, and is compacted in place by its owner.
//
//   _start        _read             _write          _end      (+ extra)
//   | consumed    | data            | room          | slack   |
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/buffer_heap.h>
#include <cstring>
#include <type_traits>

namespace pz {

template <class T> class fifo_buffer {
    static_assert(std::is_trivially_copyable<T>::value, "fifo_buffer holds plain values, copied as bytes");

public:
    fifo_buffer() = default;
    fifo_buffer(const fifo_buffer&) = delete;
    fifo_buffer& operator=(const fifo_buffer&) = delete;
    ~fifo_buffer() { set(0, 0); }

    // Resizes the block to capacity + extra elements, of which the first capacity are the queue's
    // (_end = _start + capacity), keeping the data at its offsets; positions beyond the new end are
    // pulled back to it. Capacity 0 releases the block; true. On failure the block is released and
    // all four pointers are null; false.
    bool set(unsigned capacity, unsigned extra)
    {
        if (capacity == 0) {
            _release();
            return true;
        }
        if (capacity == static_cast<std::size_t>(_end - _start))
            return true;
        std::size_t write = _write - _start;
        std::size_t read = _read - _start;
        // The sum in 64 bits: a wrapped 32-bit sum would give a block smaller than the capacity.
        T* start = static_cast<T*>(_buffer_realloc(_start, std::size_t(capacity) + extra, sizeof(T)));
        if (!start) {
            _release(); // Realloc kept the old block; the failure rule drops it
            return false;
        }
        _start = start;
        _end = start + capacity;
        _write = start + (write < capacity ? write : capacity);
        _read = start + read;
        if (_read > _write)
            _read = _write;
        return true;
    }

    // Appends n values, growing the capacity to exactly what the data after _start needs when the
    // room is too small. src must not lie in the buffer. False when the block cannot grow (the
    // buffer is then empty, as after a failed set) or the size would not fit in 32 bits (nothing
    // changes).
    bool append(const T* src, unsigned n)
    {
        if (n == 0)
            return true;
        if (static_cast<std::size_t>(_end - _write) < n) {
            std::size_t need = std::size_t(_write - _start) + n;
            if (need > 0xFFFFFFFFu || !set(static_cast<unsigned>(need), 0))
                return false;
        }
        std::memcpy(_write, src, n * sizeof(T));
        _write += n;
        return true;
    }
    // Consumes up to n values from the front; never moves _read beyond _write.
    void consume(std::size_t n) { _read += n < size() ? n : size(); }
    // Moves the data to the start of the block, making all the consumed room reusable.
    void compact()
    {
        std::size_t n = size();
        if (n && _read != _start)
            std::memmove(_start, _read, n * sizeof(T));
        _write = _start + n;
        _read = _start;
    }
    // Drops the data, keeping the block.
    void clear() { _read = _write = _start; }

    T* data() { return _read; }
    const T* data() const { return _read; }
    std::size_t size() const { return _write - _read; }
    bool empty() const { return _write == _read; }
    std::size_t capacity() const { return _end - _start; }

    // Public as the owners' raw view of the queue; the order of the members is fixed.
    T* _start = nullptr;
    T* _end = nullptr;
    T* _write = nullptr;
    T* _read = nullptr;

private:
    void _release()
    {
        if (_start)
            HeapFree(_start);
        _start = _end = _write = _read = nullptr;
    }
};

} // namespace pz
