// The map item's objects over its engine map view's own: what QML reads of them, who owns them and in which
// order they go. No window: the address build keeps its leak check on for these.
#include "support/QmlMapDoubles.h"
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <API/MapViewExtensions.h>
#include <API/MapViewPreferences.h>

#include <QCoreApplication>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace mapviewobjects_test {

using qortest::QmlMapRecord;
using Qorvane::MapView;

// The engine objects a map view keeps, each of its own kind, so that a wrapper over the wrong one shows.
struct ViewObjects : qor::IMapViewPreferences, qor::IFollowPositionPreferences, qor::IMapViewExtensions {
    qor::ILandmarkStoresCollection* LandmarkStores() override { return &stores; }
    qor::IMapViewRouteCollection* RoutesCollection() override { return &routes; }
    qor::IMapViewPathCollection* PathCollection() override { return &paths; }
    qor::IMapViewMarkerCollections* MarkerCollections() override { return &markers; }
    qor::IFollowPositionPreferences* GetFollowPositionPreferences() override { return this; }

    qorImpl::CLandmarkStoresCollection stores;
    qorImpl::CRoutesCollection routes{nullptr};
    qorImpl::CMapViewMarkerCollections markers{nullptr};
    qorImpl::CMapViewMarkerCollections pathMarkers{nullptr};
    qorImpl::CPathCollection paths{pathMarkers};
};

// The recording view with its objects; its release joins the order of what goes.
class ViewWithObjects : public qortest::RecordingMapView {
public:
    ViewWithObjects(std::shared_ptr<QmlMapRecord> record, qor::Listener<qor::IMapViewListener> listener,
                    std::vector<std::string>* gone)
        : RecordingMapView(std::move(record), std::move(listener)), m_gone(gone)
    {
    }
    qor::IMapViewPreferences* Preferences() override { return &objects; }
    void* GetMapFeature(int id) override
    {
        return id == qor::kMapViewExtensionsFeature ? static_cast<qor::IMapViewExtensions*>(&objects) : nullptr;
    }
    void Release() override
    {
        m_gone->push_back("engine view");
        RecordingMapView::Release();
    }
    ViewObjects objects;

private:
    std::vector<std::string>* m_gone;
};

class MapViewObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_record = std::make_shared<QmlMapRecord>();
        qortest::UseQmlMapDoubles(m_record);
        qortest::QmlSdk().m_ProduceMapView = [this](qor::IMapView*& out,
                                                    const qor::Listener<qor::IMapViewListener>& listener, int) {
            auto* view = new ViewWithObjects(m_record, listener, &m_gone);
            m_record->view = view;
            m_objects = &view->objects;
            out = view;
            return 0;
        };
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        qortest::QmlSdk().m_ProduceScreen = nullptr;
        qortest::QmlSdk().m_ProduceMapView = nullptr;
    }
    std::shared_ptr<QmlMapRecord> m_record;
    ViewObjects* m_objects = nullptr;
    std::vector<std::string> m_gone;
};

// Read as QML reads them, by property name: each a constant of its own type, the same object at every read,
// over the view's own engine object. The collections have no parent, the other two are the item's children.
TEST_F(MapViewObjectsTest, EachPropertyIsOneObjectOfItsTypeOverTheViewsOwn)
{
    MapView item;
    ASSERT_NE(m_objects, nullptr);
    const struct {
        const char* property;
        const char* type;
        bool child;
        const void* engine;
    } cases[] = {
        {"extensions", "Qorvane::MapViewExtensions", true, static_cast<qor::IMapViewExtensions*>(m_objects)},
        {"routeCollection", "Qorvane::RouteCollection", false, &m_objects->routes},
        {"pathCollection", "Qorvane::PathCollection", false, &m_objects->paths},
        {"markerCollection", "Qorvane::MarkerCollection", false, &m_objects->markers},
        {"landmarkStoresCollection", "Qorvane::LandmarkStoresCollection", false, &m_objects->stores},
        {"followingPositionSettings", "Qorvane::FollowingPositionSettings", true,
         static_cast<qor::IFollowPositionPreferences*>(m_objects)},
    };
    const void* wrapped[] = {
        item.extensions()->extensions(),
        item.routeCollection()->collection(),
        item.pathCollection()->collection(),
        item.markerCollection()->collections(),
        item.landmarkStoresCollection()->collection(),
        item.followingPositionSettings()->preferences(),
    };
    int index = 0;
    for (const auto& c : cases) {
        const int at = item.metaObject()->indexOfProperty(c.property);
        ASSERT_GE(at, 0) << c.property;
        const QMetaProperty property = item.metaObject()->property(at);
        EXPECT_TRUE(property.isConstant()) << c.property;
        EXPECT_FALSE(property.isWritable()) << c.property;
        QObject* first = item.property(c.property).value<QObject*>();
        ASSERT_NE(first, nullptr) << c.property;
        EXPECT_EQ(item.property(c.property).value<QObject*>(), first) << c.property;
        EXPECT_STREQ(first->metaObject()->className(), c.type) << c.property;
        EXPECT_EQ(first->parent(), c.child ? &item : nullptr) << c.property;
        EXPECT_EQ(wrapped[index++], c.engine) << c.property;
    }
}

// The collections go first, in their fixed order, before the engine view whose objects they borrow; the
// shared data last of the members; the two children with the item's base.
TEST_F(MapViewObjectsTest, DeletingTheItemDeletesItsObjectsInOrder)
{
    auto* item = new MapView();
    const std::pair<QObject*, const char*> watched[] = {
        {item->followingPositionSettings(), "following"},
        {item->extensions(), "extensions"},
        {item->routeCollection(), "routes"},
        {item->pathCollection(), "paths"},
        {item->markerCollection(), "markers"},
        {item->landmarkStoresCollection(), "stores"},
        {item->serviceData().get(), "shared data"},
    };
    for (const auto& [object, name] : watched) {
        ASSERT_NE(object, nullptr) << name;
        QObject::connect(object, &QObject::destroyed, [this, name = name] { m_gone.push_back(name); });
    }
    delete item;
    EXPECT_EQ(m_gone, (std::vector<std::string>{"stores", "markers", "paths", "routes", "engine view", "shared data",
                                                "extensions", "following"}));
    EXPECT_EQ(m_record->releases, 2) << "the view and the screen";
}

// Another thread holds the global lock; the read waits until it lets go.
TEST_F(MapViewObjectsTest, ReadingTheRouteCollectionTakesTheLock)
{
    MapView item;
    std::atomic<bool> held{false}, letGo{false};
    std::thread holder([&] {
        Qorvane::ServicesManagerLocker locker;
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        letGo = true;
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_NE(item.routeCollection(), nullptr);
    EXPECT_TRUE(letGo.load());
    holder.join();
}

// Without a map view there is nothing to wrap: the properties read null and the item calls no view.
TEST_F(MapViewObjectsTest, WithoutAMapViewThePropertiesAreNull)
{
    qortest::UseQmlMapDoubles(m_record, true);
    MapView item;
    ASSERT_EQ(item.serviceData()->mapView(), nullptr);
    for (const char* property : {"extensions", "routeCollection", "pathCollection", "markerCollection",
                                 "landmarkStoresCollection", "followingPositionSettings"})
        EXPECT_EQ(item.property(property).value<QObject*>(), nullptr) << property;
}

} // namespace mapviewobjects_test
} // namespace
