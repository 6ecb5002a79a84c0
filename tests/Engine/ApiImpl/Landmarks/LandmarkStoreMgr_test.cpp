// The landmark store manager over a temporary pair of application paths (the first one writable)
// with store files written by the storage: the start-up scan, creating, registering, lending and
// removing stores, the enumeration and the listeners.
#include "LandmarkStoreFileSupport.h"

#include "support/CaptureLog.h"

#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Platform/Utils/System.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qortest {
namespace {

namespace fs = std::filesystem;
using Mgr = qorImpl::CLandmarkStoreMgr;

// A null name becomes a text of its own, so a missing store name fails a comparison instead of
// crashing the test.
std::string Text8(const qor::IString* s) { return s ? s->ConvertToString(0, -1) : "<null>"; }
std::string Text8(const qor::IString& s) { return s.ConvertToString(0, -1); }

// Every callback as one line.
class NotedListener : public qor::ILandmarkStoreListener {
public:
    // The lines go to a vector the caller owns, which must outlive the listener. Several listeners
    // may share one vector; the tag then tells who heard what, as in "2:created 7 1".
    explicit NotedListener(std::vector<std::string>* out, std::string tag = "") : m_out(out), m_tag(std::move(tag)) {}
    void Note(const std::string& line) { m_out->push_back(m_tag + line); }
    // The ids are joined by commas, so 3 and 4 give "3,4". A handle without a list gives an empty
    // string, which the callers show as "[]".
    static std::string Ids(const qor::List<int>& ids)
    {
        std::string s;
        qor::List<int> copy = ids;
        if (const qor::IList<int>* list = copy.get())
            for (int i = 0; i < list->GetCount(); ++i)
                s += (i ? "," : "") + std::to_string(*list->GetItem(i));
        return s;
    }
    void onLandmarkCreated(int s, int l) override { Note("created " + std::to_string(s) + " " + std::to_string(l)); }
    void onLandmarkUpdated(int s, int l) override { Note("updated " + std::to_string(s) + " " + std::to_string(l)); }
    // The star marks the callbacks that take a list, so that a test can tell one call with two ids
    // from two calls with one.
    void onLandmarksUpdated(int s, const qor::List<int>& l) override
    {
        Note("updated* " + std::to_string(s) + " [" + Ids(l) + "]");
    }
    void onLandmarkRemoved(int s, int l) override { Note("removed " + std::to_string(s) + " " + std::to_string(l)); }
    void onLandmarksRemoved(int s, const qor::List<int>& l) override
    {
        Note("removed* " + std::to_string(s) + " [" + Ids(l) + "]");
    }
    void onCategoryCreated(int s, int c) override { Note("cat+ " + std::to_string(s) + " " + std::to_string(c)); }
    void onCategoryUpdated(int s, int c) override { Note("cat~ " + std::to_string(s) + " " + std::to_string(c)); }
    void onCategoryRemoved(int s, int c) override { Note("cat- " + std::to_string(s) + " " + std::to_string(c)); }
    void onLandmarkStoreCreated(int s) override { Note("store+ " + std::to_string(s)); }
    void onLandmarkStoreRegistered(int s) override { Note("store@ " + std::to_string(s)); }
    void onLandmarkStoreRemoved(unsigned int s) override { Note("store- " + std::to_string(s)); }
    void onBrowseSessionInvalidated(int s, int b) override
    {
        Note("session " + std::to_string(s) + " " + std::to_string(b));
    }

private:
    std::vector<std::string>* m_out;
    std::string m_tag;
};

// Each test first lays out its store files and only then calls Init on a manager that SetUp has
// built but not initialised. The calls return ids above zero or negative error codes, and a test
// judges them by the result, the files left on disk, the log and the lines in m_Heard.
class LandmarkStoreMgrTest : public StoreFileTest {
protected:
    void SetUp() override
    {
        StoreFileTest::SetUp();
        m_Res = m_Folder + "/res";
        m_Data = m_Folder + "/data";
        fs::create_directories(m_Res + "/Data/Landmarks");
        fs::create_directories(m_Data + "/Data/Landmarks");
        // Both landmark folders exist before the paths are set and the manager is built. The first
        // root is the writable one, where new stores go and where the scan moves files.
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(Wide(m_Res).c_str(), true,
                                                                             Wide(m_Data).c_str(), true));
        m_pMgr = std::make_unique<Mgr>();
        // The stores tell their changes to the SDK's manager.
        m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, m_pMgr.get());
    }
    void TearDown() override
    {
        // The seam is static and would outlive the test, while the function a test puts there
        // refers to that test's locals.
        qorImpl::CMapView::SetWalkSeam(nullptr);
        // The manager goes before the base fixture is torn down, since the registry set up there
        // was lent a pointer to it.
        m_pMgr.reset();
        StoreFileTest::TearDown();
    }
    std::string Lmk(const std::string& root, const std::string& file) const { return root + "/Data/Landmarks/" + file; }
    std::string ResLmk(const std::string& file) const { return Lmk(m_Res, file); }
    // A store file named name, written by the storage, with count landmarks.
    static void MakeStoreFile(const std::string& path, const char16_t* name, int count = 0)
    {
        // Produce gives a store and an error code, and Init with true makes the file. The local
        // handle ends with the function, so the manager later finds a file this helper no longer
        // uses. A failing ASSERT leaves only this helper.
        auto made = qorImpl::CLandmarkStore::Produce(Wide(path).c_str(), name, -1);
        ASSERT_EQ(made.second, 0);
        ASSERT_EQ(made.first->Init(true, nullptr), 0) << path;
        for (int i = 0; i < count; ++i) {
            qorImpl::CLandmark l = Landmark("p", 45.0 + i * 0.01, 25.0);
            ASSERT_EQ(made.first->AddLandmark(l, -1), 0);
        }
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // function returns.
    static void Garbage(const std::string& path) { std::ofstream(path) << "not a store"; }
    static bool Exists(const std::string& path) { return fs::exists(path); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < m_pMgr->Count(); ++i)
            names.push_back(Text8(m_pMgr->GetName(i)));
        return names;
    }
    int Create(const char16_t* name, const qor::IString* folder = nullptr, int zoom = -1)
    {
        return m_pMgr->CreateLandmarkStore(qorImpl::CString(name, -1), zoom, folder);
    }
    int Register(const char16_t* name, const std::string& path)
    {
        return m_pMgr->RegisterLandmarkStore(qorImpl::CString(name, -1), qorImpl::CString(Wide(path).c_str(), -1));
    }
    // The store is borrowed and given back, so asking for a path leaves the use count as it was.
    // Without the release a later RemoveLandmarkStore would answer -10.
    std::string PathOf(int id)
    {
        qor::ILandmarkStore* store = m_pMgr->GetLandmarkStore(id);
        if (!store)
            return "<none>";
        qorImpl::CString path;
        store->GetFilePath(path);
        m_pMgr->ReleaseLandmarkStore(store);
        return Text8(&path);
    }
    void Listen()
    {
        // The manager's handle does not keep this listener alive, so the fixture holds it in
        // m_pListener. Tests that call Listen after Init hear only what comes later.
        m_pListener = std::make_shared<NotedListener>(&m_Heard);
        ASSERT_EQ(m_pMgr->AddListener(qor::Listener<qor::ILandmarkStoreListener>(m_pListener)), 0);
    }

    std::string m_Res, m_Data;
    std::unique_ptr<Mgr> m_pMgr;
    // Filled by the listener that Listen adds. Tests clear it before a step whose events they
    // compare as a whole.
    std::vector<std::string> m_Heard;
    std::shared_ptr<NotedListener> m_pListener;
};

