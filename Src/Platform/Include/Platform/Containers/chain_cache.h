#pragma once
// pz::chain_cache<T>: a growable pool of record nodes on a free chain; keys of the paged tables
// take their record chains from it and give records back when they discard them.
#include <Platform/STL/stl_deque.h>

namespace pz {

template <class T> class chain_cache {
public:
    struct _node_type {
        T m_Data;
        _node_type* m_Next;     // the record chain of the key holding the node
        _node_type* m_FreeNext; // the free chain
    };

    explicit chain_cache(std::size_t minStep = 1) : m_MinStep(minStep) {}

    // Adds max(count, minimum step) nodes to the free chain; false when they cannot be had.
    bool increase(std::size_t count)
    {
        std::size_t c = count > m_MinStep ? count : m_MinStep;
        if (c == 0)
            c = 1;
        std::size_t old = m_Nodes.size();
        if (c == 1)
            m_Nodes.push_back(_node_type{});
        else
            m_Nodes.resize(old + c);
        if (m_Nodes.is_alloc_failed()) {
            m_Nodes.get_allocator().set_alloc_failed(false);
            return false;
        }
        m_Total += c;
        for (std::size_t k = old; k < old + c; ++k) {
            _node_type* n = &m_Nodes[k];
            if (m_FreeHead)
                m_FreeHead->m_Next = n;
            n->m_FreeNext = m_FreeHead;
            m_FreeHead = n;
        }
        m_FreeCount += c;
        return true;
    }
    // Takes a node off the free chain; null when it is empty.
    _node_type* take()
    {
        _node_type* n = m_FreeHead;
        if (n) {
            m_FreeHead = n->m_FreeNext;
            --m_FreeCount;
        }
        return n;
    }
    // Returns a node to the free chain.
    void give_back(_node_type* n)
    {
        n->m_FreeNext = m_FreeHead;
        m_FreeHead = n;
        ++m_FreeCount;
    }

    deque<_node_type> m_Nodes;
    _node_type* m_FreeHead = nullptr;
    std::size_t m_FreeCount = 0;
    std::size_t m_Total = 0;
    std::size_t m_MinStep;
};

} // namespace pz
