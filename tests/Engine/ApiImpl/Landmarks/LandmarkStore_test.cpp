// The user landmark store over its file: ids and tile levels, global categories before the store's own, landmark edits
// with their notifications and map refreshes, reads, browse sessions and fast update mode.
#include "LandmarkStoreSupport.h"
#include "support/VtableSlot.h"

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <QTreeTools/QTreeDef.h>

namespace {
namespace LandmarkStore_test {

using qorImpl::CLandmark;
using qorImpl::CLandmarkCategory;
using qorImpl::CLandmarkStore;
using qortest::Journal;
using qortest::SlotOf;

// Checks a store from three sides: the result codes of its calls, the notifications and map
// refreshes collected in m_Journal, and the rows that Value() reads straight from the file.
// Stores, sample landmarks and categories come from the base fixture. The journal grows over a
// whole test, so a test clears it just before the step it wants to compare exactly.
class LandmarkStore : public qortest::LandmarkStoreTest {
protected:
    // Takes whole map units instead of latitude and longitude, so a test can place a landmark
    // exactly on an edge or one unit beside it.
    static CLandmark At(int x, int y)
    {
        CLandmark l;
        l.SetName(qorImpl::CString("p", -1));
        l.SetPosition(pz::Vec2<int>(x, y));
        return l;
    }
};

TEST_F(LandmarkStore, IdsTypeAndInitResults)
{
    // The first two names are chosen to collide. With a hash that multiplies by 31, "Aa" gives
    // 65*31+97 = 2112 and "BB" gives 66*31+66 = 2112, both 0x840, which is what the low bits of
    // the expected ids show. Ids are therefore not unique across names.
    const struct {
        const char16_t* name;
        int id;
    } names[] = {{u"Aa", 0x08000840}, {u"BB", 0x08000840}, {u"", 0x08000000}};
    int n = 0;
    for (const auto& c : names) {
        // A file of its own for each case (s0.lmk, s1.lmk, s2.lmk), because the first two stores
        // share an id and must not share a database as well.
        CLandmarkStore* store = Store(c.name, -1, true, "s" + std::to_string(n++) + ".lmk");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetLandmarkStoreId(), c.id) << Utf8(store->GetLandmarkStoreName());
        EXPECT_EQ(store->GetLandmarkStoreType(), 1);
    }

    // Produce succeeds although the file does not exist; the file matters first in Init. The pair
    // carries the store in first and the result code in second.
    auto missing = CLandmarkStore::Produce(WFile("none.lmk").c_str(), nullptr, -1);
    ASSERT_EQ(missing.second, 0);
    EXPECT_EQ(missing.first->GetLandmarkStoreId(), -1) << "no id before Init";
    EXPECT_EQ(missing.first->Init(false, u"x"), -15);
    // Asking Init to create a file does not create the folders above it. The answer is -6,
    // distinct from the -15 for opening a file that is not there.
    auto unwritable = CLandmarkStore::Produce(WFile("no/such/folder.lmk").c_str(), u"x", -1);
    EXPECT_EQ(unwritable.first->Init(true, nullptr), -6);

    // A name given to Init renames the store in memory only.
    ASSERT_NE(Store(u"Kept", -1, true, "named.lmk"), nullptr);
    // Opens the file made just above instead of creating one, so the stored name "Kept" and the
    // given name "Other" compete.
    CLandmarkStore* renamed = Store(u"Other", -1, false, "named.lmk");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Utf8(renamed->GetLandmarkStoreName()), "Other");
    // Read from the file itself, past the store, to show that the HEAD row was left alone by the
    // rename.
    EXPECT_EQ(Value("SELECT name FROM HEAD", "named.lmk"), "Kept");
    qorImpl::CString path;
    renamed->GetFilePath(path);
    EXPECT_EQ(Utf8(path), File("named.lmk"));
}