// Two store names whose ids agree in the 27 bits the hash gives.
std::pair<std::u16string, std::u16string> FindCollidingNames()
{
    // Maps the low 27 bits of a hash to the first name that had them. There are 2^27 = 134217728
    // values, so by the birthday rule a pair is to be expected after some 14500 names, and the
    // loop needs no bound.
    std::unordered_map<uint32, std::u16string> seen;
    for (int i = 0;; ++i) {
        const std::string s = "s" + std::to_string(i);
        std::u16string name(s.begin(), s.end());
        const uint32 low = pz::StringW(name.c_str()).HashCode() & 0x07FFFFFFu;
        // emplace does not replace an entry: on a collision it gives back the earlier one, whose
        // name differs from the present one because the counter does.
        auto found = seen.emplace(low, name);
        if (!found.second)
            return {found.first->second, name};
    }
}
const std::pair<std::u16string, std::u16string>& CollidingNames()
{
    // The search runs once, at the first call, and the tests that need a pair share its result.
    static const std::pair<std::u16string, std::u16string> names = FindCollidingNames();
    return names;
}

TEST(LandmarkStoreIds, TypesAndIdsConvertBothWays)
{
    // The type stands above the low 27 bits: 1 << 27 = 0x08000000, 3 << 27 = 0x18000000 and 8 <<
    // 27 = 0x40000000. The ids written out in the other tests follow from this.
    const struct {
        int type;
        int id;
    } cases[] = {{1, 0x08000000}, {2, 0x10000000}, {3, 0x18000000}, {4, 0x20000000},
                 {5, 0x28000000}, {6, 0x30000000}, {8, 0x40000000}};
    // The conversions work on the number alone, so a manager that was never initialised will do.
    Mgr mgr;
    for (const auto& c : cases) {
        EXPECT_EQ(Mgr::GetLandmarkStoreId(qor::ELandmarkStoreType(c.type)), c.id) << c.type;
        EXPECT_EQ(Mgr::GetLandmarkStoreTypeFromId(c.id), c.type) << c.id;
        EXPECT_EQ(mgr.GetLandmarkStoreType(c.id), c.type) << c.id;
    }
    // 0x0FFFFFFF is type 1 with all of the low 27 bits set, the highest id a user store can have.
    // It lies below 0x18000000, which is why the map POI store sorts last.
    EXPECT_EQ(mgr.GetLandmarkStoreType(0x0FFFFFFF), 1) << "the low 27 bits are the store's own";
    EXPECT_EQ(mgr.GetMapPoisLandmarkStoreId(), 0x18000000);
    EXPECT_EQ(mgr.GetAddressLandmarkStoreId(), 0x10000000);
    EXPECT_EQ(mgr.GetCitiesLandmarkStoreId(), 0x20000000);
}

