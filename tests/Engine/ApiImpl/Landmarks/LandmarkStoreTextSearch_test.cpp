// A store's word search: the words of the text, the nearest matches kept per listener, and the
// landmarks filled from them.
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStoreSearch.h"
#include "LandmarkStoreSupport.h"
#include "support/CaptureLog.h"
#include "support/NodeReaderTestSupport.h"

#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace qorImpl;

namespace qortest {
namespace {

// A listener that carries its own request and notes which dataset reported the end of a search.
// Resetting m_pInput turns it into a listener without a request.
class Asking : public ISearchListener {
public:
    const TSearchInput* GetSearchInput() const override { return m_pInput.get(); }
    void NotifySearchFinish(ISearchLocationDataset* dataset) override { m_Finished.push_back(dataset); }
    std::unique_ptr<TSearchInput> m_pInput = std::make_unique<TSearchInput>();
    std::vector<ISearchLocationDataset*> m_Finished;
};

class LandmarkTextSearch : public LandmarkStoreTest {
protected:
    int Add(const char* name, double lat, double lon, const char* description = nullptr)
    {
        CLandmark l = Landmark(name, lat, lon);
        if (description)
            l.SetDescription(CString(description, -1));
        // The store writes the new id into l, so the id can be read only after this call.
        EXPECT_EQ(m_pStore->AddLandmark(l, -1), 0);
        return l.GetLandmarkId();
    }
    void SetUp() override
    {
        LandmarkStoreTest::SetUp();
        m_pStore = Store();
        ASSERT_NE(m_pStore, nullptr);
        // The reference is 40.0, 20.0; landmarks added at 40.1, 20.1 therefore have a distance
        // above zero.
        m_Ask.m_pInput->m_refPosition = Landmark("", 40.0, 20.0).GetPosition();
    }
    void TearDown() override
    {
        // Drops the result set kept for this listener while both the store and the request still
        // exist.
        m_pStore->DoCleanup(&m_Ask);
        // The request's text is on the platform's heap: it goes before the platform does.
        m_Ask.m_pInput.reset();
        IAtomicSearchObj::ReleaseStaticData();
        LandmarkStoreTest::TearDown();
    }
    // The ids found for text, in result order.
    std::vector<int> Found(const char* text, uint16 max = 15)
    {
        m_Ask.m_pInput->m_text = pz::StringW(text);
        m_Ask.m_pInput->m_maxMatches = max;
        // Despite its name the call has finished its work on return, so the result set can be read
        // straight after it.
        m_pStore->AsyncSearchText(&m_Ask);
        std::vector<int> ids;
        const auto* set = static_cast<const CLandmarkStore::TSearchResult*>(m_pStore->SearchResultSet(&m_Ask));
        // A missing set and a set without matches both give an empty list here; tests that must
        // tell them apart ask SearchResultSet themselves.
        if (set) {
            for (const auto& m : set->Matches())
                ids.push_back(m.m_nId);
        }
        return ids;
    }

    CLandmarkStore* m_pStore = nullptr;
    Asking m_Ask;
};

// A landmark must contain all the words to match, which is why "alpha beta" is never found. In the
// third text "absent" is the eleventh word and is dropped, so the landmark matches. In the fourth
// it is the tenth and counts, while w10 falls off the end, so nothing matches.
TEST_F(LandmarkTextSearch, TheTextIsCutIntoAtMostTenWordsAtSpacesAmpersandsAndSlashes)
{
    const int all = Add("alpha beta gamma", 40.1, 20.1);
    Add("alpha beta", 40.1, 20.1);
    const int ten = Add("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10", 40.1, 20.1);
    const struct {
        const char* text;
        std::vector<int> ids;
    } cases[] = {
        {"alpha & beta/gamma", {all}},
        {"&& alpha  //beta & gamma &", {all}},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 absent", {ten}},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 absent w10", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Found(c.text), c.ids) << c.text;
    }
    // One notification for each of the four searches, including the one that found nothing.
    EXPECT_EQ(m_Ask.m_Finished.size(), 4u);
    EXPECT_EQ(m_Ask.m_Finished[0], static_cast<ISearchLocationDataset*>(m_pStore));
}

// The text holds separators and no word. The search logs an error, yet the listener still gets its
// one notification and an empty result set rather than none.
TEST_F(LandmarkTextSearch, SeparatorsOnlyFailInTheStorageAndStillTellTheListener)
{
    Add("alpha", 40.1, 20.1);
    ScopedCaptureLog log;
    EXPECT_TRUE(Found(" & / ").empty());
    ASSERT_NE(m_pStore->SearchResultSet(&m_Ask), nullptr);
    EXPECT_EQ(m_pStore->SearchResultSet(&m_Ask)->GetCount(), 0u);
    EXPECT_EQ(m_Ask.m_Finished.size(), 1u);
    const auto lines = log.Matching("Error searching text in lmk");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><CLandmarkStore::AsyncSearchText> Error searching text in lmk Trips"),
              std::string::npos)
        << lines[0].text;
}

