#pragma once
// Value handles of the API: one interface pointer behind a small class with a virtual table.
// Shareable handles (IShared objects) share their object and copy it only before a change (get());
// an empty one holds the interface's default instance. Non-shareable handles own their object
// alone. ApiRef borrows an object without a reference of its own.
#include <API/Error.h>
#include <API/Sdk.h>
#include <API/Shared.h>

#include <type_traits>
#include <utility>

namespace qor {

// How handles reach the SDK factory of I. An interface without an ISdk overload declares a
// ProduceWith overload of its own beside it (found by argument-dependent lookup).
template <class I, class... A> int ProduceWith(ISdk& sdk, I*& out, A&&... args)
{
    return sdk.Produce(out, std::forward<A>(args)...);
}

// What handles of I make while no SDK exists: nothing, unless the interface says otherwise
// (strings make standalone strings).
template <class I> struct StandaloneObjects {
    static I* MakeEmpty() { return nullptr; }
    static I* MakeCopy(const I&) { return nullptr; }
};

// Assign's result: 0 from the interfaces whose Assign answers nothing.
template <class I> int ApiAssign(I& target, const I& source)
{
    if constexpr (std::is_void<decltype(target.Assign(source))>::value) {
        target.Assign(source);
        return 0;
    } else {
        return target.Assign(source);
    }
}

// A new object with the content of source: the SDK's empty object of I, then Assign; the produce
// result is recorded (never thrown) and a failed produce skips Assign. An object that could not
// take the content (a string or list without room for it) is no copy: it is released, null is
// returned and Assign's result is the one recorded.
template <class I> I* ApiFactory(const I& source)
{
    if (ISdk* sdk = SDKPtr) {
        I* out = nullptr;
        const int result = RecordResult(ProduceWith(*sdk, out));
        if (result >= 0 && out && RecordResult(ApiAssign(*out, source)) < 0) {
            out->Release();
            out = nullptr;
        }
        return out;
    }
    return StandaloneObjects<I>::MakeCopy(source);
}

// A new object made from arguments (none: an empty one); the result recorded as above.
template <class I, class... A> I* ApiFactory(const I*, A&&... args)
{
    if (ISdk* sdk = SDKPtr) {
        I* out = nullptr;
        RecordResult(ProduceWith(*sdk, out, std::forward<A>(args)...));
        return out;
    }
    if constexpr (sizeof...(A) == 0)
        return StandaloneObjects<I>::MakeEmpty();
    else
        return nullptr;
}

class ApiObjectBase {
public:
    virtual ~ApiObjectBase() = default;
    virtual bool isDefault() const = 0;
    virtual bool isShareable() const = 0;
    virtual bool isMoveable() const = 0;
};

// Marks the constructor that takes over a pointer as it is (no reference added).
struct AdoptTag {
};

template <class I, bool shareable> class ApiObject;

template <class I> class ApiObject<I, true> : public ApiObjectBase {
public:
    using Interface = I;
    static constexpr bool kShareable = true;

    ApiObject() : m_ptr(get_default()) {}
    ApiObject(const ApiObject& other) : m_ptr(nullptr) { CopyFrom(other); }
    ApiObject(ApiObject&& other) : m_ptr(nullptr) { MoveFrom(other); }
    ApiObject& operator=(const ApiObject& other)
    {
        if (this != &other) {
            Drop();
            CopyFrom(other);
        }
        return *this;
    }
    ApiObject& operator=(ApiObject&& other)
    {
        if (this != &other) {
            Drop();
            MoveFrom(other);
        }
        return *this;
    }
    ~ApiObject() override { Drop(); }

    bool isDefault() const override { return m_ptr == m_default; }
    bool isShareable() const override { return true; }
    bool isMoveable() const override { return true; }
    virtual I* factory(const I& source) const { return ApiFactory<I>(source); }
    // factory(*source), or a new empty object for null.
    I* shareFactory(const I* source) const
    {
        static_assert(std::is_base_of<ICopyable, I>::value, "only copyable objects");
        return source ? factory(*source) : ApiFactory<I>(static_cast<const I*>(nullptr));
    }

    // The object for reading (null only when no object could be made).
    const I* operator->() const { return m_ptr; }
    const I& operator*() const { return *m_ptr; }
    const I* getConst() const { return m_ptr; }

    // The object for writing: a private copy first when it is shared or the default. Null when
    // no copy can be made; the shared object then stays untouched.
    I* get()
    {
        if (m_ptr && m_ptr != m_default && m_ptr->GetRefCount() <= 1)
            return m_ptr;
        I* copy = m_ptr ? factory(*m_ptr) : ApiFactory<I>(static_cast<const I*>(nullptr));
        if (!copy)
            return nullptr;
        Drop();
        m_ptr = copy;
        return copy;
    }

    // The default instance with a reference for the caller; made on first need (registered for
    // the SDK's shut-down when an SDK made it). Null when none can be made.
    static I* get_default()
    {
        if (!m_default) {
            I* made = ApiFactory<I>(static_cast<const I*>(nullptr));
            if (!made)
                return nullptr;
            m_default = made;
            if (ISdk* sdk = SDKPtr)
                sdk->RegisterAPICleanup(&reset_default);
        }
        m_default->AddRef();
        return m_default;
    }
    // The default instance as it stands, without a reference and without making one.
    static const I* peek_default() { return m_default; }
    // Gives up the default's own reference; handles that hold it keep it alive.
    static void reset_default()
    {
        I* old = m_default;
        m_default = nullptr;
        if (old)
            old->Release();
    }

    // Takes over one reference the caller holds on adopted.
    ApiObject(I* adopted, AdoptTag) : m_ptr(adopted) {}

protected:
    // What a factory made, or the default when it made nothing; the factory's failure stays the
    // last result, even when the default is made only now.
    static I* OrDefault(I* made)
    {
        if (made)
            return made;
        const int failed = TypedApiError<int>::apiError;
        I* fallback = get_default();
        if (failed < 0)
            TypedApiError<int>::apiError = failed;
        return fallback;
    }

    I* m_ptr;

private:
    void Drop()
    {
        if (I* held = m_ptr) {
            m_ptr = nullptr;
            held->Release();
        }
    }
    void CopyFrom(const ApiObject& other)
    {
        if (other.isShareable()) {
            m_ptr = other.m_ptr;
            if (m_ptr)
                m_ptr->AddRef();
            else
                m_ptr = get_default();
            return;
        }
        m_ptr = OrDefault(other.m_ptr ? other.factory(*other.m_ptr)
                                      : ApiFactory<I>(static_cast<const I*>(nullptr)));
    }
    void MoveFrom(ApiObject& other)
    {
        if (!other.isMoveable()) {
            CopyFrom(other);
            return;
        }
        m_ptr = other.m_ptr;
        other.m_ptr = get_default();
        if (!m_ptr)
            m_ptr = get_default();
    }

    static inline I* m_default = nullptr;
};

template <class I> class ApiObject<I, false> : public ApiObjectBase {
    // Services stay the SDK's; copyable objects are copied through Assign; the others (objects
    // with their own Release) can be neither copied nor shared.
    static constexpr bool kService = std::is_base_of<ISdkOwner, I>::value;
    static constexpr bool kCopyable = !kService && std::is_base_of<ICopyable, I>::value;

public:
    using Interface = I;
    static constexpr bool kShareable = false;

    ApiObject() : m_ptr(NewEmpty()) {}
    ApiObject(const ApiObject& other) : m_ptr(other.m_ptr ? other.factory(*other.m_ptr) : nullptr) {}
    explicit ApiObject(const I& source) : m_ptr(CopyOf(source)) {}
    ApiObject(ApiObject&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    ApiObject& operator=(const ApiObject& other)
    {
        if (this != &other) {
            I* copy = other.m_ptr ? other.factory(*other.m_ptr) : nullptr;
            Drop();
            m_ptr = copy;
        }
        return *this;
    }
    ApiObject& operator=(ApiObject&& other) noexcept
    {
        if (this != &other) {
            Drop();
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
        }
        return *this;
    }
    ~ApiObject() override { Drop(); }

    bool isDefault() const override { return false; }
    bool isShareable() const override { return false; }
    bool isMoveable() const override { return true; }
    virtual I* factory(const I& source) const { return CopyOf(source); }

    I* operator->() const { return m_ptr; }
    I* get() const { return m_ptr; }
    const I* getConst() const { return m_ptr; }

    // Takes over the object adopted.
    ApiObject(I* adopted, AdoptTag) : m_ptr(adopted) {}

protected:
    static I* NewEmpty() { return ApiFactory<I>(static_cast<const I*>(nullptr)); }

    I* m_ptr;

private:
    // Produce, then Assign; an Assign that throws frees the new object and passes the exception on.
    // One that fails (an object without room for the content) frees it too: null is returned and
    // Assign's result is the one recorded, so no part copy is handed out.
    static I* CopyOf(const I& source)
    {
        if constexpr (kCopyable) {
            ISdk* sdk = SDKPtr;
            if (!sdk)
                return nullptr;
            I* out = nullptr;
            RecordResult(ProduceWith(*sdk, out));
            if (!out)
                return nullptr;
            int assigned = 0;
            try {
                assigned = ApiAssign(*out, source);
            } catch (...) {
                out->Release();
                throw;
            }
            if (RecordResult(assigned) < 0) {
                out->Release();
                return nullptr;
            }
            return out;
        } else {
            (void)source;
            return nullptr;
        }
    }
    void Drop()
    {
        if constexpr (!kService) {
            if (I* held = m_ptr) {
                m_ptr = nullptr;
                held->Release();
            }
        }
    }
};

// Lends an object to code that takes a handle: the object keeps its count. A null pointer lends
// the default (shareable) or a fresh object (non-shareable) of the handle's own.
template <class T> class ApiRef : public T {
    using I = typename T::Interface;

public:
    ApiRef(const I* object) : T(Hold(object), AdoptTag{}), m_borrowed(object) {}
    // An independent copy of the lent object.
    ApiRef(const ApiRef& other) : T(static_cast<const T&>(other)), m_borrowed(nullptr) {}
    ApiRef& operator=(const ApiRef&) = delete;
    ~ApiRef() override
    {
        // A borrowed object is never released; a default, fresh object or copy made by get() is.
        if (this->m_ptr == m_borrowed)
            this->m_ptr = nullptr;
    }

    // Only the default may be shared or moved on: a borrowed object is copied instead.
    bool isShareable() const override { return this->isDefault(); }
    bool isMoveable() const override { return this->isDefault(); }

private:
    static I* Hold(const I* object)
    {
        if (object)
            return const_cast<I*>(object);
        if constexpr (T::kShareable)
            return T::get_default();
        else
            return ApiFactory<I>(static_cast<const I*>(nullptr));
    }

    const I* m_borrowed;
};

} // namespace qor
