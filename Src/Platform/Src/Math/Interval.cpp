// Members of pz::Interval<T> that compare and combine, and its five instances.
#include <Platform/Math/Interval.h>

namespace pz {

// Puts reversed bounds in order, so (5, 2) becomes (2, 5); the other members take low <= high as
// given and don't check it.
template <class T> void Interval<T>::Normalize()
{
    if (high < low) {
        const T t = low;
        low = high;
        high = t;
    }
}

template <class T> bool Interval<T>::ValueInInterval(T v, T tol) const
{
    using W = typename interval_detail::Wide<T>::Type;
    using OW = vec_detail::Ops<W>;
    // Half-open even after widening by tol: with tol 0, [2, 5] accepts 2 but not 5.
    return OW::Sub(W(low), W(tol)) <= W(v) && W(v) < OW::Add(W(high), W(tol));
}

template <class T> bool Interval<T>::SetIntersection(const Interval& o)
{
    // Touching ends overlap: [1, 3] with [3, 5] gives [3, 3]. On false the bounds stay unchanged.
    if (!(o.low <= high && low <= o.high))
        return false;
    if (o.low > low)
        low = o.low;
    if (o.high < high)
        high = o.high;
    return true;
}

// A gap between the two is covered too: [1, 2] with [5, 6] becomes [1, 6].
template <class T> void Interval<T>::SetUnion(const Interval& o)
{
    if (o.low < low)
        low = o.low;
    if (o.high > high)
        high = o.high;
}

template <class T> void Interval<T>::Compute(const T* values, unsigned int n)
{
    if (n == 0)
        return;
    // Seeding from the first value discards earlier bounds; the single-value overload only extends
    // them.
    low = high = values[0];
    for (unsigned int i = 1; i < n; ++i)
        Compute(values[i]);
}

template <class T> void Interval<T>::Compute(T v)
{
    if (v < low)
        low = v;
    if (v > high)
        high = v;
}

template <class T> bool Interval<T>::TooLittle(T w) const
{
    using W = typename interval_detail::Wide<T>::Type;
    // A width equal to w counts as well: [2, 5] with w = 3 gives true.
    return vec_detail::Ops<W>::Sub(W(high), W(low)) <= W(w);
}

template class Interval<int>;
template class Interval<unsigned int>;
template class Interval<unsigned short>;
template class Interval<float>;
template class Interval<double>;

} // namespace pz