TEST_F(LandmarkStoreMgrTest, InitRegistersTheFilesOfBothPathsByNameAndAddsMapPoiLast)
{
    MakeStoreFile(ResLmk("b.xlm"), u"Bravo");
    MakeStoreFile(Lmk(m_Data, "a.XLM"), u"Alpha", 2);
    // Also under the first path: never replaced, used where it lies.
    MakeStoreFile(Lmk(m_Data, "b.xlm"), u"Other");
    Garbage(ResLmk("broken.xlm"));
    MakeStoreFile(ResLmk("c.txt"), u"NotAStore");
    // The listener is added before Init here, so that a notification from the scan would be
    // noticed.
    Listen();
    ScopedCaptureLog log;

    ASSERT_TRUE(m_pMgr->Init());

    EXPECT_TRUE(m_Heard.empty()) << "the scan notifies nobody";
    ASSERT_EQ(m_pMgr->Count(), 4);
    std::vector<int> ids;
    for (int i = 0; i < m_pMgr->Count(); ++i)
        ids.push_back(m_pMgr->GetId(i));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.back(), 0x18000000);
    EXPECT_EQ(Text8(m_pMgr->GetName(3)), "MapPoi");
    std::vector<std::string> names = Names();
    // User stores are ordered by an id made from a hash, not by the alphabet, so their names are
    // sorted for the comparison. The last entry stays out of the sort, as its place is part of
    // what is tested.
    std::sort(names.begin(), names.end() - 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Bravo", "Other", "MapPoi"}));

    // The second path's file moved into the writable folder; the one that would replace stays.
    EXPECT_TRUE(Exists(ResLmk("a.XLM")));
    EXPECT_FALSE(Exists(Lmk(m_Data, "a.XLM")));
    EXPECT_EQ(PathOf(m_pMgr->ExistName(u"Alpha")->GetLandmarkStoreId()), ResLmk("a.XLM"));
    // A b.xlm already lies in the writable folder, so this one is registered in the second path
    // under its own name.
    EXPECT_EQ(PathOf(m_pMgr->ExistName(u"Other")->GetLandmarkStoreId()), Lmk(m_Data, "b.xlm"));
    EXPECT_EQ(PathOf(m_pMgr->ExistName(u"Bravo")->GetLandmarkStoreId()), ResLmk("b.xlm"));
    int count = 0;
    // The two landmarks show that the moved file is the one that was written, not a new store of
    // the same name.
    m_pMgr->ExistName(u"Alpha")->GetLandmarksCount(count, -2);
    EXPECT_EQ(count, 2);

    // The broken file: logged, left in place, the others registered all the same.
    const auto lines = log.Matching("Error registering landmark store");
    // A single line also means that c.txt was not even tried, although it holds a proper store:
    // the scan goes by the extension, in either case.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(ResLmk("broken.xlm") + " ( err -"), std::string::npos) << lines[0].text;
    EXPECT_TRUE(Exists(ResLmk("broken.xlm")));
}

TEST_F(LandmarkStoreMgrTest, InitRefusesASecondStoreOfTheSameNameOrIdAndLeavesItsFile)
{
    const auto names = CollidingNames();
    // The first file takes both the name and the id. The second has another name with the same id,
    // the third the same name, and both get -5. The test relies on the scan taking the files in
    // the order of their names.
    MakeStoreFile(ResLmk("1.xlm"), names.first.c_str());
    MakeStoreFile(ResLmk("2.xlm"), names.second.c_str());
    MakeStoreFile(ResLmk("3.xlm"), names.first.c_str());
    ScopedCaptureLog log;
    ASSERT_TRUE(m_pMgr->Init());
    // The two are the store of the first file and the map POI store.
    EXPECT_EQ(m_pMgr->Count(), 2);
    EXPECT_EQ(Text8(m_pMgr->GetName(0)), Text8(qorImpl::CString(names.first.c_str(), -1)));
    const auto lines = log.Matching("Error registering landmark store");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("2.xlm ( err -5 )"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find("3.xlm ( err -5 )"), std::string::npos) << lines[1].text;
    EXPECT_TRUE(Exists(ResLmk("2.xlm")));
    EXPECT_TRUE(Exists(ResLmk("3.xlm")));
}

TEST_F(LandmarkStoreMgrTest, EnumerationIsByIdWithUserStoresBeforeMapPoiAndBoundedIndexes)
{
    ASSERT_TRUE(m_pMgr->Init());
    // A map sorts by id, so walking it gives the expected order whatever order the stores were
    // created in.
    std::map<int, std::string> made;
    for (const char16_t* name : {u"Zulu", u"Echo", u"Kilo", u"Alpha"}) {
        const int id = Create(name);
        ASSERT_GT(id, 0);
        made[id] = Text8(qorImpl::CString(name, -1));
    }
    qor::ILandmarkStoreEnumerator& stores = *m_pMgr->Enumerator();
    ASSERT_EQ(stores.Count(), 5);
    int i = 0;
    for (const auto& entry : made) {
        EXPECT_EQ(stores.GetId(i), entry.first);
        EXPECT_EQ(Text8(stores.GetName(i)), entry.second);
        ++i;
    }
    EXPECT_EQ(stores.GetId(4), 0x18000000);
    // With five stores, -1 and 5 are the nearest indexes outside the range.
    for (int outside : {-1, 5}) {
        EXPECT_EQ(stores.GetId(outside), -11) << outside;
        EXPECT_EQ(stores.GetName(outside), nullptr) << outside;
    }
}

