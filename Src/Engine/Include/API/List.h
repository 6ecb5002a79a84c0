#pragma once
// Lists across the API: the interface IList<T> over interface objects (T an interface, items kept
// as handles) or plain values (T the value), and its handle List<T>. An index not below the count,
// compared unsigned (so negative ones too), gives a null item or -12.
#include <API/ApiObject.h>

#include <type_traits>
#include <vector>

namespace qor {

// The handle type of an interface's items in a list; plain values are their own.
template <class T> struct ApiHandle {
    using type = T;
};
template <class T> class IList;
template <class T, class> class List;
// A list of lists keeps list handles.
template <class T> struct ApiHandle<IList<T>> {
    using type = List<T, void>;
};

// The list interface of T: a handle's interface, or the plain value itself.
template <class T, class = void> struct ApiInterface {
    using type = T;
};
template <class T> struct ApiInterface<T, std::void_t<typename T::Interface>> {
    using type = typename T::Interface;
};

template <class T> class IList : public IShared {
public:
    using Item = typename ApiHandle<T>::type;

    // Replaces the items by copies of other's; 0 or the first failure.
    virtual int Assign(const IList<T>& other) = 0;
    virtual int GetCount() const = 0;
    // The item (borrowed), or null for a bad index.
    virtual const T* GetItem(int index) const = 0;
    // The item prepared for writing, or null.
    virtual T* GetItemAccess(int index) = 0;
    // Copies the item into out: 0, or -12 for a bad index.
    virtual int GetItem(T& out, int index) const = 0;
    virtual void RemoveAll() = 0;
    virtual int RemoveItem(int index) = 0;
    // Appends a copy of item.
    virtual int AppendItem(const T& item) = 0;
    // Appends a default item and returns it.
    virtual T* AppendItem() = 0;
    // Inserts a copy before index (index = count appends); -12 for an index above the count.
    virtual int AddItem(const T& item, int index) = 0;
    // Inserts a default item before index, or appends for any index not below the count.
    virtual T* AddItem(int index) = 0;
    virtual std::vector<Item>& ToStd() = 0;
    virtual const std::vector<Item>& ToStd() const = 0;
};

template <class T, class = void> class List : public ApiObject<IList<typename ApiInterface<T>::type>, true> {
    using Base = ApiObject<IList<typename ApiInterface<T>::type>, true>;

public:
    List() = default;

    // Appends the moved element to this handle's own list (copy on write first); its source keeps
    // the default instance.
    void push_back(T&& element)
    {
        if (auto* list = this->get())
            list->ToStd().push_back(std::move(element));
    }

    using Base::Base;
};

} // namespace qor
