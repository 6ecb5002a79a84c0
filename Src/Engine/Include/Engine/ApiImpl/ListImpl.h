#pragma once
// The engine's lists behind qor::IList: CListImpl keeps plain values, CObjListImpl one handle per
// API object (each the list's own copy). One watcher per list hears of every item added or
// removed; a null item stands for all of them.
#include <API/List.h>
#include <Platform/Alloc/MemMgr.h>

#include <algorithm>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace qorImpl {

// Indices are compared unsigned: a negative one is as bad as one past the end.
inline bool ListIndexInside(int index, size_t count)
{
    return static_cast<size_t>(static_cast<unsigned>(index)) < count;
}

// What a refused copy answers: the failure its factory recorded, no memory when it recorded none.
inline int ListRefusedResult()
{
    const int recorded = qor::TypedApiError<int>::apiError;
    return recorded < 0 ? recorded : -14;
}

// Where an insertion before index lands: index itself, or the end for any index not below count.
inline size_t ListInsertPosition(int index, size_t count)
{
    return ListIndexInside(index, count) ? static_cast<size_t>(index) : count;
}

// The one watcher of a list (not owned), told of items added and removed.
template <class TWatcher, class TItem> class TListWatch {
protected:
    void Added(const TItem* item)
    {
        if (m_pWatcher)
            m_pWatcher->ItemAdded(item);
    }
    void Removed(const TItem* item)
    {
        if (m_pWatcher)
            m_pWatcher->ItemRemoved(item);
    }

    // Replaces the items of self by copies of other's, appended in order: the watcher hears that
    // the old items went, then each new one and, when there are any, all of them. 0 or the first
    // failure of an append.
    template <class TList, class T> int AssignFrom(TList& self, const qor::IList<T>& other)
    {
        if (&other == &self)
            return 0;
        self.RemoveAll();
        for (int i = 0, n = other.GetCount(); i < n; ++i)
            if (const T* item = other.GetItem(i))
                if (const int result = self.AppendItem(*item))
                    return result;
        if (self.GetCount() > 0)
            Added(nullptr);
        return 0;
    }

    // Empties items; the watcher hears of it when there was anything.
    template <class V> void ClearAll(std::vector<V>& items)
    {
        if (items.empty())
            return;
        items.clear();
        Removed(nullptr);
    }
    // Erases the item at index, kept for tell (which tells the watcher) until it has run; -12 for
    // a bad index.
    template <class V, class F> int EraseAt(std::vector<V>& items, int index, F tell)
    {
        if (!ListIndexInside(index, items.size()))
            return -12;
        const V gone(std::move(items[static_cast<size_t>(index)]));
        items.erase(items.begin() + index);
        tell(gone);
        return 0;
    }

    TWatcher* m_pWatcher = nullptr;
};

template <class T, class U> class IListImplObserverOf {
public:
    virtual void ItemAdded(const T* item) = 0;
    virtual void ItemRemoved(const T* item) = 0;
};

template <class T, class U>
class CListImpl : public qor::IList<T>, public pzAlloc, private TListWatch<IListImplObserverOf<T, U>, T> {
    using Watch = TListWatch<IListImplObserverOf<T, U>, T>;
    using Watch::Added;
    using Watch::Removed;

public:
    using IListImplObserver = IListImplObserverOf<T, U>;

    CListImpl() = default;
    ~CListImpl() override { RemoveAll(); }
    // The observer is not owned; it must outlive the list or be detached first.
    void SetObserver(IListImplObserver* observer) { this->m_pWatcher = observer; }

