/*
 * Checks how a listener handle follows an object owned by a shared pointer: weakly by default,
 * strongly when the second argument is true, and by plain address when built from a raw pointer.
 * The listener class raises a flag of the test in its destructor, so a test can tell when the
 * object dies without touching it.
 */
#include <API/Listener.h>

#include <gtest/gtest.h>
#include <memory>

namespace {
namespace Listener_test {

namespace {

struct IBaseListener {
    virtual ~IBaseListener() = default;
    virtual int Id() const = 0;
};

// A derived listener interface whose base part lies at an offset inside the object.
struct IPadding {
    virtual ~IPadding() = default;
    long m_Pad = 0;
};
struct IDerivedListener : IPadding, IBaseListener {
};

// The destructor writes through the pointer, so the flag has to be declared before the object and
// outlive it.
struct DerivedListener : IDerivedListener {
    explicit DerivedListener(bool* gone) : m_pGone(gone) {}
    ~DerivedListener() override { *m_pGone = true; }
    int Id() const override { return 7; }
    bool* m_pGone;
};

TEST(ListenerHandle, WeakHandleForgetsDroppedListener)
{
    bool gone = false;
    auto app = std::make_shared<DerivedListener>(&gone);
    qor::Listener<IDerivedListener> a(app), b(app);
    ASSERT_EQ(a.getRawPointer(), app.get());
    EXPECT_EQ(a.getUid(), b.getUid());
    EXPECT_FALSE(a.isEmpty());

    app.reset();
    EXPECT_TRUE(gone);
    EXPECT_EQ(a.getRawPointer(), nullptr);
    EXPECT_EQ(a.getUid(), nullptr);
    EXPECT_TRUE(a.isEmpty());
}

TEST(ListenerHandle, KeepHoldsListenerUntilHandleGoes)
{
    bool gone = false;
    auto app = std::make_shared<DerivedListener>(&gone);
    // Made on the heap so that this handle can be destroyed in mid-test, after its reference has
    // moved on.
    auto* keptHandle = new qor::Listener<IDerivedListener>(app, true);
    app.reset();
    EXPECT_FALSE(gone);
    ASSERT_NE(keptHandle->getRawPointer(), nullptr);
    EXPECT_EQ(keptHandle->getRawPointer()->Id(), 7);

    qor::Listener<IDerivedListener> moved(std::move(*keptHandle));
    EXPECT_TRUE(keptHandle->isEmpty());
    EXPECT_EQ(keptHandle->getRawPointer(), nullptr);
    delete keptHandle;
    EXPECT_FALSE(gone);
    EXPECT_EQ(moved.getRawPointer()->Id(), 7);
    // Assigning an empty handle drops the last strong reference, which destroys the listener right
    // here.
    moved = qor::Listener<IDerivedListener>();
    EXPECT_TRUE(gone);
}

TEST(ListenerHandle, ConversionToBaseInterfaceCarriesWhatLives)
{
    bool gone = false;
    DerivedListener plain(&gone);
    const qor::Listener<IDerivedListener> fromPlain(&plain);
    const qor::Listener<IBaseListener> basePlain(fromPlain);
    // IBaseListener follows IPadding in the object, so the conversion has to shift the pointer;
    // copying the address unchanged would fail here.
    EXPECT_EQ(basePlain.getRawPointer(), static_cast<IBaseListener*>(&plain));

    bool sharedGone = false;
    auto app = std::make_shared<DerivedListener>(&sharedGone);
    const qor::Listener<IDerivedListener> fromShared(app, true);
    qor::Listener<IBaseListener> baseShared(fromShared);
    app.reset();
    ASSERT_NE(baseShared.getRawPointer(), nullptr);
    EXPECT_EQ(baseShared.getRawPointer()->Id(), 7);
    // The uid of a converted handle is the address of the base part.
    EXPECT_EQ(static_cast<const void*>(baseShared.getRawPointer()), baseShared.getUid());

    // A dead weak referent leaves nothing to carry.
    bool deadGone = false;
    auto dead = std::make_shared<DerivedListener>(&deadGone);
    const qor::Listener<IDerivedListener> fromDead(dead);
    dead.reset();
    EXPECT_TRUE(qor::Listener<IBaseListener>(fromDead).isEmpty());
}

} // namespace

} // namespace Listener_test
} // namespace
