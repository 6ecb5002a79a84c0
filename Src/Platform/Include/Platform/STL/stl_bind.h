#pragma once
// Type-erased callables. pz::function<R, A1..A5> takes its arguments when called; pz::procedure<R>
// has its target and argument values bound when made. Copies share one heap binder through
// pz::shared_ptr; argument slots beyond the signature are pz::_binder_null_type.
//
// Identity (obj_ref): the bound object, the free function's address, or the stored lambda itself;
// listener lists compare callables by it.
//
// Nothing throws: when the binder cannot be allocated the callable is simply empty.
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/System.h>
#include <cstddef>
#if defined(__GLIBCXX__)
#include <bits/move.h> // std::addressof, without the whole of <memory>
#else
#include <memory>
#endif
#include <tuple>
#include <type_traits>
#include <utility>

namespace pz {

// Fills the argument slots beyond a signature.
struct _binder_null_type {};
// Object type of a free-function binder.
struct _binder_null_obj {};

// Real arguments: the slots before the first _binder_null_type.
template <class... A> struct _binder_arity {
    static constexpr int value = 0;
};
template <class A, class... Rest> struct _binder_arity<A, Rest...> {
    static constexpr int value = std::is_same<A, _binder_null_type>::value ? 0 : 1 + _binder_arity<Rest...>::value;
};

// What a call returns when it has no target to run (assertion logged, or other arity of a lambda).
template <class R> inline R _binder_default() { return R(); }

template <class T> struct _binder_identity {
    using type = T;
};

#define PZ_BIND_ASSERT(expr)                                                                       \
    ::pz::System::Assert(false, expr, ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),    \
                         "Platform/Include/Platform/STL/stl_bind", __LINE__)

// The abstract target of a pz::function: one call operator per arity; a function of N real
// arguments calls the N-argument one.
template <class R, class A1 = _binder_null_type, class A2 = _binder_null_type, class A3 = _binder_null_type,
          class A4 = _binder_null_type, class A5 = _binder_null_type>
class _binder_base : public pzAlloc {
public:
    static constexpr int arity = _binder_arity<A1, A2, A3, A4, A5>::value;
    static_assert(arity == !std::is_same<A1, _binder_null_type>::value + !std::is_same<A2, _binder_null_type>::value +
                               !std::is_same<A3, _binder_null_type>::value + !std::is_same<A4, _binder_null_type>::value +
                               !std::is_same<A5, _binder_null_type>::value,
                  "null argument slots must follow the real ones");

    virtual ~_binder_base() = default;
    virtual R operator()() = 0;
    virtual R operator()(A1) = 0;
    virtual R operator()(A1, A2) = 0;
    virtual R operator()(A1, A2, A3) = 0;
    virtual R operator()(A1, A2, A3, A4) = 0;
    virtual R operator()(A1, A2, A3, A4, A5) = 0;
    // Identifies the target: equal for callables that count as the same.
    virtual const void* obj_ref() const = 0;
};