TEST_F(LandmarkStore, SlotOrders)
{
    // Pins the position of virtual methods in the vtable. Code that calls by slot number breaks
    // silently when a virtual method is inserted, removed or moved, and one new method ahead of
    // AddLandmark would shift the later ones by one. Overloaded names need the static_cast, since
    // the address of an overload set is ambiguous. CLandmarkStore and the public interface number
    // the same names differently, AddCategory being 17 in one and 5 in the other, so both are
    // listed.
    const struct {
        size_t slot, expected;
        const char* name;
    } slots[] = {
        {SlotOf(&CLandmarkStore::Init), 16, "Init"},
        {SlotOf(&CLandmarkStore::AddCategory), 17, "AddCategory"},
        {SlotOf(&CLandmarkStore::RemoveCategory), 18, "RemoveCategory"},
        {SlotOf(&CLandmarkStore::GetLandmarkStoreType), 19, "GetLandmarkStoreType"},
        {SlotOf(&CLandmarkStore::GetCategoryById), 20, "GetCategoryById"},
        {SlotOf(&CLandmarkStore::UpdateCategory), 21, "UpdateCategory"},
        {SlotOf(
             static_cast<int (CLandmarkStore::*)(qor::IList<qor::ILandmarkCategory>&)>(&CLandmarkStore::GetCategories)),
            22, "GetCategories"},
        {SlotOf(&CLandmarkStore::AddLandmark), 23, "AddLandmark"},
        {SlotOf(static_cast<int (CLandmarkStore::*)(qor::IList<qor::ILandmarkCategory>&, int)>(
             &CLandmarkStore::GetCategories)),
            24, "GetCategories of a landmark"},
        {SlotOf(&CLandmarkStore::GetLandmark), 25, "GetLandmark"},
        {SlotOf(&CLandmarkStore::RemoveLandmark), 26, "RemoveLandmark"},
        {SlotOf(&CLandmarkStore::RemoveAllLandmarks), 27, "RemoveAllLandmarks"},
        {SlotOf(&CLandmarkStore::GetLandmarksCount), 28, "GetLandmarksCount"},
        {SlotOf(static_cast<int (CLandmarkStore::*)(qor::IList<qor::ILandmark>&, int)>(&CLandmarkStore::GetLandmarks)),
            29, "GetLandmarks"},
        {SlotOf(static_cast<int (CLandmarkStore::*)(qor::IList<qor::ILandmark>&, const qor::IGeographicArea&, int)>(
             &CLandmarkStore::GetLandmarks)),
            30, "GetLandmarks in an area"},
        {SlotOf(&CLandmarkStore::CreateLandmarkBrowseSession), 31, "CreateLandmarkBrowseSession"},
        {SlotOf(&CLandmarkStore::UpdateLandmark), 32, "UpdateLandmark"},
        {SlotOf(static_cast<int (CLandmarkStore::*)(const qor::IDataBuffer&, qor::ELandmarkFileFormat,
                 const qor::IIcon&, int, qor::Listener<qor::IProgressListener>)>(&CLandmarkStore::ImportLandmarks)),
            33, "ImportLandmarks from a buffer"},
        {SlotOf(static_cast<int (CLandmarkStore::*)(const qor::IString&, qor::ELandmarkFileFormat, const qor::IIcon&,
                 int, qor::Listener<qor::IProgressListener>)>(&CLandmarkStore::ImportLandmarks)),
            34, "ImportLandmarks from a file"},
        {SlotOf(&CLandmarkStore::CancelImportLandmarks), 35, "CancelImportLandmarks"},
        {SlotOf(&CLandmarkStore::GetFilePath), 36, "GetFilePath"},
        {SlotOf(&CLandmarkStore::StartFastUpdateMode), 37, "StartFastUpdateMode"},
        {SlotOf(&CLandmarkStore::StopFastUpdateMode), 38, "StopFastUpdateMode"},
        {SlotOf(&CLandmarkStore::IsFastUpdateMode), 39, "IsFastUpdateMode"},
        {SlotOf(&CLandmarkStore::ReadLocations), 40, "ReadLocations"},
        {SlotOf(&CLandmarkStore::GetStorageTileLevel), 41, "GetStorageTileLevel"},
        // The public interface's own order.
        {SlotOf(&qor::ILandmarkStore::GetLandmarkStoreId), 2, "api GetLandmarkStoreId"},
        {SlotOf(&qor::ILandmarkStore::GetLandmarkStoreType), 3, "api GetLandmarkStoreType"},
        {SlotOf(&qor::ILandmarkStore::GetLandmarkStoreName), 4, "api GetLandmarkStoreName"},
        {SlotOf(&qor::ILandmarkStore::AddCategory), 5, "api AddCategory"},
        {SlotOf(&qor::ILandmarkStore::AddLandmark), 10, "api AddLandmark"},
        {SlotOf(&qor::ILandmarkStore::UpdateLandmark), 19, "api UpdateLandmark"},
        {SlotOf(&qor::ILandmarkStore::CancelImportLandmarks), 22, "api CancelImportLandmarks"},
        {SlotOf(&qor::ILandmarkStore::IsFastUpdateMode), 26, "api IsFastUpdateMode"},
        {SlotOf(&qor::ILandmarkStore::Release), 27, "api Release"},
        {SlotOf(&qor::ILandmarkBrowseSession::GetId), 2, "session GetId"},
        {SlotOf(&qor::ILandmarkBrowseSession::Release), 8, "session Release"},
    };
    // EXPECT rather than ASSERT, so that one run names every slot that has moved.
    for (const auto& s : slots)
        EXPECT_EQ(s.slot, s.expected) << s.name;
}

