#pragma once
// pz::pair<A, B>: two members, first and second, in this order; the value of the ordered map
// (pair<const K, V>) and the small tuples of the engine.
#include <type_traits>
#include <utility>

namespace pz {

template <class A, class B> struct pair {
    using first_type = A;
    using second_type = B;

    // Both members value-initialised.
    pair() : first(), second() {}
    pair(const A& a, const B& b) : first(a), second(b) {}
    template <class U, class V,
              class = typename std::enable_if<std::is_constructible<A, U&&>::value &&
                                              std::is_constructible<B, V&&>::value>::type>
    pair(U&& a, V&& b) : first(std::forward<U>(a)), second(std::forward<V>(b))
    {
    }
    pair(const pair&) = default;
    pair(pair&&) = default;
    // Converting forms (pair<K, V> to pair<const K, V> among them): first from the source's first,
    // then second from the source's second.
    template <class C, class D,
              class = typename std::enable_if<std::is_constructible<A, C&&>::value &&
                                              std::is_constructible<B, D&&>::value>::type>
    pair(pair<C, D>&& other) : first(std::forward<C>(other.first)), second(std::forward<D>(other.second))
    {
    }
    template <class C, class D,
              class = typename std::enable_if<std::is_constructible<A, const C&>::value &&
                                              std::is_constructible<B, const D&>::value>::type>
    pair(const pair<C, D>& other) : first(other.first), second(other.second)
    {
    }
    pair& operator=(const pair&) = default;
    pair& operator=(pair&&) = default;

    A first;
    B second;
};

template <class A, class B> bool operator==(const pair<A, B>& x, const pair<A, B>& y)
{
    return x.first == y.first && x.second == y.second;
}
template <class A, class B> bool operator!=(const pair<A, B>& x, const pair<A, B>& y)
{
    return !(x == y);
}
// Lexicographic: by first, then by second.
template <class A, class B> bool operator<(const pair<A, B>& x, const pair<A, B>& y)
{
    return x.first < y.first || (!(y.first < x.first) && x.second < y.second);
}

template <class A, class B> pair<typename std::decay<A>::type, typename std::decay<B>::type> make_pair(A&& a, B&& b)
{
    return pair<typename std::decay<A>::type, typename std::decay<B>::type>(std::forward<A>(a), std::forward<B>(b));
}

} // namespace pz
