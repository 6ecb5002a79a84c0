/*
 * Exercises the platform's callables: binders that keep a target in a slot chosen by arity and
 * constness, functions whose copies share one binder, and procedures that also store the
 * arguments. A call goes from the wrapper to its binder, where an unfilled slot logs an assertion
 * and yields a default result. Equality rests on the address given by obj_ref, not on which member
 * is bound. Counted tracks the live copies of captures and arguments, so its counters are reset
 * before each fixture test.
 */
#include <Platform/STL/stl_bind.h>

#include "support/CaptureLog.h"
#include "support/CountingType.h"
#include "support/PlatformFixture.h"

#include <functional>
#include <string>

namespace {
namespace Bind_test {

namespace {

using pz::_binder_null_obj;
using pz::_binder_null_type;
using qortest::Counted;

class Bind : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Counted::Reset();
    }
};

// The non-zero m_nBase makes a result depend on the object: Add(2, 3) gives 105 only if the call
// really reached a Target.
struct Target {
    virtual ~Target() = default;
    int Add(int a, int b) { return m_nBase + a + b; }
    int Twice(int a) const { return 2 * a + m_nBase; }
    int Half(int a) { return a / 2; }
    virtual int Name() { return 1; }
    // The count is read while the by-value parameter is alive, so it includes the reference held
    // by the call itself.
    void Take(pz::shared_ptr<int> p)
    {
        m_nSeenCount = p.use_count();
        ++*p;
    }
    void Bump(int& v) { m_nSeen = ++v; }
    int Count(Counted c) { return c.value(); }
    int m_nBase = 100;
    int m_nSeenCount = 0;
    int m_nSeen = 0;
};
struct Derived : Target {
    int Name() override { return 2; }
};

int Square(int v) { return v * v; }
int Negate(int v) { return -v; }
const char16_t* Skip(const char16_t* t) { return t + 1; }

TEST_F(Bind, NullSlotsFillTheSignature)
{
    // The short form pads its argument list with null types up to five, so both spellings must
    // name one type; otherwise a function could not be passed between code using either.
    static_assert(std::is_same<pz::function<void, int>,
                               pz::function<void, int, _binder_null_type, _binder_null_type, _binder_null_type,
                                            _binder_null_type>>::value);
    static_assert(std::is_same<decltype(pz::make_binder(&Square)), pz::function<int, int>>::value);
    using Free = pz::_binder<_binder_null_obj, int, int>;
    // Slots beyond the signature still exist, with the null type in the missing places: for a
    // one-argument signature, _f2 takes an int and a null type. Arity counts the real arguments
    // alone.
    static_assert(std::is_same<decltype(Free::_f2), int (*)(int, _binder_null_type)>::value);
    static_assert(pz::function<int, int, char>::arity == 2 && pz::function<void>::arity == 0);
}

// A member binder fills exactly the one slot of its member's arity and constness.
TEST_F(Bind, MemberBinderFillsOneSlot)
{
    Target t;
    pz::_binder<Target, int, int, int> add(&t, &Target::Add);
    // Add is non-const with two parameters, so the constructor fills _f2 and must leave the other
    // eleven slots null.
    EXPECT_TRUE(add._f2 && !add._f2_const);
    EXPECT_TRUE(!add._f0 && !add._f1 && !add._f3 && !add._f4 && !add._f5);
    EXPECT_TRUE(!add._f0_const && !add._f1_const && !add._f3_const && !add._f4_const && !add._f5_const);

    pz::_binder<Target, int, int> twice(&t, &Target::Twice);
    EXPECT_TRUE(twice._f1_const && !twice._f1);
}

TEST_F(Bind, MemberFunctionCallsItsObject)
{
    Target t;
    auto add = pz::make_binder(t, &Target::Add);
    EXPECT_EQ(add(2, 3), 105);
    EXPECT_EQ(add.obj_ref(), &t);

    const Target& ct = t;
    EXPECT_EQ(pz::make_binder(ct, &Target::Twice)(4), 108);

    // A member pointer to a virtual function dispatches through the object's table.
    Derived d;
    // Target is given explicitly because the object is a Derived while the member pointer belongs
    // to Target. The identity is then the address of the Target part.
    auto name = pz::make_binder<Target>(d, &Target::Name);
    EXPECT_EQ(name(), 2);
    EXPECT_EQ(name.obj_ref(), static_cast<Target*>(&d));
}

// A call through an arity whose slots are null logs that arity's assertion, and no other.
TEST_F(Bind, NullSlotLogsItsArity)
{
    using Member = pz::_binder<Target, int, int, int, int, int, int>;
    using Free = pz::_binder<_binder_null_obj, int, int, int, int, int, int>;
    Target t;
    // Given an object but no member, the binder has every slot null. The cast on the next line
    // picks the no-argument constructor overload for the free form, where a bare nullptr would not
    // say which arity is meant.
    Member member(&t);
    Free free(static_cast<int (*)()>(nullptr));
    struct Case {
        const char* expression;
        std::function<int()> call;
    };
    // A member binder accepts either the plain or the const slot, so its assertion names both; a
    // free binder has one slot per arity.
    const Case cases[] = {
        {"_f0 || _f0_const", [&] { return member(); }},
        {"_f1 || _f1_const", [&] { return member(1); }},
        {"_f2 || _f2_const", [&] { return member(1, 2); }},
        {"_f3 || _f3_const", [&] { return member(1, 2, 3); }},
        {"_f4 || _f4_const", [&] { return member(1, 2, 3, 4); }},
        {"_f5 || _f5_const", [&] { return member(1, 2, 3, 4, 5); }},
        {"_f0 != nullptr", [&] { return free(); }},
        {"_f1 != nullptr", [&] { return free(1); }},
        {"_f2 != nullptr", [&] { return free(1, 2); }},
        {"_f3 != nullptr", [&] { return free(1, 2, 3); }},
        {"_f4 != nullptr", [&] { return free(1, 2, 3, 4); }},
        {"_f5 != nullptr", [&] { return free(1, 2, 3, 4, 5); }},
    };
    // The log is opened anew for each case, so a size of 1 means that this call alone logged one
    // assertion. The zero result is the default int.
    for (const Case& c : cases) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(c.call(), 0) << c.expression;
        ASSERT_EQ(log.lines().size(), 1u) << c.expression;
        const std::string& text = log.lines()[0].text;
        EXPECT_NE(text.find("<RUNTIME ASSERTION>"), std::string::npos) << text;
        // The leading "> " and the trailing " (" pin down the whole expression, so a longer
        // assertion that merely contains it does not match.
        EXPECT_NE(text.find(std::string("> ") + c.expression + " ( Platform/Include/Platform/STL/stl_bind:"),
                  std::string::npos)
            << text;
    }
}

