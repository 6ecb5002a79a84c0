// The QObject list over API points: which objects a reset keeps, makes and lets go, who owns them,
// and what QML reads through the list property (the gadget list's values beside it).
#include "support/FakeSdkFixture.h"
#include "support/QmlListItems.h"
#include "support/SpinEvents.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {
namespace q472qobjectlist_test {

using qortest::ListOwner;
using qortest::ListPoint;
using qortest::PointsAt;
using qortest::TurnEventLoop;
using Points = std::vector<QPointer<ListPoint>>;

// The reset tests fill the list inside a fresh ListOwner, take guarded pointers to its items,
// change the list and compare. The guards must be taken before the change, since afterwards the
// list no longer names the items it dropped. A deletion can be checked only after TurnEventLoop,
// because dropped items are deleted through the event loop. The destruction test builds a list of
// its own, so that the list can end before the owner does.
class QObjectListTest : public qortest::FakeSdkTest {
protected:
    // Reads the latitudes in list order; PointsAt puts its numbers there, so a reset with
    // PointsAt({5}) reads back as {5}.
    std::vector<double> ItemPointsAt() const
    {
        std::vector<double> out;
        for (ListPoint* item : m_Owner->m_points.items())
            out.push_back(item->latitude());
        return out;
    }
    // QPointers turn null when their object is deleted, so an item can still be asked about after
    // the list has let it go; a raw pointer would dangle.
    Points Guarded() const
    {
        const auto& items = m_Owner->m_points.items();
        return Points(items.begin(), items.end());
    }

