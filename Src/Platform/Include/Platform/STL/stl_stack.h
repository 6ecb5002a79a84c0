#pragma once
// pz::stack<T, TContainer>: a last-in first-out adaptor over a container with push_back,
// pop_back and back (pz::deque by default, whose nodes are released as pops empty them).
// Nothing throws: a push that cannot get memory leaves the size unchanged and the container's
// allocation-failed flag set.
#include <Platform/STL/stl_deque.h>

#include <utility>

namespace pz {

template <class T, class TContainer = deque<T>> class stack {
public:
    using value_type = T;
    using size_type = std::size_t;
    using container_type = TContainer;

    void push(const T& value) { _c.push_back(value); }
    void push(T&& value) { _c.push_back(std::move(value)); }
    // Nothing on an empty stack.
    void pop() { _c.pop_back(); }
    // The stack must not be empty.
    T& top() { return _c.back(); }
    const T& top() const { return _c.back(); }
    std::size_t size() const { return _c.size(); }
    bool empty() const { return _c.empty(); }
    // The container, for its allocator and flag.
    const TContainer& container() const { return _c; }

private:
    TContainer _c;
};

} // namespace pz