TEST_F(Bind, FreeFunctionIdentityIsItsAddress)
{
    auto square = pz::make_binder(&Square);
    EXPECT_EQ(square(7), 49);
    EXPECT_EQ(square.obj_ref(), reinterpret_cast<const void*>(&Square));
    pz::function<int, int> direct = &Square;
    EXPECT_EQ(direct(3), 9);
    EXPECT_TRUE(direct == square);
}

// The lambda runs only through its own arity; the others answer a default result.
TEST_F(Bind, LambdaOtherArityReturnsDefault)
{
    // Counts entries into any of the three lambdas. It must stay 0 through the calls with a wrong
    // arity, which shows that the default results did not come from the lambdas, and reach 3 after
    // one proper call to each.
    int runs = 0;
    pz::function<pz::shared_ptr<int>, int> ptr = [&](int v) {
        ++runs;
        return pz::make_shared<int>(v);
    };
    pz::function<bool, int> flag = [&](int) {
        ++runs;
        return true;
    };
    pz::function<int, int> number = [&](int v) {
        ++runs;
        return v + 1;
    };
    _binder_null_type n;
    EXPECT_FALSE(ptr());
    EXPECT_FALSE(ptr(1, n));
    EXPECT_FALSE(flag());
    EXPECT_FALSE(flag(1, n, n, n, n));
    EXPECT_EQ(number(), 0);
    EXPECT_EQ(number(1, n, n), 0);
    EXPECT_EQ(runs, 0);

    EXPECT_EQ(*ptr(5), 5);
    EXPECT_TRUE(flag(5));
    EXPECT_EQ(number(5), 6);
    EXPECT_EQ(runs, 3);
}

TEST_F(Bind, IdentityDecidesEquality)
{
    Target a, b;
    auto lambda = [](int v) { return v; };
    // Each construction from the lambda makes a binder with its own copy, so l1 and l2 differ
    // although their source is the same. l1Copy shares the binder of l1 and compares equal.
    pz::function<int, int> l1 = lambda;
    pz::function<int, int> l2 = lambda;
    pz::function<int, int> l1Copy = l1;
    pz::function<int, int> empty1, empty2;
    struct Case {
        const char* what;
        pz::function<int, int> x, y;
        bool same;
    };
    // The first row shows the cost of identity by object: Twice and Half on one object compare
    // equal although they compute different things. Code that looks up a callable by equality
    // cannot tell such members apart.
    const Case cases[] = {
        {"two members of one object", pz::make_binder(a, &Target::Twice), pz::make_binder(a, &Target::Half), true},
        {"one member of two objects", pz::make_binder(a, &Target::Twice), pz::make_binder(b, &Target::Twice), false},
        {"one free function twice", pz::make_binder(&Square), pz::make_binder(&Square), true},
        {"two free functions", pz::make_binder(&Square), pz::make_binder(&Negate), false},
        {"empty and empty", empty1, empty2, true},
        {"empty and bound", empty1, pz::make_binder(&Square), false},
        {"lambda and its copy", l1, l1Copy, true},
        {"one lambda bound twice", l1, l2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.same) << c.what;
        EXPECT_EQ(c.x != c.y, !c.same) << c.what;
    }
    // Different members (and arities) of one object share its identity.
    EXPECT_EQ(pz::make_binder(a, &Target::Add).obj_ref(), pz::make_binder(a, &Target::Name).obj_ref());
}