    int Assign(const qor::IList<T>& other) override { return this->AssignFrom(*this, other); }
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    const T* GetItem(int index) const override
    {
        return ListIndexInside(index, m_items.size()) ? &m_items[static_cast<size_t>(index)] : nullptr;
    }
    T* GetItemAccess(int index) override
    {
        return ListIndexInside(index, m_items.size()) ? &m_items[static_cast<size_t>(index)] : nullptr;
    }
    int GetItem(T& out, int index) const override
    {
        if (!ListIndexInside(index, m_items.size()))
            return -12;
        out = m_items[static_cast<size_t>(index)];
        return 0;
    }
    void RemoveAll() override { this->ClearAll(m_items); }
    int RemoveItem(int index) override
    {
        return this->EraseAt(m_items, index, [this](const T& gone) { Removed(&gone); });
    }
    int AppendItem(const T& item) override
    {
        Insert(m_items.size(), T(item));
        return 0;
    }
    T* AppendItem() override { return AddItem(-1); }
    int AddItem(const T& item, int index) override
    {
        if (static_cast<unsigned>(index) > m_items.size())
            return -12;
        Insert(static_cast<size_t>(index), T(item));
        return 0;
    }
    T* AddItem(int index) override { return Insert(ListInsertPosition(index, m_items.size()), T()); }
    std::vector<T>& ToStd() override { return m_items; }
    const std::vector<T>& ToStd() const override { return m_items; }
    // Moves the item at index to the end, keeping the order of the others; the observer hears
    // nothing, since no item came or went. False for an index not below the count.
    bool MoveToBack(unsigned index)
    {
        if (index >= m_items.size())
            return false;
        std::rotate(m_items.begin() + static_cast<std::ptrdiff_t>(index),
                    m_items.begin() + static_cast<std::ptrdiff_t>(index) + 1, m_items.end());
        return true;
    }

private:
    T* Insert(size_t at, T&& item)
    {
        T* added = &*m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        Added(added);
        return added;
    }
    std::vector<T> m_items;
};

// Whether Impl's Assign leaves nothing of what the object held before (it declares
// kAssignsWhole), so that a list may copy into the items it already holds.
template <class Impl, class = void> struct ListItemAssignsWhole : std::false_type {};
template <class Impl>
struct ListItemAssignsWhole<Impl, std::enable_if_t<Impl::kAssignsWhole>> : std::true_type {};

template <class I, class Impl> class IListImplListenerOf {
public:
    virtual ~IListImplListenerOf() = default;
    virtual void ItemAdded(const Impl* item) = 0;
    virtual void ItemRemoved(const Impl* item) = 0;
};

template <class I, class Impl, class H>
class CObjListImpl : public qor::IList<I>, public pzAlloc, private TListWatch<IListImplListenerOf<I, Impl>, Impl> {
    using Watch = TListWatch<IListImplListenerOf<I, Impl>, Impl>;
    static_assert(std::is_same<typename qor::IList<I>::Item, H>::value, "the list keeps the interface's handles");

public:
    using IListImplListener = IListImplListenerOf<I, Impl>;

    CObjListImpl() = default;
    ~CObjListImpl() override { RemoveAll(); }
    // The listener is not owned; it must outlive the list or be detached first.
    void SetListener(IListImplListener* listener) { this->m_pWatcher = listener; }