TEST_F(LandmarkStoreMgrTest, CreateNamesItsFileAfterTheStore)
{
    ASSERT_TRUE(m_pMgr->Init());
    Listen();
    // Names are compared with their case, so "home" is a second store beside "Home". An extension
    // already in lower case is not added again, while ".XLM" does not count as one and gets
    // another. A separator or a colon gives -15, and "MapPoi" is taken since Init, hence -5.
    const struct {
        const char16_t* name;
        int result; // 1: an id
        const char* file;
    } cases[] = {
        {u"Home", 1, "Home.xlm"},
        {u"Home", -5, nullptr},
        {u"home", 1, "home.xlm"},
        {u"Trip.xlm", 1, "Trip.xlm"},
        {u"Loud.XLM", 1, "Loud.XLM.xlm"},
        {u"a\\b", -15, nullptr},
        {u"a:b", -15, nullptr},
        {u"../../x", -15, nullptr},
        {u"sub/x", -15, nullptr},
        {u"MapPoi", -5, nullptr},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a success must show exactly one event and a refusal none.
        m_Heard.clear();
        const int result = Create(c.name);
        const std::string name = Text8(qorImpl::CString(c.name, -1));
        if (c.result < 0) {
            EXPECT_EQ(result, c.result) << name;
            EXPECT_TRUE(m_Heard.empty()) << name;
            continue;
        }
        ASSERT_GT(result, 0) << name;
        EXPECT_EQ(Mgr::GetLandmarkStoreTypeFromId(result), 1);
        EXPECT_EQ(PathOf(result), ResLmk(c.file)) << name;
        EXPECT_TRUE(Exists(ResLmk(c.file))) << name;
        EXPECT_EQ(m_Heard, (std::vector<std::string>{"store+ " + std::to_string(result)})) << name;
    }
    // From res/Data/Landmarks the name "../../x" would lead two folders up, to res/x.xlm, which is
    // the path looked at here.
    EXPECT_FALSE(Exists(m_Res + "/x.xlm")) << "no name leads out of the landmarks folder";
    EXPECT_FALSE(Exists(m_Res + "/Data/Landmarks/sub"));
}

TEST_F(LandmarkStoreMgrTest, CreateAvoidsTheFilesOfRegisteredStoresAndTakesOverOthers)
{
    ASSERT_TRUE(m_pMgr->Init());
    // The stores in these files have names of their own, so the name Q is still free and only the
    // file names clash.
    MakeStoreFile(ResLmk("Q.xlm"), u"First");
    MakeStoreFile(ResLmk("Q_nocase.xlm"), u"Second");
    ASSERT_GT(Register(u"", ResLmk("Q.xlm")), 0);
    ASSERT_GT(Register(u"", ResLmk("Q_nocase.xlm")), 0);
    // "_nocase" is appended until no registered store uses the file: Q.xlm is taken, Q_nocase.xlm
    // is taken, Q_nocase_nocase.xlm is free.
    const int q = Create(u"Q");
    ASSERT_GT(q, 0);
    EXPECT_EQ(PathOf(q), ResLmk("Q_nocase_nocase.xlm"));

    // A file nobody registered is opened, not made again: its landmarks stay.
    MakeStoreFile(ResLmk("Free.xlm"), u"Free", 3);
    const int free = Create(u"Free");
    ASSERT_GT(free, 0);
    EXPECT_EQ(PathOf(free), ResLmk("Free.xlm"));
    int count = 0;
    m_pMgr->ExistName(u"Free")->GetLandmarksCount(count, -2);
    EXPECT_EQ(count, 3);
}

TEST_F(LandmarkStoreMgrTest, CreateInAFolderMakesTheFolderWithItsParents)
{
    ASSERT_TRUE(m_pMgr->Init());
    // Neither deep nor er exists yet. A given folder is used as it stands, with no Data/Landmarks
    // added below it.
    const std::string folder = m_Folder + "/deep/er";
    const qorImpl::CString text(Wide(folder).c_str(), -1);
    const int id = Create(u"Mine", &text, 10);
    ASSERT_GT(id, 0);
    EXPECT_EQ(PathOf(id), folder + "/Mine.xlm");
    EXPECT_TRUE(Exists(folder + "/Mine.xlm"));
}

