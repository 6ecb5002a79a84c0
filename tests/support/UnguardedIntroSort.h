#pragma once
// The introspective sort as it was before its scans were bounded by the range, kept word for word
// as the reference of the bounded one: for a strict weak ordering both give the same order (equal
// elements too) with the same comparisons, and the benchmark times them side by side. Its scans
// and insertions run past the range for other comparators: give it strict weak orderings only.
#include <Platform/STL/stl_algo.h>
#include <cstddef>
#include <iterator>
#include <utility>

namespace qortest {
namespace unguarded_sort {

constexpr std::ptrdiff_t _sort_threshold = 16;

template <class It, class T, class Comp> void __unguarded_linear_insert(It last, T value, Comp comp)
{
    It prev = last;
    --prev;
    while (comp(value, *prev)) {
        *last = std::move(*prev);
        last = prev;
        --prev;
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
            unguarded_sort::__unguarded_linear_insert(i, std::move(value), comp);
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
    unguarded_sort::__adjust_heap(first, 0, len, std::move(value), comp);
}

template <class It, class T, class Comp> void __partial_sort(It first, It middle, It last, T*, Comp comp)
{
    const std::size_t len = static_cast<std::size_t>(middle - first);
    if (len >= 2) {
        for (std::size_t parent = (len - 2) / 2;; --parent) {
            unguarded_sort::__adjust_heap(first, parent, len, T(std::move(first[parent])), comp);
            if (parent == 0)
                break;
        }
    }
    for (It i = middle; i < last; ++i)
        if (comp(*i, *first))
            unguarded_sort::_pop_heap_to(first, len, i, static_cast<T*>(nullptr), comp);
    for (std::size_t n = len; n > 1; --n)
        unguarded_sort::_pop_heap_to(first, n - 1, first + static_cast<std::ptrdiff_t>(n - 1), static_cast<T*>(nullptr), comp);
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
            unguarded_sort::__partial_sort(first, last, last, static_cast<T*>(nullptr), comp);
            return;
        }
        --depth_limit;
        const T pivot = unguarded_sort::_median(*first, *(first + (last - first) / 2), *(last - 1), comp);
        // Unguarded: the pivot is one of the range's elements, so both scans stop inside it.
        It lo = first, hi = last;
        for (;;) {
            while (comp(*lo, pivot))
                ++lo;
            --hi;
            while (comp(pivot, *hi))
                --hi;
            if (!(lo < hi))
                break;
            pz::swap(*lo, *hi);
            ++lo;
        }
        unguarded_sort::__introsort_loop(lo, last, static_cast<T*>(nullptr), depth_limit, comp);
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
    unguarded_sort::__introsort_loop(first, last, static_cast<T*>(nullptr), depth, comp);
    if (n > _sort_threshold) {
        unguarded_sort::__insertion_sort(first, first + _sort_threshold, comp);
        for (It i = first + _sort_threshold; i != last; ++i)
            unguarded_sort::__unguarded_linear_insert(i, T(std::move(*i)), comp);
    } else {
        unguarded_sort::__insertion_sort(first, last, comp);
    }
}
template <class It> void sort(It first, It last)
{
    unguarded_sort::sort(first, last, pz::less<typename std::iterator_traits<It>::value_type>());
}
} // namespace unguarded_sort
} // namespace qortest