// Member-function binder: the object and one set slot, the non-const or const one of the member's
// arity. It does not own the object, which must outlive every call.
template <class TObj, class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _binder : public _binder_base<R, A1, A2, A3, A4, A5> {
public:
    using F0 = R (TObj::*)();
    using F1 = R (TObj::*)(A1);
    using F2 = R (TObj::*)(A1, A2);
    using F3 = R (TObj::*)(A1, A2, A3);
    using F4 = R (TObj::*)(A1, A2, A3, A4);
    using F5 = R (TObj::*)(A1, A2, A3, A4, A5);
    using C0 = R (TObj::*)() const;
    using C1 = R (TObj::*)(A1) const;
    using C2 = R (TObj::*)(A1, A2) const;
    using C3 = R (TObj::*)(A1, A2, A3) const;
    using C4 = R (TObj::*)(A1, A2, A3, A4) const;
    using C5 = R (TObj::*)(A1, A2, A3, A4, A5) const;

    // All slots null: every call logs its arity's assertion.
    explicit _binder(TObj* object) : m_pObj(object) {}
    // f: any of the slot types above; it lands in its own slot.
    template <class F> _binder(TObj* object, F f) : m_pObj(object) { _set(f); }

    R operator()() override
    {
        if (_f0)
            return (m_pObj->*_f0)();
        if (_f0_const)
            return (m_pObj->*_f0_const)();
        PZ_BIND_ASSERT("_f0 || _f0_const");
        return _binder_default<R>();
    }
    R operator()(A1 a1) override
    {
        if (_f1)
            return (m_pObj->*_f1)(std::forward<A1>(a1));
        if (_f1_const)
            return (m_pObj->*_f1_const)(std::forward<A1>(a1));
        PZ_BIND_ASSERT("_f1 || _f1_const");
        return _binder_default<R>();
    }
    R operator()(A1 a1, A2 a2) override
    {
        if (_f2)
            return (m_pObj->*_f2)(std::forward<A1>(a1), std::forward<A2>(a2));
        if (_f2_const)
            return (m_pObj->*_f2_const)(std::forward<A1>(a1), std::forward<A2>(a2));
        PZ_BIND_ASSERT("_f2 || _f2_const");
        return _binder_default<R>();
    }
    R operator()(A1 a1, A2 a2, A3 a3) override
    {
        if (_f3)
            return (m_pObj->*_f3)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3));
        if (_f3_const)
            return (m_pObj->*_f3_const)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3));
        PZ_BIND_ASSERT("_f3 || _f3_const");
        return _binder_default<R>();
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4) override
    {
        if (_f4)
            return (m_pObj->*_f4)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                  std::forward<A4>(a4));
        if (_f4_const)
            return (m_pObj->*_f4_const)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                        std::forward<A4>(a4));
        PZ_BIND_ASSERT("_f4 || _f4_const");
        return _binder_default<R>();
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override
    {
        if (_f5)
            return (m_pObj->*_f5)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                  std::forward<A4>(a4), std::forward<A5>(a5));
        if (_f5_const)
            return (m_pObj->*_f5_const)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                        std::forward<A4>(a4), std::forward<A5>(a5));
        PZ_BIND_ASSERT("_f5 || _f5_const");
        return _binder_default<R>();
    }
    const void* obj_ref() const override { return m_pObj; }

    TObj* m_pObj;
    F0 _f0 = nullptr;
    F1 _f1 = nullptr;
    F2 _f2 = nullptr;
    F3 _f3 = nullptr;
    F4 _f4 = nullptr;
    F5 _f5 = nullptr;
    C0 _f0_const = nullptr;
    C1 _f1_const = nullptr;
    C2 _f2_const = nullptr;
    C3 _f3_const = nullptr;
    C4 _f4_const = nullptr;
    C5 _f5_const = nullptr;

private:
    void _set(F0 f) { _f0 = f; }
    void _set(F1 f) { _f1 = f; }
    void _set(F2 f) { _f2 = f; }
    void _set(F3 f) { _f3 = f; }
    void _set(F4 f) { _f4 = f; }
    void _set(F5 f) { _f5 = f; }
    void _set(C0 f) { _f0_const = f; }
    void _set(C1 f) { _f1_const = f; }
    void _set(C2 f) { _f2_const = f; }
    void _set(C3 f) { _f3_const = f; }
    void _set(C4 f) { _f4_const = f; }
    void _set(C5 f) { _f5_const = f; }
};

// Free-function binder: the function in the slot of its arity, and its address as identity.
template <class R, class A1, class A2, class A3, class A4, class A5>
class _binder<_binder_null_obj, R, A1, A2, A3, A4, A5> : public _binder_base<R, A1, A2, A3, A4, A5> {
public:
    using F0 = R (*)();
    using F1 = R (*)(A1);
    using F2 = R (*)(A1, A2);
    using F3 = R (*)(A1, A2, A3);
    using F4 = R (*)(A1, A2, A3, A4);
    using F5 = R (*)(A1, A2, A3, A4, A5);

    // f: any of the slot types above.
    template <class F> explicit _binder(F f) : m_pIdentity(reinterpret_cast<const void*>(f)) { _set(f); }