TEST_F(LandmarkTextSearch, TheNearestMatchesAreKeptInAscendingDistance)
{
    // About 500, 100, 300, 100 and 900 m north of the reference.
    const double steps[] = {0.0045, 0.0009, 0.0027, 0.0009, 0.0081};
    std::vector<int> ids;
    for (double s : steps)
        ids.push_back(Add("spot", 40.0 + s, 20.0));
    // The expected distances come from the same function and the same converted positions as the
    // request uses, so they can be compared exactly.
    const pz::Vec2<int> ref = m_Ask.m_pInput->m_refPosition;
    auto distance = [&](double s) {
        return CWGS84Utils::GetGlobalDistMWGS84(ref, Landmark("", 40.0 + s, 20.0).GetPosition());
    };
    // The first three landmarks, at 500, 100 and 300 m, already fill the maximum of 3. The second
    // one at 100 m must then push out the one at 500 m, and the last at 900 m must not get in,
    // which leaves 100, 100 and 300.
    const std::vector<int> three = Found("spot", 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(std::vector<int>(three.begin() + 2, three.end()), std::vector<int>{ids[2]});
    // The two landmarks at 100 m tie, so either order is accepted.
    EXPECT_EQ(std::vector<int>(three.begin(), three.begin() + 2) == (std::vector<int>{ids[1], ids[3]}) ||
                  std::vector<int>(three.begin(), three.begin() + 2) == (std::vector<int>{ids[3], ids[1]}),
              true);
    const auto& matches =
        static_cast<const CLandmarkStore::TSearchResult*>(m_pStore->SearchResultSet(&m_Ask))->Matches();
    EXPECT_EQ(matches[0].m_nDistance, distance(0.0009));
    EXPECT_EQ(matches[2].m_nDistance, distance(0.0027));

    // Fewer than the maximum: sorted at the end; none at all with a maximum of 0.
    const std::vector<int> all = Found("spot", 10);
    // All five fit under 10 and come as 100, 100, 300, 500, 900 m, that is ids[2], ids[0] and
    // ids[4] from index 2 on. The tied pair at the front is left unchecked.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2], ids[2]);
    EXPECT_EQ(all[3], ids[0]);
    EXPECT_EQ(all[4], ids[4]);
    EXPECT_TRUE(Found("spot", 0).empty());
}

TEST_F(LandmarkTextSearch, ResultSetsPerListenerAndRequests)
{
    Add("alpha", 40.1, 20.1);
    // No request: nobody is told and nothing is kept.
    Asking none;
    none.m_pInput.reset();
    m_pStore->AsyncSearchText(&none);
    EXPECT_TRUE(none.m_Finished.empty());
    EXPECT_EQ(m_pStore->SearchResultSet(&none), nullptr);

    EXPECT_EQ(Found("alpha").size(), 1u);
    // Only tested for null further down and never read through, because the next search replaces
    // the listener's set.
    const ISearchResultSet* first = m_pStore->SearchResultSet(&m_Ask);
    EXPECT_TRUE(Found("absent").empty());
    EXPECT_EQ(m_pStore->SearchResultSet(&m_Ask)->GetCount(), 0u) << (first ? "replaced" : "");
    // After a cleanup the lookup gives null, unlike after a search without matches, which leaves
    // an empty set.
    m_pStore->DoCleanup(&m_Ask);
    EXPECT_EQ(m_pStore->SearchResultSet(&m_Ask), nullptr);
}

TEST_F(LandmarkTextSearch, FillItemReadsTheLandmarkOrOnlyItsPosition)
{
    const int id = Add("alpha", 40.1, 20.1, "first");
    ASSERT_EQ(Found("alpha").size(), 1u);
    // The reference holds as long as this listener neither searches again nor is cleaned up.
    const ISearchResultSet& set = *m_pStore->SearchResultSet(&m_Ask);
    const pz::Vec2<int> at = Landmark("", 40.1, 20.1).GetPosition();
    // With these two flag values only the position and the distance are filled: the id stays at
    // that of a fresh landmark and no extra info is added, although the landmark is still in the
    // store.
    for (uint32 flags : {0x01u, 0x21u}) {
        CLandmark l;
        uint32 distance = 0;
        set.FillItem(0, l, flags, distance);
        EXPECT_GT(distance, 0u);
        // Positions are integers with 3200000 units to a degree of latitude, so 40.1 is about
        // 128320000. Dividing the converted value back avoids a mismatch from rounding.
        EXPECT_DOUBLE_EQ(l.GetCoordinates().GetLatitude(), at.y / 3200000.0) << flags;
        EXPECT_EQ(l.GetLandmarkId(), CLandmark().GetLandmarkId()) << flags;
        EXPECT_EQ(l.GetExtraInfo().GetCount(), 0) << flags;
    }
    const std::string dist = "xq_search_result_dist = " + std::to_string(
        CWGS84Utils::GetGlobalDistMWGS84(m_Ask.m_pInput->m_refPosition, at));
    struct {
        uint32 flags;
        int extra;
    } cases[] = {{0x00, 0}, {0x03, 1}, {0x20, 0}};
    // These flags read the whole landmark from the store, with its id and store id. Of the three
    // only 0x03 also adds the distance string.
    for (const auto& c : cases) {
        CLandmark l;
        uint32 distance = 0;
        set.FillItem(0, l, c.flags, distance);
        EXPECT_EQ(l.GetLandmarkId(), id) << c.flags;
        EXPECT_EQ(l.GetLandmarkStoreId(), m_pStore->GetLandmarkStoreId()) << c.flags;
        ASSERT_EQ(l.GetExtraInfo().GetCount(), c.extra) << c.flags;
        if (c.extra) {
            EXPECT_EQ(Utf8(*l.GetExtraInfo().GetItem(0)), dist);
        }
    }
    // The landmark gone: the distance string all the same.
    ASSERT_EQ(m_pStore->RemoveLandmark(id), 0);
    // The set holds the match and its distance itself, so index 0 stays valid after the removal.
    CLandmark l;
    uint32 distance = 0;
    set.FillItem(0, l, 0x03, distance);
    ASSERT_EQ(l.GetExtraInfo().GetCount(), 1);
    EXPECT_EQ(Utf8(*l.GetExtraInfo().GetItem(0)), dist);
}

// These searches go through a location engine that reads the store, not through the word search. A
// non-null Engine() on the set shows which way was taken.
TEST_F(LandmarkTextSearch, AroundRequestsRunTheEngineOverTheStore)
{
    const int id = Add("alpha", 40.1, 20.1, "first");
    const struct {
        uint32 type;
        const char* text;
    } cases[] = {
        {TSearchInput::eAround, ""},
        {TSearchInput::eFreeText, ""}, // an empty text is an around search
        {TSearchInput::eInArea, ""},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a count of 1 below means this request alone was answered
        // once.
        m_Ask.m_Finished.clear();
        m_Ask.m_pInput->m_type = c.type;
        m_Ask.m_pInput->m_text = pz::StringW(c.text);
        if (c.type == TSearchInput::eInArea) {
            m_pStore->AsyncSearchInArea(&m_Ask);
        } else if (c.type == TSearchInput::eAround) {
            m_pStore->AsyncSearchAround(&m_Ask);
        } else {
            m_pStore->AsyncSearchText(&m_Ask);
        }
        EXPECT_EQ(m_Ask.m_Finished.size(), 1u) << c.type;
        const auto* set = static_cast<const CLandmarkStore::TSearchResult*>(m_pStore->SearchResultSet(&m_Ask));
        ASSERT_NE(set, nullptr);
        EXPECT_NE(set->Engine(), nullptr);
        // An area request without area finds what the engine makes of it; the others the landmark.
        if (c.type != TSearchInput::eInArea) {
            EXPECT_EQ(set->GetCount(), 1u) << c.type;
        }
    }
    // The loop ended with the area request, whose set replaced the earlier ones, so the around
    // search is run again. The text is still empty from the last case.
    m_Ask.m_pInput->m_type = TSearchInput::eAround;
    m_pStore->AsyncSearchAround(&m_Ask);
    const ISearchResultSet& set = *m_pStore->SearchResultSet(&m_Ask);
    ASSERT_EQ(set.GetCount(), 1u);

    CLandmark l;
    uint32 distance = 0;
    set.FillItem(0, l, 0x03, distance);
    EXPECT_EQ(l.GetLandmarkId(), id);
    EXPECT_EQ(l.GetLandmarkStoreId(), m_pStore->GetLandmarkStoreId());
    ASSERT_GE(l.GetExtraInfo().GetCount(), 1);
    // The string must carry the same number that FillItem hands back through its last parameter.
    EXPECT_EQ(Utf8(*l.GetExtraInfo().GetItem(0)), "xq_search_result_dist = " + std::to_string(distance));

    // The landmark gone: only the distance comes out.
    ASSERT_EQ(m_pStore->RemoveLandmark(id), 0);
    CLandmark gone;
    // A name set beforehand shows that FillItem leaves the landmark untouched when the store no
    // longer has it. Unlike a word search result, an engine result then adds no distance string
    // either.
    gone.SetName(CString("kept", -1));
    uint32 again = 0;
    set.FillItem(0, gone, 0x03, again);
    EXPECT_EQ(again, distance);
    EXPECT_EQ(Utf8(gone.GetName()), "kept");
    EXPECT_EQ(gone.GetExtraInfo().GetCount(), 0);
}

// An engine whose Init and start answer as the test says (running the real ones when they succeed)
// and that records what it was given.
class ScriptedEngine : public CLocationEngine {
public:
    // Works both ways: init and start are the answers the test sets, the other members are what
    // the engines write back. It has to outlive every engine that points to it.
    struct TScript {
        bool init = true;
        bool start = true;
        std::vector<ScriptedEngine*> made;
        DBReader::CDBReader* reader = nullptr;
        int slot = -1;
        const IExternalLocation* source = nullptr;
        bool progress = true;
        bool async = true;
    };
    // The pointers in made are not owned and are not removed when an engine dies; they serve to
    // count engines and compare addresses.
    explicit ScriptedEngine(TScript* script) : m_pScript(script) { script->made.push_back(this); }
    bool Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot) override
    {
        // Recorded before the answer is worked out, so the arguments are known even when the call
        // is scripted to fail.
        m_pScript->reader = reader;
        m_pScript->slot = int(slot);
        // With init false the && stops here and the real Init does not run; with true the real
        // result still decides.
        return m_pScript->init && CLocationEngine::Init(reader, slot);
    }
    bool StartLocationsSearching(const TSearchInput& input, IProgress* progress, bool async) override
    {
        m_pScript->source = input.m_externalSource;
        m_pScript->progress = progress != nullptr;
        m_pScript->async = async;
        return m_pScript->start && CLocationEngine::StartLocationsSearching(input, progress, async);
    }

private:
    TScript* m_pScript;
};