// Copies share one binder: a stateful lambda is shared, and its captures die with the last copy.
TEST_F(Bind, CopiesShareTheBinder)
{
    long before = Mem()->GetCurrentAllocSize();
    {
        pz::function<int> counter;
        {
            Counted c(5);
            // The captured n counts calls and lives in the shared binder. f() gives 5 + 1 = 6, and
            // counter() gives 5 + 2 = 7 even though f is gone by then; a copied lambda would
            // answer 6 again.
            pz::function<int> f = [c, n = 0]() mutable { return c.value() + ++n; };
            counter = f;
            EXPECT_EQ(f(), 6);
        }
        EXPECT_EQ(counter(), 7);
        // The local c and the function f have been destroyed, so the one live Counted is the
        // capture in the binder that counter still holds.
        EXPECT_EQ(Counted::counts.Alive(), 1);
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// Each call hands the target a fresh copy; the stored argument lives as long as the procedure.
TEST_F(Bind, ProcedureCopiesItsArgumentsPerCall)
{
    Target t;
    pz::weak_ptr<int> watch;
    {
        pz::procedure<void> p;
        {
            pz::shared_ptr<int> value = pz::make_shared<int>(0);
            watch = value;
            // The procedure stores its own shared_ptr. Once value leaves the scope, that copy
            // alone keeps the int alive, which watch observes without adding to the count.
            p = pz::_proc_maker(t, &Target::Take)(value);
        }
        EXPECT_FALSE(watch.expired());
        p();
        EXPECT_EQ(t.m_nSeenCount, 2) << "stored value plus the call's copy";
        p();
        EXPECT_EQ(*watch.lock(), 2) << "both calls reached the one shared object";
        pz::procedure<void> copy = p;
        copy = nullptr;
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());

    // A target that changes its argument changes only the copy.
    int start = 10;
    // Bump takes a reference and increments it. Each call passes a fresh copy of the stored 10, so
    // both calls see 11; if the stored argument itself were passed, the second would see 12.
    pz::procedure<void> bump = pz::_proc_maker(t, &Target::Bump)(start);
    bump();
    bump();
    EXPECT_EQ(t.m_nSeen, 11);
    EXPECT_EQ(start, 10) << "the caller's value was copied when the procedure was made";

    Counted::Reset();
    pz::procedure<int> count = pz::_proc_maker(t, &Target::Count)(Counted(4));
    // Read after the procedure has been made, so the copies needed to store the argument are left
    // out and the difference covers the two calls alone.
    int copiedBefore = Counted::counts.copied;
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(Counted::counts.copied - copiedBefore, 2) << "one copy per call";
}

TEST_F(Bind, ProcedureMakersRunTheirTargets)
{
    const char16_t* text = u"xyz";
    pz::procedure<const char16_t*> skip = pz::_static_proc_maker(&Skip)(text);
    EXPECT_EQ(skip(), text + 1);

    Target t;
    EXPECT_EQ(pz::_proc_maker(static_cast<const Target&>(t), &Target::Twice)(3)(), 106);

    auto join = [](int a, int b, int c, int d) { return a * 1000 + b * 100 + c * 10 + d; };
    // The template arguments are the lambda type, the return type and then the parameter types.
    // The digits of 1234 show that the four arguments arrive in order.
    pz::_lambda_proc_maker<decltype(join), int, int, int, int, int> maker(join);
    EXPECT_EQ(maker(1, 2, 3, 4)(), 1234);

    bool ran = false;
    pz::procedure<void> plain = [&] { ran = true; };
    plain();
    EXPECT_TRUE(ran);
}

// Callables whose types come from namespaces with a make_shared of their own: the binders are
// made by the platform's, whatever argument-dependent lookup adds (an ambiguity otherwise).
namespace own_make_shared {
template <class T, class... A> int make_shared(A&&...)
{
    return 0;
}
struct Word {
    int length;
};
struct Counter {
    int Add(const Word& w) { return total += w.length; }
    int Peek(const Word& w) const { return total + w.length; }
    int total = 0;
};
// Two call operators let one type serve both wrappers: function<int, int> uses the one with an
// argument, a plain procedure<int> the one without.
struct Doubler {
    int operator()(int v) const { return 2 * v; }
    int operator()() const { return 42; }
};
int Length(const Word& w) { return w.length; }
} // namespace own_make_shared

TEST_F(Bind, BindersAreMadeByThePlatformsMakeSharedWhateverTheArgumentsNamespace)
{
    using own_make_shared::Word;
    // Its total carries through the test: Add(4) makes it 4, Peek(1) answers 5 without changing
    // it, and the later Add(2) makes it 6. Reordering these calls changes the expected values.
    own_make_shared::Counter counter;
    const own_make_shared::Counter& constCounter = counter;
    EXPECT_EQ(pz::make_binder(&own_make_shared::Length)(Word{3}), 3);
    EXPECT_EQ(pz::make_binder(counter, &own_make_shared::Counter::Add)(Word{4}), 4);
    EXPECT_EQ(pz::make_binder(constCounter, &own_make_shared::Counter::Peek)(Word{1}), 5);
    pz::function<int, const Word&> byAddress(&own_make_shared::Length);
    EXPECT_EQ(byAddress(Word{6}), 6);
    pz::function<int, int> byObject(own_make_shared::Doubler{});
    EXPECT_EQ(byObject(5), 10);
    pz::function<int, int> fromStd(std::function<int(int)>([](int v) { return v + 1; }));
    EXPECT_EQ(fromStd(1), 2);

    pz::procedure<int> plain(own_make_shared::Doubler{});
    EXPECT_EQ(plain(), 42);
    EXPECT_EQ(pz::_proc_maker(counter, &own_make_shared::Counter::Add)(Word{2})(), 6);
    EXPECT_EQ(pz::_static_proc_maker(&own_make_shared::Length)(Word{8})(), 8);
    pz::_lambda_proc_maker<own_make_shared::Doubler, int, int> maker(own_make_shared::Doubler{});
    EXPECT_EQ(maker(21)(), 42);
}

// A procedure's identity is the object it is bound to, its free function, or its own lambda copy.
TEST_F(Bind, ProcedureObjRef)
{
    Target t;
    auto lambda = [](int v) { return v; };
    pz::_lambda_proc_maker<decltype(lambda), int, int> maker(lambda);
    // Two calls of one maker give procedures with separate lambda copies, hence different
    // identities for equal arguments.
    pz::procedure<int> l1 = maker(1), l2 = maker(1);
    pz::procedure<int> l1Copy = l1;

    EXPECT_EQ(pz::_proc_maker(t, &Target::Add)(1, 2).obj_ref(), &t);
    EXPECT_EQ(pz::_static_proc_maker(&Square)(2).obj_ref(), reinterpret_cast<const void*>(&Square));
    EXPECT_EQ(pz::procedure<int>().obj_ref(), nullptr);
    EXPECT_NE(l1.obj_ref(), nullptr);
    EXPECT_TRUE(l1 == l1Copy);
    EXPECT_FALSE(l1 == l2);
    EXPECT_TRUE(pz::_proc_maker(t, &Target::Add)(1, 2) == pz::_proc_maker(t, &Target::Name)());
}

// Without heap the callables come out empty, leak nothing and release their captures.
TEST_F(Bind, AllocationFailureLeavesEmpty)
{
    Target t;
    long before = Mem()->GetCurrentAllocSize();
    {
        // AtLeast(1) refuses every platform heap request of one byte or more while the scope
        // lasts. The live count is checked after the scope, because c itself is alive inside it.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        Counted c(1);
        pz::function<int> lambda = [c] { return c.value(); };
        EXPECT_FALSE(lambda);
        EXPECT_FALSE(pz::make_binder(&Square));
        EXPECT_FALSE(pz::make_binder(t, &Target::Add));
        EXPECT_FALSE(pz::_proc_maker(t, &Target::Count)(c));
        EXPECT_FALSE(pz::_static_proc_maker(&Square)(1));
        EXPECT_FALSE(pz::procedure<void>([c] { (void)c; }));
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

// Calling an empty callable logs and returns a default result instead of crashing.
TEST_F(Bind, EmptyCallAsserts)
{
    qortest::ScopedCaptureLog log;
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ((pz::function<int, int>()(3)), 0);
    EXPECT_FALSE(pz::procedure<bool>()());
    EXPECT_EQ(log.Matching("<RUNTIME ASSERTION>").size(), 2u);
}

} // namespace

} // namespace Bind_test
} // namespace
