#pragma once
// One QML object of class Q per element of an API list of A, seen by QML as a read-only list
// property. A reset keeps the objects at the positions that remain, so bindings to them survive,
// and changes only their values. Q needs a constructor from its parent and an assignment from A.
// The objects' parent is the owner (which may be null); the list itself does not own them.
#include <API/List.h>

#include <QObject>
#include <QQmlEngine>
#include <QQmlListProperty>
#include <QVector>

namespace Qorvane {

template <class Q, class A> class Q472QObjectList {
public:
    explicit Q472QObjectList(QObject* owner = nullptr)
        : m_property(owner, this, &Q472QObjectList::countItems, &Q472QObjectList::itemAt), m_owner(owner)
    {
    }
    // The list property points back at the list.
    Q472QObjectList(const Q472QObjectList&) = delete;
    Q472QObjectList& operator=(const Q472QObjectList&) = delete;
    ~Q472QObjectList() { clear(0); }

    // What the owner's QML property returns: count and indexed access only.
    QQmlListProperty<Q> listProperty() const { return m_property; }
    int count() const { return m_items.size(); }
    Q* at(int index) const { return m_items.at(index); }
    const QVector<Q*>& items() const { return m_items; }

    void reset(const qor::List<A>& list)
    {
        const auto* source = list.getConst();
        const int c = source ? source->GetCount() : 0;
        if (c < m_items.size())
            clear(c);
        const int n = m_items.size();
        if (c == 0)
            return;
        const auto& elements = source->ToStd();
        for (int i = 0; i < n; ++i)
            *m_items[i] = elements[i];
        m_items.reserve(c);
        for (int i = n; i < c; ++i) {
            Q* item = new Q(m_owner);
            *item = elements[i];
            m_items.append(item);
        }
    }

    // Drops the items from position from on. Those still the owner's (its children, in C++
    // ownership) are deleted through the event loop; an item that JavaScript owns or that another
    // parent took is left to them.
    void clear(int from)
    {
        from = qMax(from, 0);
        for (int i = from; i < m_items.size(); ++i) {
            Q* item = m_items[i];
            if (QQmlEngine::objectOwnership(item) == QQmlEngine::CppOwnership && item->parent() == m_owner)
                item->deleteLater();
        }
        if (from < m_items.size())
            m_items.resize(from);
    }

private:
    static int countItems(QQmlListProperty<Q>* property)
    {
        return static_cast<const Q472QObjectList*>(property->data)->m_items.size();
    }
    static Q* itemAt(QQmlListProperty<Q>* property, int index)
    {
        return static_cast<const Q472QObjectList*>(property->data)->m_items.at(index);
    }

    QQmlListProperty<Q> m_property;
    QObject* m_owner;
    QVector<Q*> m_items;
};

} // namespace Qorvane
