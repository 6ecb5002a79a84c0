#pragma once
// pz::mru_lru_list<T>: a ring of nodes ordered by use that grows on demand, with hooks deciding
// which node may be reused. Nodes live in a pz::deque, so their addresses never change.
//
//   anchor --fwd--> (never reused) --fwd--> candidate --fwd--> ...
//
// Owners that override clear_node must call resize(0, true) in their destructor: the base
// destructor can only reach its own hook.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>

namespace pz {

template <class T> class mru_lru_list : public pzAlloc {
public:
    struct _lru_node_type {
        T m_Data;
        _lru_node_type* m_Fwd;
        _lru_node_type* m_Back;
    };

    mru_lru_list() = default;
    virtual ~mru_lru_list() { _release(); }
    // Whether the node may be reused.
    virtual bool free_node(T*) { return true; }
    // Gives a node's records back before its storage goes.
    virtual void clear_node(T*) {}
    // Growth step in nodes.
    virtual std::size_t inc_size() { return 10; }

    // Grows to size + 1 nodes (size in bytes without byCount); never shrinks, except that
    // (0, true) clears every node and frees them all. false when nodes cannot be had.
    bool resize(std::size_t size, bool byCount)
    {
        if (!byCount)
            size = size / sizeof(_lru_node_type) + 1;
        else if (size == 0) {
            _release();
            m_Nodes = deque<_lru_node_type>();
            return true;
        }
        std::size_t old = m_Nodes.size();
        if (old >= size + 1)
            return true;
        m_Nodes.resize(size + 1);
        if (m_Nodes.is_alloc_failed()) {
            m_Nodes.get_allocator().set_alloc_failed(false);
            return false;
        }
        std::size_t k = old;
        if (!m_Anchor) {
            m_Anchor = &m_Nodes[k++];
            m_Anchor->m_Fwd = m_Anchor->m_Back = m_Anchor;
        }
        // Each new node goes right after the anchor: the newest ends up first.
        for (; k < m_Nodes.size(); ++k) {
            _lru_node_type* n = &m_Nodes[k];
            n->m_Fwd = m_Anchor->m_Fwd;
            n->m_Back = m_Anchor;
            m_Anchor->m_Fwd->m_Back = n;
            m_Anchor->m_Fwd = n;
        }
        return true;
    }
    // The node to reuse: the candidate if free_node allows it, else one of the next 9, else a
    // node of a fresh growth step; null when growth fails.
    T* free_lru()
    {
        if (m_Anchor) {
            _lru_node_type* cand = _candidate();
            if (free_node(&cand->m_Data))
                return &cand->m_Data;
            _lru_node_type* stop = cand->m_Back;
            _lru_node_type* n = cand->m_Fwd;
            for (int i = 0; i < 9 && n != stop; ++i, n = n->m_Fwd)
                if (free_node(&n->m_Data))
                    return &n->m_Data;
        }
        if (!resize(m_Nodes.size() + inc_size() - 1, true))
            return nullptr;
        return &_candidate()->m_Data;
    }
    // Makes the node the next candidate for reuse.
    void set_lru(const T* p)
    {
        _lru_node_type* node = _lru_node(p);
        if (!m_Anchor || node == _candidate())
            return;
        if (node == m_Anchor)
            m_Anchor = m_Anchor->m_Back;
        node->m_Back->m_Fwd = node->m_Fwd;
        node->m_Fwd->m_Back = node->m_Back;
        _lru_node_type* f = m_Anchor->m_Fwd;
        node->m_Fwd = f->m_Fwd;
        node->m_Back = f;
        f->m_Fwd->m_Back = node;
        f->m_Fwd = node;
    }
    std::size_t node_count() const { return m_Nodes.size(); }
    T* anchor() const { return m_Anchor ? &m_Anchor->m_Data : nullptr; }

    deque<_lru_node_type> m_Nodes;
    _lru_node_type* m_Anchor = nullptr;

protected:
    // The ring node that holds p.
    static _lru_node_type* _lru_node(const T* p) { return reinterpret_cast<_lru_node_type*>(const_cast<T*>(p)); }
    _lru_node_type* _candidate() const { return m_Anchor->m_Fwd->m_Fwd; }

private:
    void _release()
    {
        for (std::size_t k = 0; k < m_Nodes.size(); ++k)
            clear_node(&m_Nodes[k].m_Data);
        m_Anchor = nullptr;
    }
};

} // namespace pz