TEST_F(LandmarkStore, TileLevelOfTheZoomAndOfAnOpenedFile)
{
    // -1 asks for no particular zoom and gives level 5, the level at which other tests here
    // compute tiles with TileOf. 98 and 99 both end at 12, so the level stops growing with the
    // zoom.
    const struct {
        int zoom, level;
    } cases[] = {{-1, 5}, {0, 0}, {98, 12}, {99, 12}};
    for (const auto& c : cases) {
        const std::string file = "z" + std::to_string(c.zoom) + ".lmk";
        CLandmarkStore* store = Store(u"z", c.zoom, true, file);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetStorageTileLevel(), unsigned(c.level)) << c.zoom;
        // The level must reach the file as well as the object, because a later opening takes it
        // from there.
        EXPECT_EQ(Value("SELECT qt FROM HEAD", file), std::to_string(c.level)) << c.zoom;
    }
    // z0.lmk was created above with zoom 0. Zoom 99 would give level 12 in a new file, so the 0
    // expected below can come just from the stored value.
    auto opened = CLandmarkStore::Produce(WFile("z0.lmk").c_str(), nullptr, 99);
    ASSERT_EQ(opened.first->Init(false, u"z"), 0);
    EXPECT_EQ(opened.first->GetStorageTileLevel(), 0u) << "the file's level wins";
}

TEST_F(LandmarkStore, GlobalCategoriesComeFirstAndStayUntouched)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    const int storeId = store->GetLandmarkStoreId();
    CLandmarkCategory own = Category("Mine");
    ASSERT_EQ(store->AddCategory(own), 0);
    // Code 3 reports an added category and carries the id that AddCategory wrote back into own.
    EXPECT_EQ(m_Journal, (Journal{"notify 3 " + std::to_string(own.GetId())}));

    // Id 7 belongs to the global mapping, not to this store's file. The store still finds it and
    // hands it out under its own store id.
    CLandmarkCategory global;
    EXPECT_EQ(store->GetCategoryById(global, 7), 0);
    EXPECT_EQ(Utf8(global.GetName()), "Fuel");
    EXPECT_EQ(global.GetLandmarkStoreId(), storeId);

    CLandmarkCategory renamed = Category("Gas");
    // The id is set by hand to aim at the global category, since a category made by the fixture
    // has not been given one by a store yet.
    renamed.m_nId = 7;
    // Cleared before the refused update, so the exact comparison after the second update also
    // proves that the refusal sent nothing.
    m_Journal.clear();
    EXPECT_EQ(store->UpdateCategory(renamed), -7);
    EXPECT_EQ(Utf8(m_Categories.GetCategory(7)->GetName()), "Fuel");
    own.SetName(qorImpl::CString("Mine 2", -1));
    EXPECT_EQ(store->UpdateCategory(own), 0);
    EXPECT_EQ(m_Journal, (Journal{"notify 4 " + std::to_string(own.GetId())}));

    // Globals come first, Food (3) before Fuel (7), and the store's own category follows although
    // it was added before the list was asked for.
    CLandmarkStorage::TCategoryList list;
    ASSERT_EQ(store->GetCategories(list), 0);
    ASSERT_EQ(list.GetCount(), 3);
    const char* expected[] = {"Food", "Fuel", "Mine 2"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Utf8(list.GetItem(i)->GetName()), expected[i]);
        EXPECT_EQ(list.GetItem(i)->GetLandmarkStoreId(), storeId);
    }
    // Stamping must happen on the copies in the list. Had the store written into the mapping's
    // objects, this id would now be storeId.
    EXPECT_EQ(m_Categories.GetCategory(3)->GetLandmarkStoreId(), 0x40000000) << "the mapping's own not stamped";
}

