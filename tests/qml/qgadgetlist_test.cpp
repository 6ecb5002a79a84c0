// The gadget list over API points: rebuilt from scratch in list order, empty for an empty list,
// its entries under the metatype of the gadget's full class name, registered at first use.
#include "support/FakeSdkFixture.h"
#include "support/QmlListItems.h"

#include <QMetaType>
#include <QVariant>
#include <gtest/gtest.h>

#include <vector>

namespace {
namespace qgadgetlist_test {

using qortest::FirstUseGadget;
using qortest::PointGadget;
using qortest::PointsAt;

// The tests reset a gadget list and read back the QVariants it holds. Metatype registration is
// process-wide, so the registration test uses a gadget type of its own, which the ordering test
// does not touch.
class QGadgetListTest : public qortest::FakeSdkTest {
};

TEST_F(QGadgetListTest, TheGadgetListIsRebuiltInListOrder)
{
    Qorvane::QGadgetList<PointGadget, qor::Coordinates> gadgets;
    gadgets.reset(PointsAt({3, 1, 2}));
    // Two values replace three, so anything left of the first reset would show in the size; 5
    // before 4 shows that the list is not sorted.
    gadgets.reset(PointsAt({5, 4}));
    const QVariantList& values = gadgets.list();
    ASSERT_EQ(values.size(), 2);
    std::vector<double> latitudes;
    for (const QVariant& value : values) {
        EXPECT_EQ(value.userType(), gadgets.metaType());
        latitudes.push_back(static_cast<const PointGadget*>(value.constData())->latitude());
    }
    EXPECT_EQ(latitudes, (std::vector<double>{5, 4}));
    gadgets.reset(PointsAt({}));
    EXPECT_TRUE(gadgets.list().isEmpty());
    // Filled again so that the default-constructed list has an entry to remove.
    gadgets.reset(PointsAt({9}));
    gadgets.reset(qor::List<qor::Coordinates>());
    EXPECT_TRUE(gadgets.list().isEmpty());
}

TEST_F(QGadgetListTest, TheGadgetMetatypeIsRegisteredOnFirstUseUnderTheFullClassName)
{
    // Holds only while nothing in the process has registered the type, so this lookup must come
    // before the list's first reset.
    EXPECT_EQ(QMetaType::type("qortest::FirstUseGadget"), int(QMetaType::UnknownType));
    Qorvane::QGadgetList<FirstUseGadget, qor::Coordinates> gadgets;
    // An empty reset is enough to register the type; no entry has to be made.
    gadgets.reset(PointsAt({}));
    const int type = QMetaType::type("qortest::FirstUseGadget");
    ASSERT_NE(type, int(QMetaType::UnknownType));
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
    // With these two flags, QVariant runs the gadget's constructor and destructor instead of
    // treating it as plain bytes.
    EXPECT_TRUE(flags & QMetaType::NeedsConstruction);
    EXPECT_TRUE(flags & QMetaType::NeedsDestruction);
    EXPECT_TRUE(flags & QMetaType::IsGadget);
    EXPECT_EQ(QMetaType::metaObjectForType(type), &FirstUseGadget::staticMetaObject);

    qor::List<qor::Coordinates> high;
    high.get();
    high.push_back(qor::Coordinates(1.0, 2.0, 850.0));
    gadgets.reset(high);
    ASSERT_EQ(gadgets.list().size(), 1);
    const QVariant copy(type, gadgets.list().at(0).constData()); // made by the registered copy
    EXPECT_EQ(copy.userType(), type);
    // The altitude, 850, is the third coordinate value; finding it in the copy shows that the
    // point's data came along, not just its type.
    EXPECT_EQ(static_cast<const FirstUseGadget*>(copy.constData())->altitude(), 850.0);
}

} // namespace qgadgetlist_test
} // namespace
