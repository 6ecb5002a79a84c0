/*
 * Exercises the counted pointers, the unique pointer and the shared allocator by watching three
 * things: the strong and weak counts in the ref_count block, the tallies of objects built and
 * destroyed, and the heap bytes still held. The fixture notes the heap size before each test, and
 * most tests keep their owners in an inner scope so that the tallies and Held() can be read once
 * the last pointer is gone. The tallies are static and carry over between tests, so they are set
 * back to zero before use.
 */
#include "support/CountingType.h"
#include "support/PlatformFixture.h"
#include <Platform/STL/shared_allocator.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_allocator_block.h>
#include <Platform/STL/unique_ptr.h>

namespace {
namespace SharedPtr_test {

using qortest::Counted;

namespace {

class SharedPtr : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to come first: Mem() is asked right afterwards, and what the platform
        // already holds must fall into m_Base and not into the balance of a test.
        qortest::PlatformTest::SetUp();
        Counted::Reset();
        m_Base = Mem()->GetCurrentAllocSize();
    }
    long Held() const { return Mem()->GetCurrentAllocSize() - m_Base; }
    long m_Base = 0;
};

struct Counts2 {
    int strong, weak;
};
Counts2 Of(pz::ref_count* r) { return {r->strong_count(), r->weak_count()}; }

struct Base {
    int b = 1;
};
struct Pad {
    int pad[3] = {};
};
// Base is not the first base and its destructor is not virtual: only a block that deletes as the
// made type destroys it right.
struct Derived : Pad, Base, pzAlloc {
    ~Derived() { ++destroyed; }
    static int destroyed;
};
int Derived::destroyed = 0;

} // namespace