    R operator()() override
    {
        if (!_f0) {
            PZ_BIND_ASSERT("_f0 != nullptr");
            return _binder_default<R>();
        }
        return _f0();
    }
    R operator()(A1 a1) override
    {
        if (!_f1) {
            PZ_BIND_ASSERT("_f1 != nullptr");
            return _binder_default<R>();
        }
        return _f1(std::forward<A1>(a1));
    }
    R operator()(A1 a1, A2 a2) override
    {
        if (!_f2) {
            PZ_BIND_ASSERT("_f2 != nullptr");
            return _binder_default<R>();
        }
        return _f2(std::forward<A1>(a1), std::forward<A2>(a2));
    }
    R operator()(A1 a1, A2 a2, A3 a3) override
    {
        if (!_f3) {
            PZ_BIND_ASSERT("_f3 != nullptr");
            return _binder_default<R>();
        }
        return _f3(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3));
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4) override
    {
        if (!_f4) {
            PZ_BIND_ASSERT("_f4 != nullptr");
            return _binder_default<R>();
        }
        return _f4(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3), std::forward<A4>(a4));
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override
    {
        if (!_f5) {
            PZ_BIND_ASSERT("_f5 != nullptr");
            return _binder_default<R>();
        }
        return _f5(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3), std::forward<A4>(a4),
                   std::forward<A5>(a5));
    }
    const void* obj_ref() const override { return m_pIdentity; }

    F0 _f0 = nullptr;
    F1 _f1 = nullptr;
    F2 _f2 = nullptr;
    F3 _f3 = nullptr;
    F4 _f4 = nullptr;
    F5 _f5 = nullptr;
    const void* m_pIdentity;

private:
    void _set(F0 f) { _f0 = f; }
    void _set(F1 f) { _f1 = f; }
    void _set(F2 f) { _f2 = f; }
    void _set(F3 f) { _f3 = f; }
    void _set(F4 f) { _f4 = f; }
    void _set(F5 f) { _f5 = f; }
};

// Runs a target with the arguments; a void result drops whatever the target returns.
template <class R, class T, class... X> inline R _binder_invoke(T& target, X&&... x)
{
    if constexpr (std::is_void<R>::value)
        target(std::forward<X>(x)...);
    else
        return target(std::forward<X>(x)...);
}

// The lambda, stored by value; its address is the binder's identity.
template <class L, class R, class A1, class A2, class A3, class A4, class A5>
class _lambda_binder_base : public _binder_base<R, A1, A2, A3, A4, A5> {
public:
    template <class X> explicit _lambda_binder_base(X&& lambda) : m_Lambda(std::forward<X>(lambda)) {}
    const void* obj_ref() const override { return std::addressof(m_Lambda); }

protected:
    L m_Lambda;
};

// Lambda binder: the call operator of the signature's arity runs the lambda; every other arity
// returns a default R without running it.
template <class L, class R, class A1 = _binder_null_type, class A2 = _binder_null_type,
          class A3 = _binder_null_type, class A4 = _binder_null_type, class A5 = _binder_null_type>
class _lambda_binder : public _lambda_binder_base<L, R, A1, A2, A3, A4, A5> {
    using Base = _lambda_binder_base<L, R, A1, A2, A3, A4, A5>;

public:
    using Base::Base;
    R operator()() override { return _run<0>(); }
    R operator()(A1 a1) override { return _run<1>(std::forward<A1>(a1)); }
    R operator()(A1 a1, A2 a2) override { return _run<2>(std::forward<A1>(a1), std::forward<A2>(a2)); }
    R operator()(A1 a1, A2 a2, A3 a3) override
    {
        return _run<3>(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3));
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4) override
    {
        return _run<4>(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3), std::forward<A4>(a4));
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) override
    {
        return _run<5>(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3), std::forward<A4>(a4),
                       std::forward<A5>(a5));
    }

private:
    template <int N, class... X> R _run(X&&... x)
    {
        if constexpr (N == Base::arity)
            return _binder_invoke<R>(this->m_Lambda, std::forward<X>(x)...);
        else
            return _binder_default<R>();
    }
};