// Each case picks an entry point, a request type and the step that fails. Around and area requests
// share one error text, while a text request of the along-route type has its own. The last case
// lets everything succeed and expects no error line.
TEST_F(LandmarkTextSearch, EngineFailuresAreLoggedPerRequestKindAndStillAnswered)
{
    Add("alpha", 40.1, 20.1, "first");
    // The process's map reader, which the engine is bound to.
    NodeTileReader map;
    ASSERT_TRUE(map.IsValid());
    DBReader::RegisterDBReaderSingleton(map.Reader().shared_from_this());
    ScriptedEngine::TScript script;
    // The lambda refers to the local script, so the callback must be removed before this test
    // returns.
    CLocationEngine::SetCreateCallback([&script] { return new ScriptedEngine(&script); });
    // The entry point is kept apart from the request type because AsyncSearchText also serves
    // along-route requests.
    enum EAsk { eAround, eArea, eText };
    const struct {
        EAsk ask;
        uint32 type;
        bool init, start;
        const char* line; // null: no error line
    } cases[] = {
        {eAround, TSearchInput::eAround, false, true, "Error searching around in lmk Trips"},
        {eArea, TSearchInput::eInArea, true, false, "Error searching around in lmk Trips"},
        {eText, TSearchInput::eAlongRoute, true, false, "Error searching along route in lmk Trips"},
        {eText, TSearchInput::eAlongRoute, false, true, "Error searching along route in lmk Trips"},
        {eAround, TSearchInput::eAround, true, true, nullptr},
    };
    for (const auto& c : cases) {
        // Engines made for this case read the script when they are called, so the answers must be
        // in place before the request.
        script.init = c.init;
        script.start = c.start;
        script.made.clear();
        m_Ask.m_Finished.clear();
        m_Ask.m_pInput->m_type = c.type;
        m_Ask.m_pInput->m_text = pz::StringW("alpha");
        // A new capture for each case keeps error lines of earlier cases out of the comparison.
        ScopedCaptureLog log;
        if (c.ask == eAround) {
            m_pStore->AsyncSearchAround(&m_Ask);
        } else if (c.ask == eArea) {
            m_pStore->AsyncSearchInArea(&m_Ask);
        } else {
            m_pStore->AsyncSearchText(&m_Ask);
        }
        const std::string what = std::to_string(c.type) + " " + std::to_string(c.init) + std::to_string(c.start);
        ASSERT_EQ(script.made.size(), 1u) << what;
        EXPECT_EQ(script.reader, &map.Reader()) << what;
        EXPECT_EQ(script.slot, 3) << what;
        // Source, progress and async are written only when the search is started, which does not
        // happen after a failed Init. In the first case they would still hold their defaults, and
        // in the fourth the values left by the third.
        if (c.init) {
            EXPECT_EQ(script.source, static_cast<const IExternalLocation*>(m_pStore)) << what;
            // No progress object and no async flag: the engine runs inside the call, which is why
            // the results can be checked right after it.
            EXPECT_FALSE(script.progress) << what;
            EXPECT_FALSE(script.async) << what;
        }
        // Told all the same, with the engine's set kept.
        EXPECT_EQ(m_Ask.m_Finished.size(), 1u) << what;
        const auto* set = static_cast<const CLandmarkStore::TSearchResult*>(m_pStore->SearchResultSet(&m_Ask));
        ASSERT_NE(set, nullptr) << what;
        // The set keeps the engine made for this request even when its Init or start failed.
        EXPECT_EQ(set->Engine(), script.made[0]) << what;
        std::vector<std::string> errors;
        for (const LogLine& l : log.Matching("Error searching"))
            errors.push_back(LoggedMessage(l));
        if (c.line) {
            // Comparing the whole list also proves that the failure was logged exactly once.
            EXPECT_EQ(errors, std::vector<std::string>{std::string("<SDK><CLandmarkStore::SearchWithEngine> ") + c.line})
                << what;
            EXPECT_EQ(set->GetCount(), 0u) << what;
        } else {
            EXPECT_TRUE(errors.empty()) << what;
            EXPECT_EQ(set->GetCount(), 1u) << what;
        }
    }
    // The engines go with their sets, before the callback's script.
    m_pStore->DoCleanup(&m_Ask);
    // The callback and the reader are process-wide, so both are taken back before the local script
    // and map go out of scope; the empty pointer replaces the registered reader.
    CLocationEngine::RemoveCreateCallback();
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
}