TEST_F(SharedPtr, FirstOwnerRaisesBothCountsAndACopyOnlyTheStrong)
{
    struct Case {
        const char* name;
        pz::shared_ptr<Counted> (*make)();
    };
    const Case cases[] = {
        {"make_shared", [] { return pz::make_shared<Counted>(5); }},
        {"_ref_ptr", [] { return pz::shared_ptr<Counted>(pz::_ref_ptr<Counted>(new Counted(5), false)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<Counted> a = c.make();
        ASSERT_TRUE(a);
        pz::ref_count* r = a._get_ref();
        // All owners together hold a single weak count, which keeps the block while the object
        // lives. So a fresh pointer shows 1 and 1, and w below brings the weak count to 2.
        EXPECT_EQ(Of(r).strong, 1);
        EXPECT_EQ(Of(r).weak, 1);
        pz::shared_ptr<Counted> b = a;
        EXPECT_EQ(Of(r).strong, 2);
        EXPECT_EQ(Of(r).weak, 1) << "a copy leaves the weak count alone";
        pz::weak_ptr<Counted> w = b;
        EXPECT_EQ(Of(r).strong, 2);
        EXPECT_EQ(Of(r).weak, 2);
        b = pz::shared_ptr<Counted>();
        EXPECT_EQ(Of(r).strong, 1);
        EXPECT_EQ(a->value(), 5);
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, WeakLocksEmptyAfterTheLastOwnerAndFreesTheBlockLast)
{
    pz::weak_ptr<Counted> w;
    {
        pz::shared_ptr<Counted> a = pz::make_shared<Counted>(3);
        w = a;
        // A second owner that ends with this scope; the object is destroyed only when both locked
        // and a are gone.
        pz::shared_ptr<Counted> locked = w.lock();
        EXPECT_EQ(locked.get(), a.get());
        EXPECT_EQ(a.use_count(), 2);
    }
    EXPECT_EQ(Counted::counts.destroyed, 1) << "the last owner destroys the object";
    EXPECT_TRUE(w.expired());
    pz::shared_ptr<Counted> late = w.lock();
    EXPECT_FALSE(late);
    EXPECT_EQ(late.get(), nullptr);
    EXPECT_EQ(w._get_ref()->strong_count(), 0) << "a failed lock does not revive the object";
    EXPECT_GT(Held(), 0) << "the weak pointer keeps the block";
    w.reset();
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, MakeSharedPutsObjectAndCountsInOneBlock)
{
    {
        // Set to refuse a second request: if the object and its counts were asked for separately,
        // Refused() would not stay at zero.
        qortest::ScopedHeapFaults second(qortest::ScopedHeapFaults::Kth(2));
        pz::shared_ptr<Counted> a = pz::make_shared<Counted>(1);
        ASSERT_TRUE(a);
        EXPECT_EQ(second.Refused(), 0u) << "one request only";
        const char* block = reinterpret_cast<const char*>(a._get_ref());
        const char* obj = reinterpret_cast<const char*>(a.get());
        // The object may lie on either side of the address of the counts, so the subtraction is
        // done in the order that gives a positive distance before the cast to unsigned.
        EXPECT_LT(static_cast<std::size_t>(obj > block ? obj - block : block - obj), sizeof(pz::ref_count_obj<Counted>));
        EXPECT_EQ(pz::MemMgr::Size(a._get_ref()), sizeof(pz::ref_count_obj<Counted>));
    }
    {
        qortest::ScopedHeapFaults all(qortest::ScopedHeapFaults::AtLeast(0));
        pz::shared_ptr<Counted> none = pz::make_shared<Counted>(1);
        EXPECT_FALSE(none);
        pz::shared_ptr<int[]> noArray = pz::make_shared<int[]>(8);
        EXPECT_FALSE(noArray);
    }
    // The one construction is that of the first scope; neither refused call adds to it.
    EXPECT_EQ(Counted::counts.constructed, 1) << "nothing is built when the block is refused";
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, ArrayFormsBuildTheirElementsInsideTheBlock)
{
    {
        pz::shared_ptr<int[]> zeros = pz::make_shared<int[]>(5);
        ASSERT_TRUE(zeros);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(zeros[i], 0);
        pz::shared_ptr<Counted[]> copies = pz::make_shared<Counted[]>(4, Counted(7));
        ASSERT_TRUE(copies);
        // The prototype is copied straight into each element, with no copy in between: four
        // elements, four copies.
        EXPECT_EQ(Counted::counts.copied, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(copies[i].value(), 7);
        pz::shared_ptr<Counted[]> defaults = pz::make_shared<Counted[]>(3);
        EXPECT_EQ(defaults[2].value(), 0);
    }
    EXPECT_EQ(Counted::counts.Alive(), 0);
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, RefPtrDeletesAsTheMadeTypeAndAdjustsToTheBase)
{
    Derived::destroyed = 0;
    {
        Derived* d = new Derived;
        pz::shared_ptr<Base> b = pz::_ref_ptr<Base>(d, false);
        EXPECT_EQ(b.get(), static_cast<Base*>(d));
        // The three ints of Pad lie before Base, so the addresses must differ. Storing d without
        // the adjustment would make b read one of the pads.
        EXPECT_NE(static_cast<void*>(b.get()), static_cast<void*>(d));
        pz::shared_ptr<Derived> own = pz::_ref_ptr<Derived>(new Derived, false);
        pz::shared_ptr<Base> up = own;
        EXPECT_EQ(up.get(), static_cast<Base*>(own.get()));
        EXPECT_EQ(up._get_ref(), own._get_ref());
        pz::shared_ptr<Derived> nullOwn;
        // Null has to stay null in the conversion; adding the offset of Base to it would give a
        // pointer that tests as set but leads nowhere.
        pz::shared_ptr<Base> nullUp = nullOwn;
        EXPECT_EQ(nullUp.get(), nullptr);
    }
    // One for d and one for the object that own and up share; the null pair adds none.
    EXPECT_EQ(Derived::destroyed, 2);

    pz::_ref_ptr<Counted> nothing(static_cast<Counted*>(nullptr), false);
    // Without an object no count block is made, so there is nothing to release and the shared_ptr
    // built from it is empty.
    EXPECT_EQ(nothing.m_pRef, nullptr);
    pz::shared_ptr<Counted> empty = nothing;
    EXPECT_FALSE(empty);

    {
        pz::shared_ptr<Derived> many = pz::_ref_ptr<Derived>(new Derived[3], true);
    }
    // The two from above plus the three elements of the array.
    EXPECT_EQ(Derived::destroyed, 5) << "the array form destroys every element";
    EXPECT_EQ(Held(), 0);
}

namespace {
struct Node : pz::enable_shared_from_this<Node>, pz::enable_shared_ready<Node>, pzAlloc {
    void shared_ready(pz::shared_ptr<Node> self) override
    {
        ++ready;
        // Read before shared_from_this() below adds an owner of its own. That this call works here
        // shows that the self-reference is set before the hook runs.
        strongAtReady = self.use_count();
        sameObject = self.get() == this && shared_from_this().get() == this;
        // Must be weak: a strong pointer to the object inside itself would keep the strong count
        // above zero for good.
        registry = self;
    }
    int ready = 0;
    int strongAtReady = 0;
    bool sameObject = false;
    pz::weak_ptr<Node> registry;
};
} // namespace

TEST_F(SharedPtr, SharedFromThisHoldsOneWeakCountAndReadyRunsOnce)
{
    // Declared outside the loop so that it outlasts n. The second pass assigns over it and so
    // gives up the block of the first.
    pz::weak_ptr<Node> outlive;
    for (int viaRefPtr = 0; viaRefPtr < 2; ++viaRefPtr) {
        SCOPED_TRACE(viaRefPtr);
        pz::shared_ptr<Node> n = viaRefPtr ? pz::shared_ptr<Node>(pz::_ref_ptr<Node>(new Node, false)) : pz::make_shared<Node>();
        ASSERT_TRUE(n);
        EXPECT_EQ(n->ready, 1);
        EXPECT_GE(n->strongAtReady, 2) << "the hook's pointer counts as an owner besides the first";
        EXPECT_TRUE(n->sameObject);
        EXPECT_EQ(n.use_count(), 1) << "the hook's pointers are gone";
        EXPECT_EQ(n._get_ref()->weak_count(), 3) << "owners, the self-reference, the registered weak pointer";
        pz::shared_ptr<Node> copy = n;
        pz::shared_ptr<Node> self = n->shared_from_this();
        EXPECT_EQ(self.get(), n.get());
        // The owners are n, copy and self.
        EXPECT_EQ(n.use_count(), 3);
        EXPECT_EQ(n->ready, 1) << "copies do not run the hook again";
        outlive = n;
    }
    EXPECT_TRUE(outlive.expired());
    // With outlive the weak count had reached 4. The last owner gave back the owners' common
    // count, and registry and the self-reference ended as parts of the object, which leaves 1.
    EXPECT_EQ(outlive._get_ref()->weak_count(), 1) << "the self-reference went with the object";
    outlive.reset();
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, CopyableWhereTheTypeIsOnlyDeclared)
{
    // Never defined, so copying, weak pointers and reset have to compile without its size or
    // destructor; the deleter handed over at construction carries all that is needed.
    struct Opaque;
    int released = 0;
    // Lends its address as a non-null pointer. Nothing reads through it, and the deleter only
    // counts.
    static char token;
    {
        pz::shared_ptr<Opaque> a(reinterpret_cast<Opaque*>(&token), [&](Opaque*) { ++released; });
        pz::shared_ptr<Opaque> b = a;
        pz::weak_ptr<Opaque> w = b;
        a.reset();
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1);
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, NoPolymorphismDeletesWithTheOwnDestructor)
{
    Derived::destroyed = 0;
    {
        pz::shared_ptr_no_polymorphism<Derived> p(pz::_ref_ptr<Derived>(new Derived, false));
        pz::shared_ptr<Derived> other = p;
        pz::weak_ptr<Derived> w = p;
        other.reset();
        EXPECT_EQ(Derived::destroyed, 0);
    }
    EXPECT_EQ(Derived::destroyed, 1);
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, InlineObjectIsLeftUndestroyedAfterShutDown)
{
    pz::shared_ptr<Counted> a = pz::make_shared<Counted>(9);
    // The orphaned block is left to the process; keep it reachable for the leak checker.
    static void* volatile s_Orphan [[maybe_unused]] = nullptr;
    s_Orphan = a._get_ref();
    pz::Platform::Uninitialize(false);
    // The last owner lets go while the platform is down, and in that state the destructor is not
    // run.
    a.reset();
    EXPECT_EQ(Counted::counts.destroyed, 0);
    // Brings the platform up again, so that the fixture ends in the state it began in.
    ASSERT_TRUE(pz::Platform::Initialize(false));
}

TEST_F(SharedPtr, UniquePtrDeletesTheOldObjectBeforeHoldingTheNew)
{
    struct Tracked : pzAlloc {
        explicit Tracked(int* log, int id) : m_Log(log), m_Id(id) {}
        // Appends the id as a decimal digit, so the log keeps the order of destruction: 0 * 10 + 1
        // = 1, then 1 * 10 + 2 = 12.
        ~Tracked() { *m_Log = *m_Log * 10 + m_Id; }
        int* m_Log;
        int m_Id;
    };
    int log = 0;
    {
        pz::unique_ptr<Tracked> u = pz::make_unique<Tracked>(&log, 1);
        ASSERT_TRUE(u);
        u._set(new Tracked(&log, 2));
        EXPECT_EQ(log, 1);
        // The move has to empty u. If both still owned the object, its destructor would be logged
        // twice.
        pz::unique_ptr<Tracked> moved(std::move(u));
        EXPECT_FALSE(u);
        EXPECT_EQ(moved->m_Id, 2);
    }
    EXPECT_EQ(log, 12);
    EXPECT_EQ(Held(), 0);
}

TEST_F(SharedPtr, SharedAllocatorCopiesShareOneArenaAndItsFlag)
{
    using Arena = pz::allocator<pz::_ptr_provider_block>;
    {
        pz::shared_allocator<Arena> a;
        ASSERT_TRUE(a.get_shared());
        pz::shared_allocator<Arena> b = a;
        EXPECT_EQ(a.get_shared().get(), b.get_shared().get());
        EXPECT_EQ(a.get_shared().use_count(), 2);
        void* p = b.get_ptr(64);
        EXPECT_NE(p, nullptr);
        // Set through one copy and read through the other, which shows that the flag lives in the
        // shared arena and not in the copies.
        b.set_alloc_failed(true);
        EXPECT_TRUE(a.is_alloc_failed());
        b.release_ptr(p);
    }
    // The manager keeps the given-back blocks for reuse until it is truncated.
    pz::Platform::GetBlockAllocMgr()->Truncate();
    EXPECT_EQ(Held(), 0);
}

} // namespace SharedPtr_test
} // namespace