// A shared callable taking its arguments when called. Empty by default; copies share the binder,
// so a lambda's state is shared by all copies.
template <class R, class A1 = _binder_null_type, class A2 = _binder_null_type, class A3 = _binder_null_type,
          class A4 = _binder_null_type, class A5 = _binder_null_type>
class function {
public:
    using binder_type = _binder_base<R, A1, A2, A3, A4, A5>;
    static constexpr int arity = binder_type::arity;
    using free_type = typename std::tuple_element<arity, std::tuple<R (*)(), R (*)(A1), R (*)(A1, A2), R (*)(A1, A2, A3),
                                                                    R (*)(A1, A2, A3, A4),
                                                                    R (*)(A1, A2, A3, A4, A5)>>::type;

    function() = default;
    function(std::nullptr_t) {}
    explicit function(shared_ptr<binder_type> binder) : m_pBinder(std::move(binder)) {}
    // A free function of the signature: identity is its address, as with make_binder.
    function(free_type f);
    // A lambda (or other function object) of the signature, stored in its own binder: each one
    // is its own identity. Empty when the binder cannot be allocated.
    template <class L, class = std::enable_if_t<!std::is_base_of<function, std::decay_t<L>>::value &&
                                                !std::is_same<std::decay_t<L>, free_type>::value>>
    function(L&& lambda)
        : m_pBinder(pz::make_shared<_lambda_binder<std::decay_t<L>, R, A1, A2, A3, A4, A5>>(std::forward<L>(lambda)))
    {
    }
    function(const function&) = default;
    function(function&&) = default;
    function& operator=(const function&) = default;
    function& operator=(function&&) = default;
    virtual ~function() = default;

    // Null for an empty function, else the binder's identity.
    virtual const void* obj_ref() const { return m_pBinder ? m_pBinder->obj_ref() : nullptr; }

    // Calls the binder's operator of the same arity. An empty function logs an assertion and
    // returns a default R.
    R operator()() const { return m_pBinder ? (*m_pBinder)() : _empty(); }
    R operator()(A1 a1) const { return m_pBinder ? (*m_pBinder)(std::forward<A1>(a1)) : _empty(); }
    R operator()(A1 a1, A2 a2) const
    {
        return m_pBinder ? (*m_pBinder)(std::forward<A1>(a1), std::forward<A2>(a2)) : _empty();
    }
    R operator()(A1 a1, A2 a2, A3 a3) const
    {
        return m_pBinder ? (*m_pBinder)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3)) : _empty();
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4) const
    {
        return m_pBinder ? (*m_pBinder)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                        std::forward<A4>(a4))
                         : _empty();
    }
    R operator()(A1 a1, A2 a2, A3 a3, A4 a4, A5 a5) const
    {
        return m_pBinder ? (*m_pBinder)(std::forward<A1>(a1), std::forward<A2>(a2), std::forward<A3>(a3),
                                        std::forward<A4>(a4), std::forward<A5>(a5))
                         : _empty();
    }

    explicit operator bool() const { return static_cast<bool>(m_pBinder); }
    void reset() { m_pBinder.reset(); }
    // True when both are copies of one callable (or both empty): assigning one to the other
    // changes nothing.
    bool shares_binder(const function& o) const { return m_pBinder.get() == o.m_pBinder.get(); }
    // The same target: equal identities (an empty function matches only another empty one).
    bool operator==(const function& o) const { return obj_ref() == o.obj_ref(); }
    bool operator!=(const function& o) const { return obj_ref() != o.obj_ref(); }

private:
    static R _empty()
    {
        PZ_BIND_ASSERT("m_pBinder");
        return _binder_default<R>();
    }

    shared_ptr<binder_type> m_pBinder;
};

