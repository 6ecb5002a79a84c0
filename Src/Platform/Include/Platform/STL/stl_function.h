#pragma once
// Comparison functors and key extractors shared by the ordered containers and the algorithms.

namespace pz {

// Strict weak order by the element's own <.
template <class T> struct less {
    bool operator()(const T& a, const T& b) const { return a < b; }
};
// Descending order through the element's >.
template <class T> struct greater {
    bool operator()(const T& a, const T& b) const { return a > b; }
};

// The key of a set's value is the value itself.
template <class T> struct _identity {
    const T& operator()(const T& v) const { return v; }
};
// The key of a map's pair<const K, V> is its first member.
template <class Pair, class K> struct _sel_first {
    const K& operator()(const Pair& v) const { return v.first; }
};

} // namespace pz