TEST_F(LandmarkTextSearch, ReadLocationsHandsEveryLandmarkOfTheTile)
{
    const int id = Add("alpha", 40.1, 20.1, "first");
    const uint32 tileId = qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.1, 20.1).GetPosition(), 5);
    // The tile id above was computed for level 5. It names the right tile only as long as the
    // store keeps its landmarks on that level.
    EXPECT_EQ(m_pStore->GetStorageTileLevel(), 5u);
    std::vector<IExternalLocation::TLocation> read;
    EXPECT_TRUE(m_pStore->ReadLocations(tileId, [&](const IExternalLocation::TLocation& l) {
        read.push_back(l);
        return true;
    }));
    ASSERT_EQ(read.size(), 1u);
    // The index handed out is the landmark id, not a position within the tile.
    EXPECT_EQ(read[0].m_nIndex, uint32(id));
    EXPECT_EQ(read[0].m_Pos, Landmark("", 40.1, 20.1).GetPosition());
    EXPECT_EQ(std::string(pz::StringA(read[0].m_Name).GetString()), "alpha");
    EXPECT_EQ(std::string(pz::StringA(read[0].m_Details).GetString()), "first");
    EXPECT_EQ(read[0].m_headings[0], 0xFFFF);
    EXPECT_EQ(read[0].m_headings[1], 0xFFFF);
    EXPECT_EQ(read[0].m_locationLimit, 0xFFFFFFFFu);
}

} // namespace
} // namespace qortest
