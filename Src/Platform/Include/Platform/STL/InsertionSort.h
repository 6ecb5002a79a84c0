#pragma once
// A stable insertion sort for orders that need not be strict weak orderings (route alternatives
// under a balanced threshold, selections with a tolerance). A library sort given such an order
// is undefined and may run past the ends; this one only compares an element with its neighbours
// inside [first, last) and never leaves the range, whatever the comparison answers.
#include <iterator>
#include <utility>

namespace pz {

// Orders [first, last) so that no element is moved before one for which before(moved, kept) is
// false; with a strict weak ordering, the usual stable sort.
template <class It, class Before> void InsertionSort(It first, It last, Before before)
{
    if (first == last)
        return;
    for (It i = std::next(first); i != last; ++i) {
        auto moving = std::move(*i);
        It hole = i;
        while (hole != first) {
            It previous = std::prev(hole);
            if (!before(moving, *previous))
                break;
            *hole = std::move(*previous);
            hole = previous;
        }
        *hole = std::move(moving);
    }
}

} // namespace pz