// A free function: its slot of arity N and its address as identity.
template <class R, class... A> inline function<R, A...> make_binder(R (*f)(A...))
{
    return function<R, A...>(shared_ptr<_binder_base<R, A...>>(pz::make_shared<_binder<_binder_null_obj, R, A...>>(f)));
}
// A member function of object; object may be of a derived class.
template <class TObj, class R, class... A>
inline function<R, A...> make_binder(typename _binder_identity<TObj>::type& object, R (TObj::*f)(A...))
{
    return function<R, A...>(shared_ptr<_binder_base<R, A...>>(pz::make_shared<_binder<TObj, R, A...>>(&object, f)));
}
// A const member function; a const object is only ever called through const members.
template <class TObj, class R, class... A>
inline function<R, A...> make_binder(const typename _binder_identity<TObj>::type& object, R (TObj::*f)(A...) const)
{
    return function<R, A...>(
        shared_ptr<_binder_base<R, A...>>(pz::make_shared<_binder<TObj, R, A...>>(const_cast<TObj*>(&object), f)));
}

template <class R, class A1, class A2, class A3, class A4, class A5>
function<R, A1, A2, A3, A4, A5>::function(free_type f)
    : m_pBinder(pz::make_shared<_binder<_binder_null_obj, R, A1, A2, A3, A4, A5>>(f))
{
}

// The abstract target of a pz::procedure<R>.
template <class R> class _procedure_base : public pzAlloc {
public:
    virtual ~_procedure_base() = default;
    // Runs the target on copies of the stored arguments.
    virtual R call() = 0;
    virtual const void* obj_ref() const = 0;
};

// A target (a binder, or a lambda when bLambda) followed by the argument values, stored by value.
template <class TTarget, bool bLambda, class R, class... A> class _procedure_call : public _procedure_base<R> {
public:
    template <class T, class... X>
    explicit _procedure_call(T&& target, X&&... args) : m_Target(std::forward<T>(target)), m_Args(std::forward<X>(args)...)
    {
    }
    R call() override { return _call(std::index_sequence_for<A...>()); }
    // A binder's identity, or the stored lambda's address.
    const void* obj_ref() const override
    {
        if constexpr (bLambda)
            return std::addressof(m_Target);
        else
            return m_Target.obj_ref();
    }

private:
    template <std::size_t... I> R _call(std::index_sequence<I...>)
    {
        // Fresh copies on every call: the target may consume or change its arguments while the
        // stored ones stay for the next call.
        std::tuple<std::decay_t<A>...> copies(m_Args);
        (void)copies;
        return _binder_invoke<R>(m_Target, std::forward<A>(std::get<I>(copies))...);
    }

    TTarget m_Target;
    std::tuple<std::decay_t<A>...> m_Args;
};

template <class TObj, class R> using _procedure_base0 = _procedure_call<_binder<TObj, R>, false, R>;
template <class TObj, class R, class A1> using _procedure_base1 = _procedure_call<_binder<TObj, R, A1>, false, R, A1>;
template <class TObj, class R, class A1, class A2>
using _procedure_base2 = _procedure_call<_binder<TObj, R, A1, A2>, false, R, A1, A2>;
template <class TObj, class R, class A1, class A2, class A3>
using _procedure_base3 = _procedure_call<_binder<TObj, R, A1, A2, A3>, false, R, A1, A2, A3>;
template <class TObj, class R, class A1, class A2, class A3, class A4>
using _procedure_base4 = _procedure_call<_binder<TObj, R, A1, A2, A3, A4>, false, R, A1, A2, A3, A4>;
template <class TObj, class R, class A1, class A2, class A3, class A4, class A5>
using _procedure_base5 = _procedure_call<_binder<TObj, R, A1, A2, A3, A4, A5>, false, R, A1, A2, A3, A4, A5>;

template <class L, class R> using _lambda_procedure_base0 = _procedure_call<L, true, R>;
template <class L, class R, class A1> using _lambda_procedure_base1 = _procedure_call<L, true, R, A1>;
template <class L, class R, class A1, class A2> using _lambda_procedure_base2 = _procedure_call<L, true, R, A1, A2>;
template <class L, class R, class A1, class A2, class A3>
using _lambda_procedure_base3 = _procedure_call<L, true, R, A1, A2, A3>;
template <class L, class R, class A1, class A2, class A3, class A4>
using _lambda_procedure_base4 = _procedure_call<L, true, R, A1, A2, A3, A4>;