TEST_F(LandmarkStoreMgrTest, CreateFailuresAreLoggedAndDeleteOnlyTheFileTheCallMade)
{
    ASSERT_TRUE(m_pMgr->Init());
    Listen();
    ScopedCaptureLog log;
    // An unregistered file that is no store: taken over, fails to open, stays.
    Garbage(ResLmk("Junk.xlm"));
    EXPECT_LT(Create(u"Junk"), 0);
    EXPECT_TRUE(Exists(ResLmk("Junk.xlm")));
    // A store whose id another store has: the file the call made goes again.
    const auto names = CollidingNames();
    // This creation succeeds and is heard, so the list is cleared before the one that must stay
    // silent.
    ASSERT_GT(Create(names.first.c_str()), 0);
    m_Heard.clear();
    EXPECT_EQ(Create(names.second.c_str()), -5);
    // The names are an "s" followed by digits, so narrowing them character by character loses
    // nothing.
    const std::string second(names.second.begin(), names.second.end());
    EXPECT_FALSE(Exists(ResLmk(second + ".xlm")));
    EXPECT_TRUE(m_Heard.empty());

    const auto lines = log.Matching("Error loading landmark store");
    // The two lines come from the junk file and from the id already in use. For the junk only the
    // sign of the code is checked, for the id the code itself.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find(ResLmk("Junk.xlm") + " : err -"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[1].text.find(second + ".xlm : err -5"), std::string::npos) << lines[1].text;
}

TEST_F(LandmarkStoreMgrTest, RegisterOpensTheFileUnderItsOwnOrTheGivenName)
{
    ASSERT_TRUE(m_pMgr->Init());
    Listen();
    // The first and the third file both hold a store named One, so the third can be refused only
    // for the name inside the file.
    MakeStoreFile(m_Folder + "/one.xlm", u"One");
    MakeStoreFile(m_Folder + "/two.xlm", u"Two");
    MakeStoreFile(m_Folder + "/three.xlm", u"One");
    Garbage(m_Folder + "/bad.xlm");

    const int one = Register(u"", m_Folder + "/one.xlm");
    ASSERT_GT(one, 0);
    EXPECT_EQ(Text8(&m_pMgr->ExistName(u"One")->GetLandmarkStoreName()), "One");
    // The refusal leaves two.xlm free to be registered under another name right after.
    EXPECT_EQ(Register(u"One", m_Folder + "/two.xlm"), -5) << "a taken name";
    const int renamed = Register(u"Renamed", m_Folder + "/two.xlm");
    ASSERT_GT(renamed, 0);
    EXPECT_NE(m_pMgr->ExistName(u"Renamed"), nullptr);
    EXPECT_EQ(m_pMgr->ExistName(u"Two"), nullptr);
    // Only the two successes were heard; the refused call between them told nobody.
    EXPECT_EQ(m_Heard, (std::vector<std::string>{"store@ " + std::to_string(one), "store@ " + std::to_string(renamed)}));

    m_Heard.clear();
    EXPECT_EQ(Register(u"", m_Folder + "/three.xlm"), -5) << "its own name is taken";
    EXPECT_LT(Register(u"", m_Folder + "/bad.xlm"), 0);
    EXPECT_TRUE(m_Heard.empty());
    EXPECT_TRUE(Exists(m_Folder + "/three.xlm"));
    EXPECT_TRUE(Exists(m_Folder + "/bad.xlm"));
}

TEST_F(LandmarkStoreMgrTest, AddRefusesATakenNameOrIdAndNotifiesNobody)
{
    Listen();
    const auto names = CollidingNames();
    // Makes a store without the manager and hands it over as the type AddLandmarkStore takes, so
    // its checks are tested apart from those of creating and registering.
    auto store = [&](const std::u16string& name, const std::string& file) {
        auto made = qorImpl::CLandmarkStore::Produce(WFile(file).c_str(), name.c_str(), -1);
        EXPECT_EQ(made.first->Init(true, nullptr), 0);
        return Mgr::TStore(made.first);
    };
    const Mgr::TStore first = store(names.first, "1.xlm");
    EXPECT_EQ(m_pMgr->AddLandmarkStore(first), 0);
    EXPECT_EQ(m_pMgr->AddLandmarkStore(store(names.first, "2.xlm")), -5);
    const Mgr::TStore twin = store(names.second, "3.xlm");
    // Confirms that the ids really are equal. Otherwise the refusal below would not be owed to the
    // id, as the names differ.
    ASSERT_EQ(twin->GetLandmarkStoreId(), first->GetLandmarkStoreId());
    EXPECT_EQ(m_pMgr->AddLandmarkStore(twin), -5);
    // Init was not called, so there is no map POI store to count.
    EXPECT_EQ(m_pMgr->Count(), 1);
    EXPECT_TRUE(m_Heard.empty());
}