TEST_F(LandmarkStore, CategoriesOfOneLandmark)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    CLandmarkCategory own = Category("Mine");
    ASSERT_EQ(store->AddCategory(own), 0);
    // Having no category is an error (-11), while having one that cannot be resolved is a success
    // with an empty list. Callers have to treat the two differently.
    const struct {
        int category;
        int result;
        const char* names;
    } cases[] = {
        {-1, -11, ""}, // no category
        {3, 0, "Food"}, // a global one
        {5, 0, ""}, // a global id the mapping does not know
        {own.GetId(), 0, "Mine"}, // the store's own
    };
    for (const auto& c : cases) {
        CLandmark l = Landmark("l", 45.0, 7.0);
        ASSERT_EQ(store->AddLandmark(l, c.category), 0) << c.category;
        CLandmarkStorage::TCategoryList list;
        // A leftover item, which the loop below would meet if GetCategories did not empty the list
        // first, including when it answers -11.
        list.AppendItem();
        EXPECT_EQ(store->GetCategories(list, l.GetLandmarkId()), c.result) << c.category;
        std::string names;
        for (int i = 0; i < list.GetCount(); ++i) {
            names += Utf8(list.GetItem(i)->GetName());
            EXPECT_EQ(list.GetItem(i)->GetLandmarkStoreId(), store->GetLandmarkStoreId());
        }
        EXPECT_EQ(names, c.names) << c.category;
    }
    CLandmarkStorage::TCategoryList list;
    // An id that was not added gives the same -11 as a landmark without a category, so the code
    // alone does not tell them apart.
    EXPECT_EQ(store->GetCategories(list, 424242), -11);
}

TEST_F(LandmarkStore, AddLandmarkOnTheMapRectangleEdges)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    // The rectangle is half open: left and top belong to the map, right and bottom do not. The
    // corner at right - 1, bottom - 1 is thus the last accepted point, and one unit before left or
    // top is refused with -15.
    const struct {
        int x, y, result;
    } cases[] = {
        {map.left, 0, 0},
        {0, map.top, 0},
        {map.left, map.top, 0},
        {map.right, 0, -15},
        {0, map.bottom, -15},
        {map.right - 1, map.bottom - 1, 0},
        {map.left - 1, 0, -15},
        {0, map.top - 1, -15},
    };
    int stored = 0;
    for (const auto& c : cases) {
        CLandmark l = At(c.x, c.y);
        // AddLandmark sees coordinates, not map units. If the conversion there and back were off
        // by one unit, a case would test the wrong side of the edge, so the round trip is asserted
        // first.
        ASSERT_EQ(qorTranslations::qor2pz(l.GetCoordinates()), pz::Vec2<int>(c.x, c.y)) << "exact position";
        EXPECT_EQ(store->AddLandmark(l, -1), c.result) << c.x << "," << c.y;
        stored += c.result == 0;
    }
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), std::to_string(stored));
    // One entry for each stored landmark. No map is attached in this test, so refreshes do not add
    // to the count.
    EXPECT_EQ(m_Journal.size(), size_t(stored)) << "failures notify nothing";
}