// A deferred call with everything bound; calling it takes no argument. Copies share the target
// and its stored arguments.
template <class R> class procedure {
public:
    using base_type = _procedure_base<R>;

    procedure() = default;
    procedure(std::nullptr_t) {}
    explicit procedure(shared_ptr<base_type> base) : m_pBase(std::move(base)) {}
    // A lambda without arguments; its stored copy is the identity. Empty when it cannot be allocated.
    template <class L, class = std::enable_if_t<!std::is_base_of<procedure, std::decay_t<L>>::value &&
                                                !std::is_same<std::decay_t<L>, shared_ptr<base_type>>::value>>
    procedure(L&& lambda) : m_pBase(pz::make_shared<_lambda_procedure_base0<std::decay_t<L>, R>>(std::forward<L>(lambda)))
    {
    }
    procedure(const procedure&) = default;
    procedure(procedure&&) = default;
    procedure& operator=(const procedure&) = default;
    procedure& operator=(procedure&&) = default;
    virtual ~procedure() = default;

    // Null for an empty procedure, else the bound object, free function or stored lambda.
    virtual const void* obj_ref() const { return m_pBase ? m_pBase->obj_ref() : nullptr; }

    // Runs the target. An empty procedure logs an assertion and returns a default R.
    R operator()() const
    {
        if (m_pBase)
            return m_pBase->call();
        PZ_BIND_ASSERT("m_pBase");
        return _binder_default<R>();
    }

    explicit operator bool() const { return static_cast<bool>(m_pBase); }
    void reset() { m_pBase.reset(); }
    bool operator==(const procedure& o) const { return obj_ref() == o.obj_ref(); }
    bool operator!=(const procedure& o) const { return obj_ref() != o.obj_ref(); }

private:
    shared_ptr<base_type> m_pBase;
};

// Makes procedures of an object and member function; each call binds copies of its arguments.
template <class TObj, class R, class... A> class _proc_maker {
public:
    _proc_maker(TObj& object, R (TObj::*f)(A...)) : m_Binder(&object, f) {}
    _proc_maker(const TObj& object, R (TObj::*f)(A...) const) : m_Binder(const_cast<TObj*>(&object), f) {}
    // Empty when the procedure cannot be allocated.
    procedure<R> operator()(A... args) const
    {
        return procedure<R>(shared_ptr<_procedure_base<R>>(
            pz::make_shared<_procedure_call<_binder<TObj, R, A...>, false, R, A...>>(m_Binder, std::forward<A>(args)...)));
    }

private:
    _binder<TObj, R, A...> m_Binder;
};
template <class TObj, class R, class... A> _proc_maker(TObj&, R (TObj::*)(A...)) -> _proc_maker<TObj, R, A...>;
template <class TObj, class R, class... A>
_proc_maker(const TObj&, R (TObj::*)(A...) const) -> _proc_maker<TObj, R, A...>;

// Makes procedures of a free function.
template <class R, class... A> class _static_proc_maker {
public:
    explicit _static_proc_maker(R (*f)(A...)) : m_Binder(f) {}
    procedure<R> operator()(A... args) const
    {
        return procedure<R>(shared_ptr<_procedure_base<R>>(
            pz::make_shared<_procedure_call<_binder<_binder_null_obj, R, A...>, false, R, A...>>(
                m_Binder, std::forward<A>(args)...)));
    }

private:
    _binder<_binder_null_obj, R, A...> m_Binder;
};
template <class R, class... A> _static_proc_maker(R (*)(A...)) -> _static_proc_maker<R, A...>;

// Makes procedures of a lambda taking up to four arguments; each procedure holds its own copy.
template <class L, class R, class... A> class _lambda_proc_maker {
    static_assert(sizeof...(A) <= 4, "a lambda procedure binds at most four arguments");

public:
    explicit _lambda_proc_maker(L lambda) : m_Lambda(std::move(lambda)) {}
    procedure<R> operator()(A... args) const
    {
        return procedure<R>(
            shared_ptr<_procedure_base<R>>(pz::make_shared<_procedure_call<L, true, R, A...>>(m_Lambda, std::forward<A>(args)...)));
    }

private:
    L m_Lambda;
};

} // namespace pz

#undef PZ_BIND_ASSERT
