#pragma once
// An element type that counts its constructions, copies, moves and destructions, and marks a
// moved-from object, so that container tests can see how elements are relocated and destroyed.
#include <gtest/gtest.h>

namespace qortest {

struct Counts {
    int constructed = 0; // value and default constructions
    int copied = 0;      // copy constructions
    int moved = 0;       // move constructions
    int copyAssigned = 0;
    int moveAssigned = 0;
    int destroyed = 0;
    int Alive() const { return constructed + copied + moved - destroyed; }
};

class Counted {
public:
    static Counts counts;
    static void Reset() { counts = Counts(); }

    Counted() : m_Value(0) { ++counts.constructed; }
    explicit Counted(int v) : m_Value(v) { ++counts.constructed; }
    Counted(const Counted& o) : m_Value(o.m_Value) { ++counts.copied; }
    Counted(Counted&& o) noexcept : m_Value(o.m_Value)
    {
        o.m_Value = kMovedFrom;
        ++counts.moved;
    }
    Counted& operator=(const Counted& o)
    {
        m_Value = o.m_Value;
        ++counts.copyAssigned;
        return *this;
    }
    Counted& operator=(Counted&& o) noexcept
    {
        m_Value = o.m_Value;
        o.m_Value = kMovedFrom;
        ++counts.moveAssigned;
        return *this;
    }
    ~Counted()
    {
        m_Value = kDestroyed;
        ++counts.destroyed;
    }
    int value() const { return m_Value; }
    bool operator==(int v) const { return m_Value == v; }

    static constexpr int kMovedFrom = -1;
    static constexpr int kDestroyed = -2;

private:
    int m_Value;
};

inline Counts Counted::counts;

} // namespace qortest