TEST_F(LandmarkStore, AddLandmarkCopiesAForeignOneNotifiesThenRefreshes)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    // Attaching gives the store something to refresh; without it the journal would hold the
    // notification alone.
    Attach(*store);
    CLandmark l = Landmark("a", 45.0, 7.0);
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    const int first = l.GetLandmarkId();
    const std::string tile = std::to_string(TileOf(l, 5));
    // The order is part of the check: listeners hear of the landmark before its tile is drawn
    // again.
    EXPECT_EQ(m_Journal, (Journal{"notify 0 " + std::to_string(first), "refresh " + tile}));
    // The caller's object is updated in place with the id and the store id. That stamp is what
    // makes the next call see the landmark as one of this store's.
    EXPECT_EQ(l.GetLandmarkStoreId(), store->GetLandmarkStoreId());

    // Of this store: kept id (only its category moves).
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    EXPECT_EQ(l.GetLandmarkId(), first);
    // Of another store: a new copy.
    l.m_nLandmarkStoreId = 0x08000001;
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    EXPECT_NE(l.GetLandmarkId(), first);
    // Three additions, two rows: the second call found its landmark already here, and the third
    // made a copy under a new id.
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "2");

    m_Journal.clear();
    // AddLandmark is silent in this mode, but UpdateLandmark still reports, as the next test
    // shows.
    ASSERT_EQ(store->StartFastUpdateMode(), 0);
    CLandmark quiet = Landmark("q", 46.0, 8.0);
    EXPECT_EQ(store->AddLandmark(quiet, -1), 0);
    EXPECT_EQ(m_Journal, Journal{}) << "fast update: nothing sent or drawn";
}

TEST_F(LandmarkStore, UpdateAndRemoveNotifyAndRefreshOldAndNewTiles)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    CLandmark l = Landmark("a", 45.0, 7.0);
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    // Taken before the landmark moves, because TileOf works from its current coordinates.
    const uint32 oldTile = TileOf(l, 5);
    // AddLandmark would copy a landmark of another store, whereas UpdateLandmark refuses it with
    // -15.
    CLandmark foreign = l;
    foreign.m_nLandmarkStoreId = 0x08000001;
    EXPECT_EQ(store->UpdateLandmark(foreign), -15);

    // The map symbols hold the old tile: the storage names it back.
    Attach(*store);
    // Puts a tile that lists this landmark into the storage. The returned pointer is kept so that
    // the tile has a holder while the update runs.
    pz::shared_ptr<TStorageTile> held = CLandmarkStorageProbe::Seed(store->GetStorage(), oldTile, {l.GetLandmarkId()});
    m_Journal.clear();
    ASSERT_EQ(store->StartFastUpdateMode(), 0);
    // Far from 45, 7, so the old and the new tile differ and both refreshes can be told apart.
    l.SetCoordinates(qorImpl::CCoordinates(-30.0, -60.0, 0.0));
    ASSERT_EQ(store->UpdateLandmark(l), 0);
    const std::string id = std::to_string(l.GetLandmarkId());
    // The new tile is refreshed first and the old one after it. Without the second refresh the
    // symbol would stay drawn at the place the landmark has left.
    EXPECT_EQ(m_Journal,
        (Journal{"notify 1 " + id, "refresh " + std::to_string(TileOf(l, 5)), "refresh " + std::to_string(oldTile)}))
        << "also in fast update mode";
    // false keeps the edits made in this mode; with true the last test of this fixture sees them
    // discarded.
    ASSERT_EQ(store->StopFastUpdateMode(false), 0);

    m_Journal.clear();
    // An unknown id fails quietly. The exact journal compared after the real removal would show
    // anything this call had sent.
    EXPECT_EQ(store->RemoveLandmark(987654), -11);
    CLandmarkStorageProbe::Seed(store->GetStorage(), TileOf(l, 5), {l.GetLandmarkId()});
    ASSERT_EQ(store->RemoveLandmark(l.GetLandmarkId()), 0);
    EXPECT_EQ(m_Journal, (Journal{"notify 2 " + id, "refresh " + std::to_string(TileOf(l, 5))}));

    CLandmark other = Landmark("b", 10.0, 10.0);
    ASSERT_EQ(store->AddLandmark(other, -1), 0);
    m_Journal.clear();
    ASSERT_EQ(store->RemoveAllLandmarks(), 0);
    // Emptying the store sends one list notification without ids and one flush, in place of a
    // notification and a refresh for each landmark.
    EXPECT_EQ(m_Journal, (Journal{"notify list 2 []", "flush"}));
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "0");
}