    // As a member of the derived fixture, it is built after the FakeSdkTest base and destroyed
    // before it.
    std::unique_ptr<ListOwner> m_Owner = std::make_unique<ListOwner>();
};

TEST_F(QObjectListTest, AResetOfEqualLengthKeepsTheObjectsAndChangesTheirValues)
{
    m_Owner->m_points.reset(PointsAt({1, 2, 3}));
    const Points before = Guarded();
    m_Owner->m_points.reset(PointsAt({7, 8, 9}));
    // Runs any deletion the second reset may have posted, so an item kept in the list but
    // scheduled to die would show up.
    TurnEventLoop();
    ASSERT_EQ(Guarded(), before);
    EXPECT_EQ(ItemPointsAt(), (std::vector<double>{7, 8, 9}));
    for (ListPoint* item : m_Owner->m_points.items()) {
        EXPECT_EQ(item->parent(), m_Owner.get());
        // One assignment per reset: first 1, 2, 3, then 7, 8, 9 into the same objects.
        EXPECT_EQ(item->assignments(), 2);
    }
}

TEST_F(QObjectListTest, AShorterResetShortensAtOnceAndDeletesTheSurplusThroughTheEventLoop)
{
    m_Owner->m_points.reset(PointsAt({1, 2, 3}));
    const Points before = Guarded();
    m_Owner->m_points.reset(PointsAt({5}));
    EXPECT_EQ(m_Owner->m_points.count(), 1);
    EXPECT_EQ(ItemPointsAt(), (std::vector<double>{5}));
    EXPECT_FALSE(before[1].isNull() || before[2].isNull()) << "deleted later, not at once";
    TurnEventLoop();
    // The first object is reused for the 5 and the surplus is cut from the end: of three items,
    // those at 1 and 2 go.
    EXPECT_EQ(m_Owner->m_points.at(0), before[0].data());
    EXPECT_TRUE(before[1].isNull());
    EXPECT_TRUE(before[2].isNull());
}

TEST_F(QObjectListTest, AnEmptyResetEmptiesTheListAndAnEmptyListGrowsWithChildrenOfTheOwner)
{
    m_Owner->m_points.reset(PointsAt({1, 2}));
    const Points first = Guarded();
    m_Owner->m_points.reset(PointsAt({}));
    EXPECT_EQ(m_Owner->m_points.count(), 0);
    TurnEventLoop();
    EXPECT_TRUE(first[0].isNull() && first[1].isNull());

    m_Owner->m_points.reset(PointsAt({4, 6}));
    EXPECT_EQ(ItemPointsAt(), (std::vector<double>{4, 6}));
    // Four would mean that the two items of the first reset were still children of the owner.
    EXPECT_EQ(m_Owner->findChildren<ListPoint*>().size(), 2);
    for (ListPoint* item : m_Owner->m_points.items()) {
        EXPECT_EQ(item->parent(), m_Owner.get());
        EXPECT_EQ(item->assignments(), 1);
    }
    m_Owner->m_points.reset(qor::List<qor::Coordinates>());
    EXPECT_EQ(m_Owner->m_points.count(), 0) << "the API's default list is an empty one";
}

// Items handed to JavaScript or to another parent are theirs: dropped from the list, not deleted.
TEST_F(QObjectListTest, ItemsThatAreNoLongerTheOwnersAreDroppedButNotDeleted)
{
    m_Owner->m_points.reset(PointsAt({1, 2, 3}));
    const Points before = Guarded();
    QQmlEngine::setObjectOwnership(before[1], QQmlEngine::JavaScriptOwnership);
    QObject otherParent;
    before[2]->setParent(&otherParent);
    // Keeps the first item and drops those from index 1 on, which are the two that changed hands.
    m_Owner->m_points.clear(1);
    EXPECT_EQ(m_Owner->m_points.count(), 1);
    TurnEventLoop();
    EXPECT_FALSE(before[0].isNull());
    EXPECT_FALSE(before[1].isNull());
    EXPECT_FALSE(before[2].isNull());
    // No QML engine is created here to collect this item, so the test deletes it; before[2] goes
    // with otherParent.
    delete before[1];
}

TEST_F(QObjectListTest, DestructionDeletesTheOwnersItemsThroughTheEventLoop)
{
    QObject owner;
    Points items;
    QPointer<ListPoint> javaScripts;
    {
        // The inner scope ends the list while the owner lives on, so the deletion seen below is
        // the list's doing and not that of a dying parent.
        Qorvane::Q472QObjectList<ListPoint, qor::Coordinates> list(&owner);
        list.reset(PointsAt({1, 2}));
        items.assign(list.items().begin(), list.items().end());
        QQmlEngine::setObjectOwnership(items[1], QQmlEngine::JavaScriptOwnership);
    }
    TurnEventLoop();
    EXPECT_TRUE(items[0].isNull());
    ASSERT_FALSE(items[1].isNull());
    delete items[1];
}

// The list property as QML sees it through a test-only owner: count and items, no writers.
TEST_F(QObjectListTest, QmlReadsTheCountAndTheItemsOfTheListPropertyAndTheGadgetValues)
{
    // The engine must know the element type before it can resolve owner.points.
    qmlRegisterAnonymousType<ListPoint>("QorvaneListTest", 1);
    m_Owner->m_points.reset(PointsAt({11, 12, 13}));
    m_Owner->m_gadgets.reset(PointsAt({21, 22}));
    const QQmlListProperty<ListPoint> property = m_Owner->points();
    EXPECT_EQ(property.object, m_Owner.get());
    EXPECT_EQ(property.append, nullptr);
    EXPECT_EQ(property.clear, nullptr);
    EXPECT_EQ(property.replace, nullptr);
    EXPECT_EQ(property.removeLast, nullptr);

    QQmlEngine engine;
    // A context property does not take ownership; the fixture's owner outlives this local engine.
    engine.rootContext()->setContextProperty("owner", m_Owner.get());
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQml 2.15
QtObject {
    property int count: owner.points.length
    property var latitudes: { var out = []; for (var i = 0; i < owner.points.length; ++i)
                                  out.push(owner.points[i].latitude); return out }
    property bool sameObject: owner.points[1] === owner.points[1]
    property var gadgetLatitudes: owner.gadgets.map(function(g) { return g.latitude })
})",
                      QUrl());
    // The caller owns what create() returns. Declared after the engine, the root is destroyed
    // before it.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("count").toInt(), 3);
    EXPECT_EQ(root->property("latitudes").toList(), (QVariantList{11.0, 12.0, 13.0}));
    EXPECT_TRUE(root->property("sameObject").toBool());
    EXPECT_EQ(root->property("gadgetLatitudes").toList(), (QVariantList{21.0, 22.0}));
}

} // namespace q472qobjectlist_test
} // namespace
