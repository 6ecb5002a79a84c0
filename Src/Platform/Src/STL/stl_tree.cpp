#include <Platform/STL/stl_tree.h>

namespace pz {

namespace {
using _Link = _Rb_tree_node_base*;

//      x              y
//     / \            / \ .
//    a   y    =>    x   c
//       / \        / \ .
//      b   c      a   b
void RbRotateLeft(_Link x, _Link& root)
{
    _Link y = x->_M_right;
    x->_M_right = y->_M_left;
    if (y->_M_left)
        y->_M_left->_M_parent = x;
    y->_M_parent = x->_M_parent;
    if (x == root)
        root = y;
    else if (x == x->_M_parent->_M_left)
        x->_M_parent->_M_left = y;
    else
        x->_M_parent->_M_right = y;
    y->_M_left = x;
    x->_M_parent = y;
}

// The mirror image of RbRotateLeft.
void RbRotateRight(_Link x, _Link& root)
{
    _Link y = x->_M_left;
    x->_M_left = y->_M_right;
    if (y->_M_right)
        y->_M_right->_M_parent = x;
    y->_M_parent = x->_M_parent;
    if (x == root)
        root = y;
    else if (x == x->_M_parent->_M_right)
        x->_M_parent->_M_right = y;
    else
        x->_M_parent->_M_left = y;
    y->_M_right = x;
    x->_M_parent = y;
}

_Link RbMinimum(_Link x)
{
    while (x->_M_left)
        x = x->_M_left;
    return x;
}

_Link RbMaximum(_Link x)
{
    while (x->_M_right)
        x = x->_M_right;
    return x;
}
} // namespace

template <class B> _Rb_tree_node_base* _Rb_global<B>::_Increment(_Rb_tree_node_base* x)
{
    if (x->_M_right)
        return RbMinimum(x->_M_right);
    _Link y = x->_M_parent;
    while (x == y->_M_right) {
        x = y;
        y = y->_M_parent;
    }
    // With the rightmost node as the root, the climb ends at the header whose right is x.
    return x->_M_right != y ? y : x;
}

template <class B> _Rb_tree_node_base* _Rb_global<B>::_Decrement(_Rb_tree_node_base* x)
{
    // The header: red, and its parent's (the root's) parent is the header again.
    if (x->_M_color == _rb_red && x->_M_parent && x->_M_parent->_M_parent == x)
        return x->_M_right;
    if (x->_M_left)
        return RbMaximum(x->_M_left);
    _Link y = x->_M_parent;
    while (x == y->_M_left) {
        x = y;
        y = y->_M_parent;
    }
    return y;
}

template <class B> void _Rb_global<B>::_Rebalance(_Rb_tree_node_base* x, _Rb_tree_node_base*& root)
{
    x->_M_color = _rb_red;
    while (x != root && x->_M_parent->_M_color == _rb_red) {
        _Link p = x->_M_parent, g = p->_M_parent;
        if (p == g->_M_left) {
            _Link uncle = g->_M_right;
            if (uncle && uncle->_M_color == _rb_red) {
                p->_M_color = uncle->_M_color = _rb_black;
                g->_M_color = _rb_red;
                x = g;
                continue;
            }
            if (x == p->_M_right) {
                x = p;
                RbRotateLeft(x, root);
            }
            x->_M_parent->_M_color = _rb_black;
            g->_M_color = _rb_red;
            RbRotateRight(g, root);
        } else {
            _Link uncle = g->_M_left;
            if (uncle && uncle->_M_color == _rb_red) {
                p->_M_color = uncle->_M_color = _rb_black;
                g->_M_color = _rb_red;
                x = g;
                continue;
            }
            if (x == p->_M_left) {
                x = p;
                RbRotateRight(x, root);
            }
            x->_M_parent->_M_color = _rb_black;
            g->_M_color = _rb_red;
            RbRotateLeft(g, root);
        }
    }
    root->_M_color = _rb_black;
}

template <class B>
_Rb_tree_node_base* _Rb_global<B>::_Rebalance_for_erase(_Rb_tree_node_base* z, _Rb_tree_node_base*& root,
                                                        _Rb_tree_node_base*& leftmost, _Rb_tree_node_base*& rightmost)
{
    _Link y = z, x = nullptr, xParent = nullptr;
    if (!y->_M_left)
        x = y->_M_right;
    else if (!y->_M_right)
        x = y->_M_left;
    else {
        y = RbMinimum(y->_M_right);
        x = y->_M_right;
    }
    if (y != z) {
        // z has two children: its successor y takes its place and its colour.
        z->_M_left->_M_parent = y;
        y->_M_left = z->_M_left;
        if (y != z->_M_right) {
            xParent = y->_M_parent;
            if (x)
                x->_M_parent = y->_M_parent;
            y->_M_parent->_M_left = x;
            y->_M_right = z->_M_right;
            z->_M_right->_M_parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->_M_parent->_M_left == z)
            z->_M_parent->_M_left = y;
        else
            z->_M_parent->_M_right = y;
        y->_M_parent = z->_M_parent;
        unsigned char c = y->_M_color;
        y->_M_color = z->_M_color;
        z->_M_color = c;
        y = z;
    } else {
        xParent = y->_M_parent;
        if (x)
            x->_M_parent = y->_M_parent;
        if (root == z)
            root = x;
        else if (z->_M_parent->_M_left == z)
            z->_M_parent->_M_left = x;
        else
            z->_M_parent->_M_right = x;
        if (leftmost == z)
            leftmost = z->_M_right ? RbMinimum(x) : z->_M_parent;
        if (rightmost == z)
            rightmost = z->_M_left ? RbMaximum(x) : z->_M_parent;
    }
    if (y->_M_color != _rb_red) {
        while (x != root && (!x || x->_M_color == _rb_black)) {
            if (x == xParent->_M_left) {
                _Link w = xParent->_M_right;
                if (w->_M_color == _rb_red) {
                    w->_M_color = _rb_black;
                    xParent->_M_color = _rb_red;
                    RbRotateLeft(xParent, root);
                    w = xParent->_M_right;
                }
                if ((!w->_M_left || w->_M_left->_M_color == _rb_black) &&
                    (!w->_M_right || w->_M_right->_M_color == _rb_black)) {
                    w->_M_color = _rb_red;
                    x = xParent;
                    xParent = xParent->_M_parent;
                } else {
                    if (!w->_M_right || w->_M_right->_M_color == _rb_black) {
                        w->_M_left->_M_color = _rb_black;
                        w->_M_color = _rb_red;
                        RbRotateRight(w, root);
                        w = xParent->_M_right;
                    }
                    w->_M_color = xParent->_M_color;
                    xParent->_M_color = _rb_black;
                    if (w->_M_right)
                        w->_M_right->_M_color = _rb_black;
                    RbRotateLeft(xParent, root);
                    break;
                }
            } else {
                _Link w = xParent->_M_left;
                if (w->_M_color == _rb_red) {
                    w->_M_color = _rb_black;
                    xParent->_M_color = _rb_red;
                    RbRotateRight(xParent, root);
                    w = xParent->_M_left;
                }
                if ((!w->_M_right || w->_M_right->_M_color == _rb_black) &&
                    (!w->_M_left || w->_M_left->_M_color == _rb_black)) {
                    w->_M_color = _rb_red;
                    x = xParent;
                    xParent = xParent->_M_parent;
                } else {
                    if (!w->_M_left || w->_M_left->_M_color == _rb_black) {
                        w->_M_right->_M_color = _rb_black;
                        w->_M_color = _rb_red;
                        RbRotateLeft(w, root);
                        w = xParent->_M_left;
                    }
                    w->_M_color = xParent->_M_color;
                    xParent->_M_color = _rb_black;
                    if (w->_M_left)
                        w->_M_left->_M_color = _rb_black;
                    RbRotateRight(xParent, root);
                    break;
                }
            }
        }
        if (x)
            x->_M_color = _rb_black;
    }
    return y;
}

template struct _Rb_global<bool>;

} // namespace pz