TEST_F(LandmarkStoreMgrTest, RemoveDeletesAnUnusedUserStoreAfterTheViewsLetGo)
{
    ASSERT_TRUE(m_pMgr->Init());
    Listen();
    const int id = Create(u"Gone");
    ASSERT_GT(id, 0);
    // Three refusals with codes of their own: -11 for an id nobody has, -7 for the map POI store,
    // which cannot be removed, and -10 further down for a store still lent out.
    EXPECT_EQ(m_pMgr->RemoveLandmarkStore(0x08000001), -11);
    EXPECT_EQ(m_pMgr->RemoveLandmarkStore(0x18000000), -7);

    qor::ILandmarkStore* lent = m_pMgr->GetLandmarkStore(id);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(m_pMgr->RemoveLandmarkStore(id), -10);
    EXPECT_TRUE(Exists(ResLmk("Gone.xlm")));
    m_pMgr->ReleaseLandmarkStore(lent);

    bool registeredDuringWalk = false;
    // The seam stands in for the walk over the map views that a removal makes, and so catches the
    // moment between the checks and the erasing. Erasing first would leave views holding a store
    // the manager no longer knows.
    qorImpl::CMapView::SetWalkSeam([&](const pz::function<bool, qorImpl::CMapView*>&) {
        registeredDuringWalk = m_pMgr->GetLandmarkStoreInfo(id) != nullptr;
        return true;
    });
    m_Heard.clear();
    EXPECT_EQ(m_pMgr->RemoveLandmarkStore(id), 0);
    EXPECT_TRUE(registeredDuringWalk) << "the views let go while the store is still registered";
    EXPECT_EQ(m_pMgr->GetLandmarkStoreInfo(id), nullptr);
    EXPECT_EQ(m_pMgr->GetLandmarkStore(id), nullptr);
    EXPECT_FALSE(Exists(ResLmk("Gone.xlm")));
    EXPECT_EQ(m_Heard, (std::vector<std::string>{"store- " + std::to_string(id)}));
}

// Tells whether the store was still registered when it heard of its removal.
class RegistryProbe : public qor::ILandmarkStoreListener {
public:
    // Holds references to the manager and to the list, so both must outlive the probe.
    RegistryProbe(Mgr& mgr, std::vector<std::string>& out) : m_mgr(mgr), m_out(out) {}
    void onLandmarkStoreRemoved(unsigned int s) override
    {
        m_out.push_back(m_mgr.GetLandmarkStoreInfo(int(s)) ? "registered" : "gone");
    }
    Mgr& m_mgr;
    std::vector<std::string>& m_out;
};

TEST_F(LandmarkStoreMgrTest, UnregisterNotifiesBeforeErasingAndKeepsTheFile)
{
    ASSERT_TRUE(m_pMgr->Init());
    const int id = Create(u"Kept");
    ASSERT_GT(id, 0);
    RegistryProbe probe(*m_pMgr, m_Heard);
    // The probe is a local added by its plain address, so it has to be removed again before the
    // test ends.
    m_pMgr->AddListener(&probe);
    EXPECT_FALSE(m_pMgr->UnregisterLandmarkStore(nullptr));
    qorImpl::CLandmarkStoreBase* store = m_pMgr->ExistName(u"Kept");
    ASSERT_NE(store, nullptr);
    // The pointer is not used after this call, as the registry has given up its handle to the
    // store.
    EXPECT_TRUE(m_pMgr->UnregisterLandmarkStore(store));
    EXPECT_EQ(m_Heard, (std::vector<std::string>{"registered"}));
    EXPECT_EQ(m_pMgr->GetLandmarkStoreInfo(id), nullptr);
    // Unregistering only forgets the store; RemoveLandmarkStore deletes the file too.
    EXPECT_TRUE(Exists(ResLmk("Kept.xlm")));
    m_pMgr->RemoveListener(&probe);
}

TEST_F(LandmarkStoreMgrTest, LendingCountsUsesAndNeverGoesBelowZero)
{
    ASSERT_TRUE(m_pMgr->Init());
    const int id = Create(u"Lent");
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_pMgr->GetLandmarkStore(0x08000001), nullptr);
    qorImpl::CLandmarkStoreBase* a = m_pMgr->GetLandmarkStore(id);
    qorImpl::CLandmarkStoreBase* b = m_pMgr->GetLandmarkStore(id);
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->GetUseCount(), 2u);
    m_pMgr->ReleaseLandmarkStore(a);
    m_pMgr->ReleaseLandmarkStore(b);
    // One release more than was lent. The count is unsigned, so going below zero would wrap to a
    // huge number and the store would look in use from then on.
    m_pMgr->ReleaseLandmarkStore(b);
    m_pMgr->ReleaseLandmarkStore(nullptr);
    EXPECT_EQ(a->GetUseCount(), 0u);
    qorImpl::CLandmarkStoreBase* poi = m_pMgr->GetLandmarkStore(0x18000000);
    ASSERT_NE(poi, nullptr);
    // The map POI store is lent and counted like the others, though it is no user store.
    EXPECT_EQ(Mgr::UserStore(poi), nullptr);
    EXPECT_EQ(poi->GetUseCount(), 1u);
    m_pMgr->ReleaseLandmarkStore(poi);
}