TEST_F(LandmarkStore, RemoveCategoryCollectsOnlyForListeners)
{
    // The list code follows the fate of the landmarks: 2 when they are removed with the category,
    // 1 when they stay and merely lose it. These match the codes for removing and updating a
    // single landmark. Without listeners the same messages go out, but the ids are not gathered.
    const struct {
        bool listeners, removeLandmarks;
        std::string list;
    } cases[] = {{true, true, "notify list 2 [ids]"}, {true, false, "notify list 1 [ids]"},
        {false, true, "notify list 2 []"}, {false, false, "notify list 1 []"}};
    int n = 0;
    for (const auto& c : cases) {
        CLandmarkStore* store = Store(u"c", -1, true, "c" + std::to_string(n++) + ".lmk");
        ASSERT_NE(store, nullptr);
        Attach(*store);
        CLandmarkCategory category = Category("C");
        ASSERT_EQ(store->AddCategory(category), 0);
        CLandmark a = Landmark("a", 1.0, 1.0), b = Landmark("b", 2.0, 2.0);
        ASSERT_EQ(store->AddLandmark(a, category.GetId()), 0);
        ASSERT_EQ(store->AddLandmark(b, category.GetId()), 0);
        // Set after the landmarks are in, so the flag affects just the removal under test.
        m_Manager.m_listeners = c.listeners;
        m_Journal.clear();
        ASSERT_EQ(store->RemoveCategory(category.GetId(), c.removeLandmarks), 0);
        // The ids are expected in the order of adding with a blank between them, so ids 4 and 5
        // would read "notify list 2 [4 5]".
        std::string ids = std::to_string(a.GetLandmarkId()) + " " + std::to_string(b.GetLandmarkId());
        std::string list = c.list;
        // Replaces the three letters and leaves the brackets. The cases that expect "[]" have no
        // placeholder and pass through unchanged.
        if (list.find("[ids]") != std::string::npos)
            list.replace(list.find("ids"), 3, ids);
        EXPECT_EQ(m_Journal, (Journal{"notify 5 " + std::to_string(category.GetId()), list, "flush"}))
            << c.listeners << c.removeLandmarks;
        m_Journal.clear();
        // The category is already gone, so this second removal has to fail.
        EXPECT_NE(store->RemoveCategory(category.GetId(), false), 0);
        EXPECT_EQ(m_Journal, Journal{}) << "a failure sends nothing";
    }
}

TEST_F(LandmarkStore, ReadsByCategoryAndArea)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    CLandmark in = Landmark("in", 45.0, 7.0), out = Landmark("out", -10.0, -10.0);
    ASSERT_EQ(store->AddLandmark(in, -1), 0);
    ASSERT_EQ(store->AddLandmark(out, -1), 0);
    // A value no count can have, so that the 2 below must have been written by the call.
    int count = -5;
    // -2 does not narrow the search by category: both landmarks were added under -1 and both are
    // counted.
    EXPECT_EQ(store->GetLandmarksCount(count, -2), 0);
    EXPECT_EQ(count, 2);

    CLandmarkStorage::TLandmarkList list;
    list.AppendItem();
    ASSERT_EQ(store->GetLandmarks(list, -2), 0);
    EXPECT_EQ(list.GetCount(), 2) << "emptied first";

    // Given by its north-west and south-east corners, latitude first: 46 down to 44 and 6 to 8.
    // That holds 45, 7 and leaves out -10, -10.
    qorImpl::CRectangleGeographicArea area(
        qorImpl::CCoordinates(46.0, 6.0, 0.0), qorImpl::CCoordinates(44.0, 8.0, 0.0));
    // The list still holds the two landmarks of the search before, so a count of 1 shows that this
    // overload empties it too.
    ASSERT_EQ(store->GetLandmarks(list, area, -2), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Utf8(list.GetItem(0)->GetName()), "in");

    CLandmark read;
    ASSERT_EQ(store->GetLandmark(read, in.GetLandmarkId()), 0);
    EXPECT_EQ(read.GetLandmarkStoreId(), store->GetLandmarkStoreId());

    // A store whose file did not open: the searches fail, the count still answers 0.
    auto closed = CLandmarkStore::Produce(WFile("never.lmk").c_str(), u"n", -1);
    EXPECT_EQ(closed.first->GetLandmarks(list, area, -2), -6);
    count = -5;
    EXPECT_EQ(closed.first->GetLandmarksCount(count, -2), 0);
}