    // The listener hears ItemRemoved(null) for the items dropped, so that it forgets them.
    int Assign(const qor::IList<I>& other) override
    {
        Changed();
        if constexpr (ListItemAssignsWhole<Impl>::value)
            if (!this->m_pWatcher)
                return AssignInPlace(other);
        return this->AssignFrom(*this, other);
    }
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    // Borrowed: no reference is added.
    const I* GetItem(int index) const override
    {
        return ListIndexInside(index, m_items.size()) ? Held(m_items[static_cast<size_t>(index)]) : nullptr;
    }
    // The list's own object, copied first when it is shared.
    I* GetItemAccess(int index) override
    {
        Changed();
        return ListIndexInside(index, m_items.size()) ? HeldAccess(m_items[static_cast<size_t>(index)]) : nullptr;
    }
    int GetItem(I& out, int index) const override
    {
        const I* item = GetItem(index);
        if (!item)
            return -12;
        out.Assign(*item);
        return 0;
    }
    void RemoveAll() override
    {
        Changed();
        this->ClearAll(m_items);
    }
    int RemoveItem(int index) override
    {
        Changed();
        return this->EraseAt(m_items, index, [this](const H& gone) { Removed(Held(gone)); });
    }
    int AppendItem(const I& item) override { return AddItemImpl(item, -1); }
    I* AppendItem() override { return AddItem(-1); }
    int AddItem(const I& item, int index) override
    {
        if (static_cast<unsigned>(index) > m_items.size())
            return -12;
        return AddItemImpl(item, index);
    }
    I* AddItem(int index) override
    {
        const size_t at = ListInsertPosition(index, m_items.size());
        const size_t before = m_items.size();
        if constexpr (std::is_base_of<I, Impl>::value) {
            AddItemImpl(Impl(), static_cast<int>(at));
        } else {
            // The interface's own fresh object, as a handle makes it.
            Changed();
            I* fresh = qor::ApiFactory<I>(static_cast<const I*>(nullptr));
            if (!fresh && !qor::SDKPtr)
                return nullptr;
            auto added = m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at),
                                        fresh ? H(fresh, qor::AdoptTag{}) : H());
            Added(Held(*added));
        }
        return m_items.size() > before ? HeldAccess(m_items[at]) : nullptr;
    }
    std::vector<H>& ToStd() override
    {
        Changed();
        return m_items;
    }
    const std::vector<H>& ToStd() const override { return m_items; }

    // Inserts a new copy of item before index, or appends for any index not below the count. When
    // the SDK can make no copy (no room for it), the default instance takes the place and the
    // result is the failure the factory recorded, so that a list copied short of memory is not
    // taken for whole. Without an SDK there is no default to stand in: nothing is inserted, -14.
    int AddItemImpl(const I& item, int index)
    {
        Changed();
        I* copy = qor::ApiFactory<I>(item);
        if (!copy && !qor::SDKPtr)
            return -14;
        const int result = copy ? 0 : ListRefusedResult();
        H handle = copy ? H(copy, qor::AdoptTag{}) : H();
        const size_t at = ListInsertPosition(index, m_items.size());
        auto added = m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), std::move(handle));
        Added(Held(*added));
        return result;
    }

    // Raised by every edit and every hand-out of write access, so that holders of the list
    // (a path caching its length) see that it may have moved.
    unsigned GetChangeCount() const { return m_changes; }

private:
    void Changed() { ++m_changes; }
    // Assign without a listener to tell: other's items are copied into the objects the list
    // holds, then appended or dropped for the rest; the end state is AssignFrom's. An object is
    // taken only when it is exactly Impl (a handle made elsewhere may hold another class); one
    // that cannot take its text goes with all after it, and the item is appended as AssignFrom
    // would.
    int AssignInPlace(const qor::IList<I>& other)
    {
        if (&other == this)
            return 0;
        size_t kept = 0;
        for (int i = 0, n = other.GetCount(); i < n; ++i) {
            const I* item = other.GetItem(i);
            if (!item)
                continue;
            if (kept < m_items.size()) {
                I* own = Held(m_items[kept]) ? HeldAccess(m_items[kept]) : nullptr;
                if (own && typeid(*own) == typeid(Impl) && qor::ApiAssign<I>(*own, *item) >= 0) {
                    ++kept;
                    continue;
                }
                m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(kept), m_items.end());
            }
            if (const int result = AppendItem(*item))
                return result;
            ++kept;
        }
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(kept), m_items.end());
        return 0;
    }
    // A handle may hold I through a base interface (route traffic events sit in traffic event
    // handles that hold route events only).
    static const I* Held(const H& handle) { return static_cast<const I*>(handle.getConst()); }
    static I* HeldAccess(H& handle) { return static_cast<I*>(handle.get()); }
    // The items are the SDK's objects of Impl; an engine class that is not (yet) the interface's
    // implementation is found beside it in the object, null when absent.
    static const Impl* AsImpl(const I* item)
    {
        if constexpr (std::is_base_of<I, Impl>::value)
            return static_cast<const Impl*>(item);
        else
            return dynamic_cast<const Impl*>(item);
    }
    void Added(const I* item) { Watch::Added(AsImpl(item)); }
    void Removed(const I* item) { Watch::Removed(AsImpl(item)); }

    std::vector<H> m_items;
    unsigned m_changes = 0;
};

} // namespace qorImpl