TEST_F(LandmarkStoreMgrTest, ListenersAreKeptOnceEachAndCalledInKeyOrder)
{
    std::vector<std::string> heard;
    std::vector<std::unique_ptr<NotedListener>> listeners;
    for (int i = 0; i < 4; ++i)
        listeners.push_back(std::make_unique<NotedListener>(&heard, std::to_string(i) + ":"));
    // Added in an order of their own; twice each.
    for (int i : {2, 0, 3, 1, 2, 0})
        EXPECT_EQ(m_pMgr->AddListener(listeners[size_t(i)].get()), 0);
    // An empty handle is answered with 0 but adds nothing, as the last check of this test
    // confirms.
    EXPECT_EQ(m_pMgr->AddListener(qor::Listener<qor::ILandmarkStoreListener>()), 0);
    {
        // The handle does not own its listener, which dies with this block. The notification below
        // has to pass over it, so no "dead:" line is expected.
        auto dead = std::make_shared<NotedListener>(&heard, "dead:");
        m_pMgr->AddListener(qor::Listener<qor::ILandmarkStoreListener>(dead));
    }
    // The key is the listener's address. The four are separate heap objects whose order is not
    // known beforehand, so the expected order is worked out by sorting the pointers.
    std::vector<NotedListener*> byAddress;
    for (auto& l : listeners)
        byAddress.push_back(l.get());
    std::sort(byAddress.begin(), byAddress.end());
    m_pMgr->NotifyLandmarkStoreUpdated(7, 0, 1);
    std::vector<std::string> expected;
    for (NotedListener* l : byAddress)
        expected.push_back(std::to_string(std::find_if(listeners.begin(), listeners.end(),
                                                       [&](auto& p) { return p.get() == l; }) -
                                          listeners.begin()) +
                           ":created 7 1");
    EXPECT_EQ(heard, expected);

    m_pMgr->RemoveListener(listeners[0].get());
    // Removing a listener that is no longer there does nothing, and the three others are still
    // called.
    m_pMgr->RemoveListener(listeners[0].get());
    heard.clear();
    m_pMgr->NotifyLandmarkStoreUpdated(7, 0, 2);
    EXPECT_EQ(heard.size(), 3u);
    for (auto& l : listeners)
        m_pMgr->RemoveListener(l.get());
    // This holds only if neither the empty handle nor the dead listener has left an entry behind.
    EXPECT_FALSE(m_pMgr->HasNotificationTarget());
}

TEST_F(LandmarkStoreMgrTest, EachKindSelectsItsCallback)
{
    Listen();
    // Kinds 0 to 9 have one callback each; 6, 7 and 8 concern the store alone and drop the last
    // argument. A null text stands for a number that calls nobody.
    const struct {
        int kind;
        const char* heard;
    } one[] = {{0, "created 5 9"}, {1, "updated 5 9"},  {2, "removed 5 9"}, {3, "cat+ 5 9"},
               {4, "cat~ 5 9"},    {5, "cat- 5 9"},     {6, "store+ 5"},    {7, "store@ 5"},
               {8, "store- 5"},    {9, "session 5 9"},  {10, nullptr},      {-1, nullptr}};
    for (const auto& c : one) {
        m_Heard.clear();
        m_pMgr->NotifyLandmarkStoreUpdated(5, c.kind, 9);
        EXPECT_EQ(m_Heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{}) << c.kind;
    }
    qor::List<int> list;
    list.push_back(3);
    list.push_back(4);
    // Only updates and removals of landmarks have a form for lists. Kinds 3 and 8 do have a
    // callback for a single id, but with a list they call nobody.
    const struct {
        int kind;
        const char* heard;
    } many[] = {{0, nullptr}, {1, "updated* 5 [3,4]"}, {2, "removed* 5 [3,4]"}, {3, nullptr}, {8, nullptr}};
    for (const auto& c : many) {
        m_Heard.clear();
        m_pMgr->NotifyLandmarkStoreUpdated(5, c.kind, list);
        EXPECT_EQ(m_Heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{}) << c.kind;
    }
}

// Every heap request of the scan and of a listener's insertion refused in turn.
TEST_F(LandmarkStoreMgrTest, RefusedAllocationsLeaveTheRegistryAsItWas)
{
    // The file lies in the writable folder already, so no step of the sweep moves it and each one
    // scans the same files.
    MakeStoreFile(ResLmk("kept.xlm"), u"Kept");
    for (RefusalSweep sweep; sweep.Next();) {
        Mgr mgr;
        bool ok;
        {
            // The refusal ends with this inner block, so the test's own allocations are not hit.
            auto refusing = sweep.Refusing();
            ok = mgr.Init();
        }
        SCOPED_TRACE(sweep.Step());
        if (!ok) {
            EXPECT_EQ(mgr.Count(), 0) << "no map POI store without a listing";
        }
        // A refused request may leave a store out while Init still succeeds, so the count is not
        // checked, only that the ids ascend without a duplicate.
        for (int i = 1; i < mgr.Count(); ++i)
            EXPECT_LT(mgr.GetId(i - 1), mgr.GetId(i));
    }
    NotedListener listener(&m_Heard);
    for (RefusalSweep sweep; sweep.Next();) {
        int result;
        {
            auto refusing = sweep.Refusing();
            result = m_pMgr->AddListener(&listener);
        }
        // The only failure allowed is -14, and the next line ties it to the registry: after a
        // refusal there is no entry, not even a half-made one.
        EXPECT_TRUE(result == 0 || result == -14) << result;
        EXPECT_EQ(m_pMgr->HasNotificationTarget(), result == 0);
        // Each step must begin with no listener, or HasNotificationTarget would be true whatever
        // AddListener did.
        m_pMgr->RemoveListener(&listener);
    }
}