TEST_F(LandmarkStore, BrowseSessionsHoldTheStoreAndReportInvalidation)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    qor::ILandmarkBrowseSession* session = nullptr;
    ASSERT_EQ(store->CreateLandmarkBrowseSession(session, qor::LandmarkBrowseSessionSettings()), 0);
    ASSERT_NE(session, nullptr);
    EXPECT_GT(session->GetId(), 0);
    EXPECT_EQ(session->GetLandmarkStoreId(), store->GetLandmarkStoreId());
    // The open session counts as one use of the store, which keeps the store from looking idle
    // while somebody is still browsing it.
    EXPECT_EQ(store->GetUseCount(), 1u);

    CLandmark l = Landmark("a", 45.0, 7.0);
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    // Searched for rather than compared exactly, because the addition also reports the landmark
    // itself. Code 9 carries the session's id, not the landmark's.
    EXPECT_NE(
        std::find(m_Journal.begin(), m_Journal.end(), "notify 9 " + std::to_string(session->GetId())), m_Journal.end());

    session->Release();
    // Asked of the store, since the session should not be touched once it has been released.
    EXPECT_EQ(store->GetUseCount(), 0u);

    // A store whose file is gone: the storage refuses, out stays.
    auto closed = CLandmarkStore::Produce(WFile("never.lmk").c_str(), u"n", -1);
    // A marker that is compared but not dereferenced. Starting from null would not show whether a
    // failing call had left the pointer alone or reset it.
    qor::ILandmarkBrowseSession* untouched = reinterpret_cast<qor::ILandmarkBrowseSession*>(0x1);
    EXPECT_LT(closed.first->CreateLandmarkBrowseSession(untouched, qor::LandmarkBrowseSessionSettings()), 0);
    EXPECT_EQ(untouched, reinterpret_cast<qor::ILandmarkBrowseSession*>(0x1));
    // The refused session must not leave a use behind, or the store would look busy for good.
    EXPECT_EQ(closed.first->GetUseCount(), 0u);
}

TEST_F(LandmarkStore, FastUpdateModeFlushesTheProviderFirst)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    Attach(*store);
    EXPECT_EQ(store->StopFastUpdateMode(false), -1) << "none running";
    ASSERT_EQ(store->StartFastUpdateMode(), 0);
    EXPECT_TRUE(store->IsFastUpdateMode());
    // The mode does not nest: a second start fails and the first one stays in force, as the single
    // successful stop below shows.
    EXPECT_EQ(store->StartFastUpdateMode(), -1) << "a transaction is open";
    CLandmark l = Landmark("a", 45.0, 7.0);
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    m_Journal.clear();
    // true discards what was done in this mode. The flush belongs to it, because a map still
    // holding the landmark would show something the file no longer has.
    EXPECT_EQ(store->StopFastUpdateMode(true), 0);
    EXPECT_EQ(m_Journal, (Journal{"flush"}));
    EXPECT_FALSE(store->IsFastUpdateMode());
    EXPECT_EQ(Value("SELECT count(*) FROM LMK"), "0") << "discarded";
    EXPECT_EQ(store->GenerateRandomData(u"x", 3, pz::Envelope<int>()), -4);
}

} // namespace LandmarkStore_test
} // namespace
