/*
 * Checks the qor handle classes against fake SDK objects: looking up extra info, parsing a display
 * box, ending a handle's life, and copying or moving records and markers. Ownership is read from
 * two counters, GetRefCount for shared objects and the fakes' Live() for objects that go by a
 * Release of their own. The lifetime tests therefore take a count, let an inner scope end and take
 * it again, so the braces in them are part of the check. Cases sit in tables of inputs or
 * callables which a loop runs one after the other.
 */
#include "support/FakeLandmark.h"
#include "support/FakeSdkFixture.h"
#include <API/Landmark.h>
#include <API/Marker.h>
#include <API/Parameter.h>
#include <API/Time.h>
#include <API/DataBuffer.h>
#include <API/Image.h>
#include <API/MapSceneObject.h>
#include <API/PositionService.h>
#include <API/Recorder.h>
#include <API/RecorderBookmarks.h>
#include <API/LogMetadata.h>
#include <API/TrafficEvent.h>
#include <API/RouteCollection.h>

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace HandleConveniences_test {

namespace {

using qor::String;

// Shadows the base fake's name in this namespace and adds a constructor that fills the extra info.
class FakeLandmark : public qortest::FakeLandmark {
public:
    // Items go in by appending, so the list has the order of the braces in the case; the lookup
    // cases depend on which item comes first.
    explicit FakeLandmark(std::vector<std::u16string> items)
    {
        for (const std::u16string& s : items)
            GetExtraInfo().AppendItem(qorImpl::CString(s.c_str(), -1));
    }
};

// A handle without an object becomes "<null>", so a test that meets one fails with readable text
// instead of dereferencing null.
std::string Utf8(const String& s) { return s.getConst() ? s->ConvertToString(0, -1) : "<null>"; }

class HandleConveniencesTest : public qortest::FakeSdkTest {
protected:
};

// The key is compared with the start of an item and the rest of that item is the result. With the
// key "a = ", the item "a = 5 a = 6" gives "5 a = 6": the second occurrence is plain text.
TEST_F(HandleConveniencesTest, FindExtraInfoTakesTheValueAfterALeadingKey)
{
    struct Case {
        std::vector<std::u16string> items;
        const char16_t* key;
        const char* expected; // "" for the default string
    };
    const Case cases[] = {
        {{u"b = 1", u"a = 2"}, u"a = ", "2"},
        {{u"a = ", u"a = 3"}, u"a = ", ""},      // an item equal to the key ends the search
        {{u"ba = 1", u"a = 4"}, u"a = ", "4"},   // the key must open the item
        {{u"ba = 1"}, u"a = ", ""},
        {{u"x = 1"}, u"a = ", ""},
        {{}, u"a = ", ""},
        {{u"a = 5 a = 6"}, u"a = ", "5 a = 6"},
    };
    for (const Case& c : cases) {
        // AdoptTag hands the reference of the new object to the handle, so the loop has nothing to
        // release.
        const qor::Landmark landmark(new FakeLandmark(c.items), qor::AdoptTag{});
        const String got = landmark.findExtraInfo(String(c.key));
        EXPECT_EQ(Utf8(got), c.expected) << Utf8(String(c.key)) << " among " << c.items.size();
        // An empty expectation covers both a missing key and an item equal to the key. Comparing
        // text could not tell an empty string made for the purpose from the default instance,
        // hence the second check.
        if (!*c.expected) {
            EXPECT_TRUE(got.isDefault());
        }
    }
}

// The text holds longitude, latitude, longitude, latitude. The larger latitude becomes the top and
// the smaller longitude the left, whichever corner comes first. Missing numbers count as 0: "10
// 50" is read as 10 50 0 0, giving top 50, left 0, bottom 0, right 10. Numbers after the fourth
// are ignored.
TEST_F(HandleConveniencesTest, DisplayBoxCornersInAnyOrder)
{
    struct Case {
        const char16_t* text;
        // Expected values stand in the order top, left, bottom, right, which is not the order of
        // the numbers in the text.
        double top, left, bottom, right;
    };
    const Case cases[] = {
        {u"10 50 12 48", 50, 10, 48, 12},
        {u"12  48 10 50", 50, 10, 48, 12},
        {u"10 50", 50, 0, 0, 10},
        {u"-1.5 -2.25 3 4 99 99", 4, -1.5, -2.25, 3},
        {u"", 0, 0, 0, 0},
        {u"   ", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const qor::DisplayBoxCorners box = qor::ParseDisplayBox(String(c.text));
        SCOPED_TRACE(Utf8(String(c.text)));
        EXPECT_EQ(box.topLatitude, c.top);
        EXPECT_EQ(box.leftLongitude, c.left);
        EXPECT_EQ(box.bottomLatitude, c.bottom);
        EXPECT_EQ(box.rightLongitude, c.right);
    }
}

// A service the SDK keeps: handles never free it.
class FakeService : public qor::ISdkOwner {
public:
    virtual ~FakeService() = default;
};

// A handle of an exclusive object: its fake lives exactly as long as the handle.
template <class Fake, class Make> std::function<void()> Exclusive(Make make)
{
    // The callable keeps its own copy of make, because it runs from the case table long after
    // Exclusive has returned.
    return [make] {
        // Counted when the case runs, so fakes that are alive for other reasons do not disturb the
        // comparison.
        const int live = Fake::Live();
        {
            auto handle = make();
            // ASSERT leaves this lambda alone; the loop over the cases goes on with the next one.
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(Fake::Live(), live + 1);
        }
        EXPECT_EQ(Fake::Live(), live) << "freed by its own Release";
    };
}

// Every handle kind's end: shared objects lose the handle's reference, exclusive objects go by
// their own Release, services stay.
TEST_F(HandleConveniencesTest, DestructionRuleOfEachHandleKind)
{
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    // The new object starts with one reference, AddRef makes it two, and the adopting handle takes
    // over one without adding. When the handle ends, one is left, and the last Release gives that
    // up. Without the AddRef the object would be gone before its count could be read.
    auto shared = [](auto make) {
        return [make] {
            auto* object = make();
            ASSERT_NE(object, nullptr);
            object->AddRef();
            {
                using H = typename std::remove_pointer<decltype(object)>::type;
                using Handle = typename qor::ApiHandle<H>::type;
                Handle handle(object, qor::AdoptTag{});
            }
            EXPECT_EQ(object->GetRefCount(), 1) << "the handle released its reference";
            object->Release();
        };
    };
    // The casts to the interface matter: shared() derives the handle type from the static type of
    // the pointer, and ApiHandle is looked up for that interface.
    const Case cases[] = {
        {"String", shared([] { return static_cast<qor::IString*>(new qorImpl::CString()); })},
        {"Parameter", shared([] { return static_cast<qor::IParameter*>(new qorImpl::CParameter()); })},
        {"Image", shared([] { return static_cast<qor::IIcon*>(new icon::IconImpl(3)); })},
        {"Landmark", shared([] { return static_cast<qor::ILandmark*>(new FakeLandmark({})); })},
        {"Marker",
         [] {
             // A default-constructed marker makes an object at once, unlike the shared handles
             // that start on a default instance.
             const int live = qortest::FakeMarker::Live();
             { qor::Marker marker; EXPECT_EQ(qortest::FakeMarker::Live(), live + 1); }
             EXPECT_EQ(qortest::FakeMarker::Live(), live) << "freed by its own Release";
         }},
        {"service",
         [] {
             // The object lives on the stack, so a handle that freed it would corrupt memory. The
             // false argument selects the handle form that leaves its object alone.
             FakeService service;
             { qor::ApiObject<FakeService, false> handle(&service, qor::AdoptTag{}); }
             // Reaching here without a free of the stack object is the check.
         }},
        {"MapScene", Exclusive<qortest::FakeScene>([] { return qor::MapScene::produce(false); })},
        {"Recorder", Exclusive<qortest::FakeRecorder>([] { return qor::Recorder::produce(nullptr); })},
        {"LogMetadata", Exclusive<qortest::FakeLogMetadata>([] { return qor::LogMetadata::produce(String("a")); })},
        {"RecorderBookmarks", Exclusive<qortest::FakeRecordsFolder>([] {
             // Wrapped in a shared_ptr so that Exclusive can compare the result with nullptr, as
             // it does for the produce functions.
             return std::make_shared<qor::RecorderBookmarks>(new qortest::FakeRecordsFolder(), qor::AdoptTag{});
         })},
        {"MapView", Exclusive<qortest::FakeMapView>([] {
             return std::make_shared<qor::MapView>(new qortest::FakeMapView(), qor::AdoptTag{});
         })},
        {"MapSceneObject",
         [] {
             const int scenes = qortest::FakeScene::Live();
             {
                 // The scene handle is a temporary that ends with this statement, so a scene
                 // counted afterwards is kept alive by the tracker.
                 auto tracker = qor::MapSceneObject::producePositionTracker(qortest::OpaqueDataSource(),
                                                                            qor::MapScene::produce(false));
                 ASSERT_NE(tracker.first, nullptr);
                 // An absolute count: no other scene object may be alive when this case runs.
                 EXPECT_EQ(qortest::FakeSceneObject::Live(), 1);
                 EXPECT_EQ(qortest::FakeScene::Live(), scenes + 1) << "held by the tracker";
             }
             EXPECT_EQ(qortest::FakeSceneObject::Live(), 0);
             EXPECT_EQ(qortest::FakeScene::Live(), scenes) << "and dropped with it";
         }},
        {"PositionService",
         [] {
             { qor::PositionService handle; }
             qor::PositionService again;
             EXPECT_EQ(again.setDataSource(nullptr), 0) << "the SDK's service lives on";
         }},
        {"RouteTrafficEvent",
         [] {
             qortest::FakeRouteTrafficEvent source;
             // Taken after the source exists, so the source is included and whatever the copy
             // added must be gone again.
             const int live = qortest::FakeRouteTrafficEvent::Live();
             { const qor::RouteTrafficEvent copy(source); }
             EXPECT_EQ(qortest::FakeRouteTrafficEvent::Live(), live) << "its one reference released";
         }},
        {"MapViewRoute",
         [] {
             const qor::Route route(new qortest::FakeRoute(7), qor::AdoptTag{});
             const String label("via A");
             qor::List<qor::Image> icons;
             // The non-const get() moves the list off the default instance. That instance has
             // other holders, so the exact counts below would not hold for it.
             ASSERT_NE(icons.get(), nullptr) << "a list of its own, off the default";
             const qor::IShared* members[] = {route.getConst(), label.getConst(), icons.getConst()};
             {
                 // Copying the three handles into the record raises their counts from 1 to 2; the
                 // fourth member stays on its default and is not counted.
                 const qor::MapViewRoute record{route, label, icons, {}};
                 for (const qor::IShared* member : members)
                     EXPECT_EQ(member->GetRefCount(), 2);
             }
             for (const qor::IShared* member : members)
                 EXPECT_EQ(member->GetRefCount(), 1) << "each member released its reference";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
    // Time and data buffer handles are plain shared handles too.
    qor::Time time;
    qor::DataBuffer buffer;
    EXPECT_NE(time.getConst(), nullptr);
    EXPECT_NE(buffer.getConst(), nullptr);
}

// A copied record shares each member with its source; a moved one takes them and leaves the source
// on the defaults. Assignment releases what the target held.
TEST_F(HandleConveniencesTest, MapViewRouteCopiesAndMovesMemberByMember)
{
    using Record = qor::MapViewRoute;
    // Pushing an icon gives the list an instance of its own, so the three watched members have one
    // holder apiece when a case starts.
    auto make = [](int id, const char* label) {
        Record record{qor::Route(new qortest::FakeRoute(id), qor::AdoptTag{}), String(label), {}, {}};
        record.labelIcons.push_back(qor::Image());
        return record;
    };
    struct Case {
        const char* what;
        bool moves;
        // The target sits in a unique_ptr so that the construction cases can replace the whole
        // record while the assignment cases write into the existing one. Either way the target's
        // earlier members must be released.
        std::function<void(Record& source, std::unique_ptr<Record>& target)> run;
    };
    const Case cases[] = {
        {"copy construction", false, [](Record& s, std::unique_ptr<Record>& t) { t = std::make_unique<Record>(s); }},
        {"copy assignment", false, [](Record& s, std::unique_ptr<Record>& t) { *t = s; }},
        {"move construction", true,
         [](Record& s, std::unique_ptr<Record>& t) { t = std::make_unique<Record>(std::move(s)); }},
        {"move assignment", true, [](Record& s, std::unique_ptr<Record>& t) { *t = std::move(s); }},
    };
    const Record defaults; // the default instances exist before the counts are taken
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Record source = make(7, "via A");
        auto target = std::make_unique<Record>(make(8, "via B"));
        // Remembered as raw pointers before the run, since a moved-from source no longer leads to
        // them.
        const qor::IShared* members[] = {source.route.getConst(), source.label.getConst(),
                                         source.labelIcons.getConst()};
        // Includes the routes 7 and 8; after the run route 8 has to be gone.
        const int routes = qortest::FakeRoute::Live();

        c.run(source, target);

        EXPECT_EQ(qortest::FakeRoute::Live(), routes - 1) << "the target's old route is released";
        const qor::IShared* held[] = {target->route.getConst(), target->label.getConst(),
                                      target->labelIcons.getConst()};
        const qor::ApiObjectBase* left[] = {&source.route, &source.label, &source.labelIcons};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(held[i], members[i]) << "member " << i;
            // After a move the target is the one holder left; after a copy, source and target
            // share the object.
            EXPECT_EQ(members[i]->GetRefCount(), c.moves ? 1 : 2) << "member " << i;
            EXPECT_EQ(left[i]->isDefault(), c.moves) << "member " << i;
        }
        // Both records began with one icon, so a count of 2 would mean the lists had been joined
        // instead of replaced.
        EXPECT_EQ(target->labelIcons->GetCount(), 1);
    }
}

TEST_F(HandleConveniencesTest, MarkerCopiesGoThroughAssign)
{
    qor::Marker source;
    ASSERT_NE(source.get(), nullptr);
    source->SetName(*String("shop"));
    // Built from the object, not from the handle: the copy gets a marker of its own and the name
    // is carried over.
    const qor::Marker copy(*source.get());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(static_cast<qortest::FakeMarker*>(copy.get())->m_Name, "shop");

    // The fake SDK now produces nothing and reports -14. The source was made earlier and can still
    // serve as the argument.
    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    const qor::Marker none(*source.get());
    EXPECT_EQ(none.get(), nullptr) << "a failed produce leaves the handle null";
}

} // namespace

} // namespace HandleConveniences_test
} // namespace
