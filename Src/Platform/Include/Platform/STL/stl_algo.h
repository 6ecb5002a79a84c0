#pragma once
// Generic algorithms over random-access ranges (element pointers, deque iterators): the
// introspective sort, the heap sort, binary searches and the element-moving primitives. None
// allocates, throws or locks.
#include <Platform/STL/stl_function.h>
#include <cstddef>
#include <Platform/STL/stl_iterator_base.h>
#include <new>
#include <utility>

namespace pz {

template <class T> inline void swap(T& a, T& b)
{
    T tmp(std::move(a));
    a = std::move(b);
    b = std::move(tmp);
}

template <class It, class Out> inline Out copy(It first, It last, Out dest)
{
    for (; first != last; ++first, ++dest)
        *dest = *first;
    return dest;
}
template <class It, class Out> inline Out move(It first, It last, Out dest)
{
    for (; first != last; ++first, ++dest)
        *dest = std::move(*first);
    return dest;
}
template <class It, class Out> inline Out move_backward(It first, It last, Out dest_end)
{
    while (first != last)
        *--dest_end = std::move(*--last);
    return dest_end;
}
template <class Out, class T> inline void fill_n(Out dest, std::size_t n, const T& value)
{
    for (; n > 0; --n, ++dest)
        *dest = value;
}
template <class It, class Out> inline Out uninitialized_copy(It first, It last, Out dest)
{
    using V = typename std::iterator_traits<Out>::value_type;
    for (; first != last; ++first, ++dest)
        ::new (static_cast<void*>(&*dest)) V(*first);
    return dest;
}

// First position whose element is not less than value.
template <class It, class T, class Comp> It lower_bound(It first, It last, const T& value, Comp comp)
{
    std::ptrdiff_t len = last - first;
    while (len > 0) {
        std::ptrdiff_t half = len / 2;
        It mid = first + half;
        if (comp(*mid, value)) {
            first = mid + 1;
            len = len - half - 1;
        } else {
            len = half;
        }
    }
    return first;
}
template <class It, class T> It lower_bound(It first, It last, const T& value)
{
    return pz::lower_bound(first, last, value, [](const T& a, const T& b) { return a < b; });
}

// The first element equal to value, or last (also when only greater elements exist).
template <class It, class T> It equal_bound(It first, It last, const T& value)
{
    It pos = pz::lower_bound(first, last, value);
    return pos != last && !(value < *pos) ? pos : last;
}

// Compacts away consecutive duplicates; returns the new end, the tail is left to the caller.
template <class It> It unique(It first, It last)
{
    if (first == last)
        return last;
    It next = first;
    while (++next != last) {
        if (*first == *next)
            break;
        first = next;
    }
    if (next == last)
        return last;
    while (++next != last)
        if (!(*first == *next))
            *++first = *next;
    return ++first;
}

// The qsort form of an int32 comparison; the callers' values are far from the limits.
int _IntCompare(const void* a, const void* b);

// ---------------------------------------------------------------------------------------------
// Introspective sort

// Pieces of at most this many elements are left to the final insertion pass.
constexpr std::ptrdiff_t _sort_threshold = 16;

// Shifts value left from the hole at last to its place, never past first: with a comparator that
// is no strict weak ordering (a tolerance, a <=) nothing before the range is a sentinel. For a
// strict weak ordering the guard never stops a walk, so the comparisons are those of a walk
// without it.
template <class It, class T, class Comp> void __linear_insert(It first, It last, T value, Comp comp)
{
    while (last != first) {
        It prev = last;
        --prev;
        if (!comp(value, *prev))
            break;
        *last = std::move(*prev);
        last = prev;
    }
    *last = std::move(value);
}

template <class It, class Comp> void __insertion_sort(It first, It last, Comp comp)
{
    using T = typename std::iterator_traits<It>::value_type;
    if (first == last)
        return;
    for (It i = first + 1; i != last; ++i) {
        T value = *i;
        if (comp(value, *first)) {
            pz::move_backward(first, i, i + 1);
            *first = std::move(value);
        } else {
            pz::__linear_insert(first, i, std::move(value), comp);
        }
    }
}

// Sift-down of the hole to a leaf, then push value up from there.
template <class It, class T, class Comp>
void __adjust_heap(It first, std::size_t hole, std::size_t len, T value, Comp comp)
{
    const std::size_t top = hole;
    std::size_t child = 2 * hole + 2;
    while (child < len) {
        if (comp(first[child], first[child - 1]))
            --child;
        first[hole] = std::move(first[child]);
        hole = child;
        child = 2 * (child + 1);
    }
    if (child == len) {
        first[hole] = std::move(first[child - 1]);
        hole = child - 1;
    }
    std::size_t parent = (hole - 1) / 2;
    while (hole > top && comp(first[parent], value)) {
        first[hole] = std::move(first[parent]);
        hole = parent;
        parent = (hole - 1) / 2;
    }
    first[hole] = std::move(value);
}

// Moves the heap top to out and sifts the element that was at out in from the root.
template <class It, class T, class Comp> inline void _pop_heap_to(It first, std::size_t len, It out, T*, Comp comp)
{
    T value = std::move(*out);
    *out = std::move(*first);
    pz::__adjust_heap(first, 0, len, std::move(value), comp);
}

template <class It, class T, class Comp> void __partial_sort(It first, It middle, It last, T*, Comp comp)
{
    const std::size_t len = static_cast<std::size_t>(middle - first);
    if (len >= 2) {
        for (std::size_t parent = (len - 2) / 2;; --parent) {
            pz::__adjust_heap(first, parent, len, T(std::move(first[parent])), comp);
            if (parent == 0)
                break;
        }
    }
    for (It i = middle; i < last; ++i)
        if (comp(*i, *first))
            pz::_pop_heap_to(first, len, i, static_cast<T*>(nullptr), comp);
    for (std::size_t n = len; n > 1; --n)
        pz::_pop_heap_to(first, n - 1, first + static_cast<std::ptrdiff_t>(n - 1), static_cast<T*>(nullptr), comp);
}

template <class T, class Comp> inline const T& _median(const T& a, const T& b, const T& c, Comp& comp)
{
    if (comp(a, b))
        return comp(b, c) ? b : comp(a, c) ? c : a;
    return comp(a, c) ? a : comp(b, c) ? c : b;
}

template <class It, class T, class Comp> void __introsort_loop(It first, It last, T*, long depth_limit, Comp comp)
{
    while (last - first > _sort_threshold) {
        if (depth_limit == 0) {
            pz::__partial_sort(first, last, last, static_cast<T*>(nullptr), comp);
            return;
        }
        --depth_limit;
        const T pivot = pz::_median(*first, *(first + (last - first) / 2), *(last - 1), comp);
        // For a strict weak ordering both scans stop inside the range (at the pivot's element or at
        // one swapped past it), and the guards never act; other comparators (a <= b, a tolerance)
        // run on to the range's ends, where the guards end the scan: no comparison is added.
        It lo = first, hi = last;
        for (;;) {
            while (comp(*lo, pivot))
                if (++lo == last)
                    break;
            --hi;
            while (comp(pivot, *hi)) {
                if (hi == first)
                    break;
                --hi;
            }
            if (!(lo < hi))
                break;
            pz::swap(*lo, *hi);
            ++lo;
        }
        pz::__introsort_loop(lo, last, static_cast<T*>(nullptr), depth_limit, comp);
        last = lo;
    }
}

template <class It, class Comp> void sort(It first, It last, Comp comp)
{
    using T = typename std::iterator_traits<It>::value_type;
    std::ptrdiff_t n = last - first;
    if (n <= 0)
        return;
    long depth = 0;
    for (std::ptrdiff_t k = n; k > 1; k >>= 1)
        depth += 2;
    pz::__introsort_loop(first, last, static_cast<T*>(nullptr), depth, comp);
    if (n > _sort_threshold) {
        pz::__insertion_sort(first, first + _sort_threshold, comp);
        // For a strict weak ordering the range's least element lies in the first piece and stops
        // every walk; without transitivity it need not, so the walks are bounded by the range.
        for (It i = first + _sort_threshold; i != last; ++i)
            pz::__linear_insert(first, i, T(std::move(*i)), comp);
    } else {
        pz::__insertion_sort(first, last, comp);
    }
}
template <class It> void sort(It first, It last)
{
    pz::sort(first, last, pz::less<typename std::iterator_traits<It>::value_type>());
}

// ---------------------------------------------------------------------------------------------
// Heap sort: no recursion, no memory beyond one element.

template <class It, class Comp> void hsort(It first, It last, Comp comp)
{
    std::ptrdiff_t n = last - first;
    if (n <= 1)
        return;
    std::ptrdiff_t i = n / 2, end = n - 1;
    for (;;) {
        std::ptrdiff_t root;
        if (i > 0) {
            root = --i;
        } else {
            pz::swap(first[0], first[end]);
            if (end == 1)
                return;
            --end;
            root = 0;
        }
        for (;;) {
            std::ptrdiff_t child = 2 * root + 1;
            if (child < end) {
                if (comp(first[child], first[child + 1]))
                    ++child;
            } else if (child != end) {
                break;
            }
            if (!comp(first[root], first[child]))
                break;
            pz::swap(first[root], first[child]);
            root = child;
        }
    }
}

} // namespace pz