// Runs its script from inside its first onLandmarkCreated.
class ScriptedListener : public NotedListener {
public:
    using NotedListener::NotedListener;
    void onLandmarkCreated(int s, int l) override
    {
        NotedListener::onLandmarkCreated(s, l);
        // The script is moved to a local and the member cleared before it runs, since a moved-from
        // function may hold anything. An event from inside the script therefore cannot start it
        // again, and the running closure does not depend on the member.
        if (auto run = std::move(script)) {
            script = nullptr;
            run();
        }
    }
    std::function<void()> script;
};

TEST_F(LandmarkStoreMgrTest, CallbacksMayAddAndRemoveListenersAndTheStore)
{
    ASSERT_TRUE(m_pMgr->Init());
    const int id = Create(u"Shaky");
    ASSERT_GT(id, 0);
    qorImpl::CLandmarkStoreBase* store = m_pMgr->ExistName(u"Shaky");
    ASSERT_NE(store, nullptr);

    std::vector<std::string> heard;
    // In one array: keys ascending a0 < a1 < a2 < a3 < a4.
    std::vector<ScriptedListener> a;
    // Growing the vector may move its elements, so the addresses serve as keys only after this
    // loop is done.
    for (const char* tag : {"a0:", "a1:", "a2:", "a3:", "a4:"})
        a.emplace_back(&heard, tag);
    // Kept alive by the manager's handle alone.
    auto owned = std::make_shared<ScriptedListener>(&heard, "owned:");
    std::weak_ptr<ScriptedListener> watch = owned;
    // Starts as 1, which is not the 0 expected below, so a script that never ran would show.
    int removed = 1;
    // The first listener removes itself while it is being called and adds a4, whose key is still
    // ahead of the walk; a4 must nevertheless not hear the event under way.
    a[0].script = [&] {
        m_pMgr->RemoveListener(&a[0]);
        m_pMgr->AddListener(&a[4]);
    };
    // a2 is removed before its turn and must not be called. Removing the store then starts a
    // second walk inside the first, so a3 hears "store-" before "created".
    a[1].script = [&] {
        m_pMgr->RemoveListener(&a[2]);
        removed = m_pMgr->RemoveLandmarkStore(id);
    };
    // A plain pointer, because a shared one captured in the listener's own script would keep the
    // listener alive for good.
    ScriptedListener* self = owned.get();
    owned->script = [&heard, self, this] {
        m_pMgr->RemoveListener(self);
        // Still whole: its handle was not dropped under the walk.
        heard.push_back("owned still " + std::string(self->script ? "scripted" : "here"));
    };
    for (int i = 0; i < 4; ++i)
        m_pMgr->AddListener(&a[size_t(i)]);
    // The second argument makes the manager's handle an owning one. After the reset below nothing
    // else keeps the listener alive.
    m_pMgr->AddListener(qor::Listener<qor::ILandmarkStoreListener>(owned, true));
    owned.reset();
    ASSERT_FALSE(watch.expired());

    qorImpl::CLandmark l = Landmark("p", 45.0, 25.0);
    // a1 removes this very store while its AddLandmark is still running. The call must finish and
    // return 0, so the object has to outlive its place in the registry.
    ASSERT_EQ(store->AddLandmark(l, -1), 0);
    const std::string created = "created " + std::to_string(id) + " " + std::to_string(l.GetLandmarkId());
    // The removal of the store tells its own event from inside the walk: the next one.
    const std::string gone = "store- " + std::to_string(id);
    // The lines are compared sorted, because the separately allocated listener may have an address
    // below or above the array, and its turn depends on that.
    std::vector<std::string> seen = heard;
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected = {"a0:" + created, "a1:" + created, "a1:" + gone, "a3:" + created,
                                         "a3:" + gone,    "a4:" + gone,    "owned still here", "owned:" + created};
    // With a higher address it is still waiting when a1 removes the store and so hears both
    // events; with a lower one it has already removed itself.
    if (std::find(heard.begin(), heard.end(), "owned:" + gone) != heard.end())
        expected.push_back("owned:" + gone); // it heard the removal before its own turn came
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << "removed ones are not called again; the added one hears only the next event";
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(m_pMgr->GetLandmarkStoreInfo(id), nullptr);
    EXPECT_FALSE(Exists(ResLmk("Shaky.xlm")));
    EXPECT_TRUE(watch.expired()) << "dropped once the walk ended";

    heard.clear();
    // The store is gone, but the notification does not look it up: whoever is still registered
    // hears of it. The three lie in one array, so here the order can be compared as well.
    m_pMgr->NotifyLandmarkStoreUpdated(id, 3, 4);
    const std::string cat = "cat+ " + std::to_string(id) + " 4";
    EXPECT_EQ(heard, (std::vector<std::string>{"a1:" + cat, "a3:" + cat, "a4:" + cat}));
    // The manager holds plain addresses of these locals, so they are removed before the vector
    // goes. For a0 and a2, already removed, the call does nothing.
    for (auto& listener : a)
        m_pMgr->RemoveListener(&listener);
}

} // namespace
} // namespace qortest
