// The route as its terrain profile: figures and argument checks, elevation samples resampled from
// hand-computed profiles (fine interpolation, coarse averaging, the extremes and ends pinned), the
// elevation at a distance over a map's sample step, climb and steep sections through a scripted
// profile, and surface and road-type sections by the links' attributes.
#include "support/DescribedRouteSys.h"
#include "support/PlatformFixture.h"
#include "support/SdkObjectTest.h"
#include "support/TileStorageTestSupport.h"

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Routing/TerrainProfile.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteSysTerrain_test {

using qortest::At;
using qortest::DescribedRouteSys;
using qortest::LinkText;
using qortest::RouteText;

// A profile whose climb and steep sections are the test's, recording what it was asked.
class ScriptedProfile : public CTerrainProfile {
public:
    explicit ScriptedProfile(unsigned spacing) : CTerrainProfile(spacing, 0.0f) {}
    // Both overrides return a reference to the test's own deque, so whatever a test has pushed by
    // the time of the call is what the route sees. They are const, which is why the recorded
    // arguments are mutable.
    const pz::deque<TClimbSection>& GetClimbSections(const IRoutingParameters&, int mode) const override
    {
        askedMode = mode;
        return climbs;
    }
    const pz::deque<TSteepSection>& GetSteepSections(const pz::vector<float>& thresholds,
                                                     unsigned int window) const override
    {
        askedThresholds.assign(thresholds.begin(), thresholds.end());
        askedWindow = window;
        return steeps;
    }
    pz::deque<TClimbSection> climbs;
    pz::deque<TSteepSection> steeps;
    // No test requests mode -1, so this value means the profile was not asked yet.
    mutable int askedMode = -1;
    mutable std::vector<float> askedThresholds;
    mutable unsigned askedWindow = 0;
};

// Each test builds a route with Make, gives it a profile with Profile and then asks the route
// itself. The route measures distances from its start, while the profile counts from its first
// sample, which may lie offset metres earlier.
class RouteTerrain : public qortest::SdkObjectTest {
protected:
    void TearDown() override
    {
        CRouteSys::ReleaseStaticData();
        SdkObjectTest::TearDown();
    }
    // A route of links of these lengths (metres).
    pz::shared_ptr<DescribedRouteSys> Make(const std::vector<int>& metres)
    {
        // Link i runs from point i to point i + 1, so neighbouring links share a point and form
        // one line. The duration is a tenth of the length in whole numbers: 95 m gives 9, and a
        // link of 0 m gives 0.
        std::vector<LinkText> links;
        for (size_t i = 0; i < metres.size(); ++i)
            links.push_back({{At(double(i)), At(double(i) + 1)},
                             "d=" + std::to_string(metres[i]) + ",0,0 t=" + std::to_string(metres[i] / 10) + ",0,0",
                             0});
        pz::shared_ptr<DescribedRouteSys> route = pz::make_shared<DescribedRouteSys>();
        EXPECT_TRUE(route->Describe(RouteText(links)));
        return route;
    }
    // The route's profile: samples every spacing metres, the first offset metres before the start.
    template <class P>
    P& Profile(DescribedRouteSys& route, const std::vector<float>& elevations, unsigned spacing = 10,
               uint32 offset = 0)
    {
        // The route's description takes over this raw pointer, and the delete below drops the
        // profile it held before. A test may therefore install a second profile on the same route,
        // but a reference returned by an earlier call is dead from then on.
        P* profile = new P(spacing);
        for (float e : elevations)
            profile->m_elevations.push_back(e);
        profile->m_residualStart = offset;
        // The covered length counts from the first sample, not from the route's start: a route of
        // 92 m with offset 4 covers 96 m. Sample i then lies at i x spacing - offset metres along
        // the route.
        profile->m_coveredLength = int32(route.Total() + offset);
        // Has to follow the filling of the samples, because the lowest and highest elevation are
        // worked out from them.
        profile->RebuildMinMax();
        delete route.Editable().m_terrainProfile;
        route.Editable().m_terrainProfile = profile;
        return *profile;
    }
    // Samples and step of a request; the result first.
    struct Samples {
        int result;
        std::vector<float> values;
        float step;
    };
    static Samples Ask(const CRouteSys& route, int count, int from, int to)
    {
        qorImpl::CListImpl<float, float> list;
        // The step starts at -1, which no accepted request yields, so a refused request can be
        // shown to have left it alone. The list is new for each call and holds just what that call
        // appended.
        Samples out{0, {}, -1.0f};
        out.result = route.GetElevationSamples(count, from, to, list, out.step);
        out.values = list.ToStd();
        return out;
    }
};

// CTerrainProfile takes a minimum variation too; the fixture's form takes the spacing alone.
class PlainProfile : public CTerrainProfile {
public:
    explicit PlainProfile(unsigned spacing) : CTerrainProfile(spacing, 0.0f) {}
};

std::vector<float> Linear(int count, float slope) // e_i = slope x i
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(slope * float(i));
    return out;
}

// --- the profile and its figures ---

TEST_F(RouteTerrain, HandedOutOnlyWithAProfileThatHasSamples)
{
    DescribedRouteSys none;
    EXPECT_EQ(none.GetTerrainProfile(), nullptr);
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    EXPECT_EQ(route->GetTerrainProfile(), nullptr);
    // The three failing calls below share this value; finding it still -7 at the end shows that
    // none of them wrote to its output.
    float value = -7.0f;
    EXPECT_EQ(route->GetTotalUp(0, 10, value), -1);
    qorImpl::CListImpl<float, float> list;
    EXPECT_EQ(route->GetElevationSamples(2, list, value), -1);
    // A profile whose bytes could not be read: no samples, no profile.
    Profile<PlainProfile>(*route, {});
    EXPECT_EQ(route->GetTerrainProfile(), nullptr);
    EXPECT_EQ(route->GetTotalDown(0, 10, value), -1);
    EXPECT_EQ(route->GetElevationSamples(2, 0, 100, list, value), -1);
    EXPECT_EQ(value, -7.0f);
    EXPECT_EQ(list.GetCount(), 0);

    // The lowest sample, 0, has index 6 and the highest, 45, index 9. At 10 m spacing without an
    // offset that puts them at 60 m and 90 m.
    Profile<PlainProfile>(*route, {5, 30, 10, 40, 20, 25, 0, 15, 35, 45, 5});
    // The route is its own terrain profile interface: it hands out itself, and does so only while
    // the profile inside it has samples.
    EXPECT_EQ(route->GetTerrainProfile(), route.get());
    EXPECT_EQ(route->GetMinElevation(), 0.0f);
    EXPECT_EQ(route->GetMaxElevation(), 45.0f);
    EXPECT_EQ(route->GetMinElevationDistance(), 60);
    EXPECT_EQ(route->GetMaxElevationDistance(), 90);
    const CTerrainProfile& profile = *route->Description().GetTerrainProfile();
    // Compared with the profile's own totals instead of fixed numbers: what is checked here is
    // that the route passes them on, not how they are summed.
    EXPECT_EQ(route->GetTotalUp(), profile.GetTotalUp());
    EXPECT_EQ(route->GetTotalDown(), profile.GetTotalDown());
}

TEST_F(RouteTerrain, ExtremeAtTheLastSampleLiesAtTheRoutesEnd)
{
    // 95 m of route over samples reaching 100 m.
    const pz::shared_ptr<DescribedRouteSys> route = Make({95});
    // The samples fall from 0 to -100, so the minimum is sample 10 at 100 m, past the end of the
    // route. The distance reported is held to the route's length of 95 m.
    Profile<PlainProfile>(*route, Linear(11, -10.0f));
    EXPECT_EQ(route->GetMinElevationDistance(), 95);
    EXPECT_EQ(route->GetMaxElevationDistance(), 0);
}

TEST_F(RouteTerrain, AscentAndDescentBetweenTwoDistances)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({60, 40});
    Profile<PlainProfile>(*route, {0, 10, 30, 20, 5, 25, 40, 30, 30, 50, 45});
    const CTerrainProfile& profile = *route->Description().GetTerrainProfile();
    // In order: a reversed range, a start before the route and an end one metre past it, all
    // refused with -15. The full range 0..100 is accepted, so both ends are inclusive, and 20..70
    // crosses the join of the two links at 60 m.
    const struct {
        int from, to, result;
    } cases[] = {{10, 5, -15}, {-1, 5, -15}, {0, 101, -15}, {0, 100, 0}, {20, 70, 0}};
    for (const auto& c : cases) {
        float up = -1.0f, down = -1.0f;
        EXPECT_EQ(route->GetTotalUp(c.from, c.to, up), c.result) << c.from << ".." << c.to;
        EXPECT_EQ(route->GetTotalDown(c.from, c.to, down), c.result) << c.from << ".." << c.to;
        if (c.result == 0) {
            EXPECT_EQ(up, profile.GetTotalUpDown(c.from, c.to).first);
            EXPECT_EQ(down, profile.GetTotalUpDown(c.from, c.to).second);
            // Keeps the comparison above from passing on two zeros. Between 20 m and 70 m, for
            // example, the samples rise from 5 to 40.
            EXPECT_GT(up, 0.0f);
        } else {
            EXPECT_EQ(up, -1.0f);
        }
    }
}

// --- elevation samples ---

TEST_F(RouteTerrain, SamplesInterpolatedFineAndAveragedCoarse)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    Profile<PlainProfile>(*route, Linear(11, 10.0f)); // e_i = 10 i every 10 m
    // The step is (to - from) / (count - 1), for example 40 / 2 = 20. Up to the sample spacing of
    // 10 m a value is interpolated at its point; above it, the value averages the stretch since
    // the previous point. That is why 20..60 ends in 52.5 and not 60, while a request reaching the
    // route's end gets the last sample, 100. The 15..35 case has a step of exactly 10 and is not
    // averaged, or its second value would be 20 instead of 25.
    const struct {
        int count, from, to;
        float step;
        std::vector<float> values;
        const char* what;
    } cases[] = {
        {2, 0, 100, 100.0f, {0, 100}, "the two ends"},
        {11, 0, 100, 10.0f, Linear(11, 10.0f), "at the samples"},
        {21, 0, 100, 5.0f, Linear(21, 5.0f), "between the samples"},
        // (0 + 10 + 20 + 30 + 40 + 50 + 50) / 7: the samples passed and both interpolated ends.
        {3, 0, 100, 50.0f, {0, 200.0f / 7.0f, 100}, "coarse over the whole route"},
        // (20 + 30 + 40 + 40) / 4 and (40 + 50 + 60 + 60) / 4; neither end at the route's ends.
        {3, 20, 60, 20.0f, {20, 32.5f, 52.5f}, "coarse inside the route"},
        {3, 15, 35, 10.0f, {15, 25, 35}, "fine inside the route"},
    };
    for (const auto& c : cases) {
        const Samples s = Ask(*route, c.count, c.from, c.to);
        ASSERT_EQ(s.result, 0) << c.what;
        EXPECT_FLOAT_EQ(s.step, c.step) << c.what;
        ASSERT_EQ(s.values.size(), c.values.size()) << c.what;
        // Averages such as 200 / 7 have no exact float form, hence a tolerance instead of
        // equality.
        for (size_t i = 0; i < s.values.size(); ++i)
            EXPECT_NEAR(s.values[i], c.values[i], 1e-4) << c.what << " value " << i;
    }
}

TEST_F(RouteTerrain, SamplesKeepTheExtremesAveragingWouldSmoothAndAppendToTheList)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    // A peak at 30 m and a pit at 70 m: the averages at 25 m and 75 m (62.5 and 16.25) would
    // smooth both away.
    Profile<PlainProfile>(*route, {50, 50, 50, 150, 50, 50, 50, -40, 50, 50, 50});
    qorImpl::CListImpl<float, float> list;
    // An item already in the list has to survive, since a request appends. Value k of the request
    // is therefore item k + 1 of the list.
    list.AppendItem(7.0f);
    float step = 0.0f;
    // The form without a range covers the whole route: five values over 100 m leave four gaps of
    // 25 m, at 0, 25, 50, 75 and 100 m.
    ASSERT_EQ(route->GetElevationSamples(5, list, step), 0);
    EXPECT_FLOAT_EQ(step, 25.0f);
    // 30 m is nearest index 1, 70 m index 3; at 50 m (100 + 150 + 50 + 50 + 50) / 5.
    const std::vector<float> expected = {7.0f, 50.0f, 150.0f, 80.0f, -40.0f, 50.0f};
    ASSERT_EQ(list.ToStd().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(list.ToStd()[i], expected[i], 1e-4) << i;
}

TEST_F(RouteTerrain, SamplesPinTheRoutesEndsPastTheStartOffset)
{
    // The first sample 4 m before the start, the last 4 m past the end.
    const pz::shared_ptr<DescribedRouteSys> route = Make({92});
    Profile<PlainProfile>(*route, Linear(11, 10.0f), 10, 4);
    const Samples whole = Ask(*route, 2, 0, 92);
    ASSERT_EQ(whole.result, 0);
    // Interpolation at profile positions 4 m and 96 m would give 4 and 96. The route's two ends
    // take the first and last sample instead, unchanged, so exact equality holds.
    EXPECT_EQ(whole.values, (std::vector<float>{0.0f, 100.0f}));
    // Inside: the profile positions 14 m and 54 m, interpolated.
    const Samples part = Ask(*route, 5, 10, 50);
    ASSERT_EQ(part.result, 0);
    ASSERT_EQ(part.values.size(), 5u);
    EXPECT_NEAR(part.values[0], 14.0f, 1e-4);
    EXPECT_NEAR(part.values[4], 54.0f, 1e-4);
}

TEST_F(RouteTerrain, SampleRequestsOutsideTheRouteOrOfTooFewSamplesAreRefused)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    Profile<PlainProfile>(*route, Linear(11, 10.0f));
    // The first three cases break the range: reversed, before the start, past the end. The others
    // ask for fewer than two values; with one value there is no gap between points, and count - 1
    // would make the step a division by zero.
    const struct {
        int count, from, to;
    } cases[] = {{5, 50, 40}, {5, -1, 40}, {5, 0, 101}, {1, 0, 100}, {0, 0, 100}, {-3, 0, 100}};
    for (const auto& c : cases) {
        const Samples s = Ask(*route, c.count, c.from, c.to);
        EXPECT_EQ(s.result, -15) << c.count << " over " << c.from << ".." << c.to;
        EXPECT_TRUE(s.values.empty());
        EXPECT_EQ(s.step, -1.0f);
    }
}

TEST_F(RouteTerrain, ElevationAtADistanceOverTheMapsSampleStep)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({95});
    float elevation = -999.0f;
    // The route has neither map tools nor a profile yet. A distance on the route gives -1, but one
    // outside it already gives -12, so the range is checked first.
    EXPECT_EQ(route->GetElevation(10, elevation), -1);
    EXPECT_EQ(route->GetElevation(-1, elevation), -12);
    EXPECT_EQ(route->GetElevation(96, elevation), -12);
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    // The elevation lookup takes its sample step from the map's base values, so this has to equal
    // the 10 m spacing of the profile installed below.
    tiles.Reader().MapBaseValues()->ELEVATION_STEP = 10;
    route->m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &tiles.Reader());
    Profile<PlainProfile>(*route, Linear(11, 10.0f), 10, 3);
    ASSERT_EQ(route->GetElevation(10, elevation), 0);
    // With the offset of 3 m, distance 10 is profile position 13, between sample 1 (10) and sample
    // 2 (20): 10 + 0.3 x 10 = 13.
    EXPECT_NEAR(elevation, 13.0f, 1e-4);
    EXPECT_EQ(route->GetElevation(96, elevation), -12);
    // The tools were made on the reader inside tiles, which is declared after route and so
    // destroyed before it. Dropping them here keeps the route from outliving a reader it still
    // refers to.
    route->m_dbTools.reset();
}

// --- climbs and steep sections ---

TEST_F(RouteTerrain, ClimbsCopiedWithTheirGradeAndTheRequestsMode)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({5000});
    ScriptedProfile& profile = Profile<ScriptedProfile>(*route, Linear(501, 1.0f));
    route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(3));
    // An address that is not null and is never dereferenced: a null afterwards proves that the
    // failing call cleared the pointer.
    qor::IList<qor::ClimbSection>* sections = reinterpret_cast<qor::IList<qor::ClimbSection>*>(1);
    EXPECT_EQ(route->GetClimbSections(sections), -14);
    EXPECT_EQ(sections, nullptr);
    // The profile was asked with the transport mode from the preferences even though it had no
    // climbs to give; the -14 above comes from the empty result.
    EXPECT_EQ(profile.askedMode, 3);

    // Category 0 is the hardest grade and 1 to 4 map to their own. Category 7 stands for a number
    // past the known ones and lands in Category4.
    const struct {
        int start, end, category;
        float grade;
        qor::EClimbGrade expected;
    } cases[] = {
        {0, 500, 0, 9.5f, qor::EClimbGrade::CategoryHC},    {600, 900, 1, 7.0f, qor::EClimbGrade::Category1},
        {1000, 1100, 2, 6.0f, qor::EClimbGrade::Category2}, {1200, 1300, 3, 5.0f, qor::EClimbGrade::Category3},
        {1400, 1500, 4, 4.0f, qor::EClimbGrade::Category4}, {1600, 1700, 7, 3.0f, qor::EClimbGrade::Category4},
    };
    for (const auto& c : cases) {
        ITerrainProfile::TClimbSection climb;
        climb.m_range = pz::Interval<int>(c.start, c.end);
        climb.m_category = c.category;
        climb.m_grade = c.grade;
        // profile refers to the object the route holds, so the next request sees these climbs
        // without installing the profile again.
        profile.climbs.push_back(climb);
    }
    ASSERT_EQ(route->GetClimbSections(sections), 0);
    ASSERT_EQ(sections->GetCount(), int(std::size(cases)));
    for (int i = 0; i < sections->GetCount(); ++i) {
        const qor::ClimbSection& s = *sections->GetItem(i);
        EXPECT_EQ(s.startDistance, cases[i].start);
        EXPECT_EQ(s.endDistance, cases[i].end);
        EXPECT_EQ(s.slope, cases[i].grade);
        EXPECT_EQ(s.grade, cases[i].expected) << i;
    }
    // The list returned belongs to the caller, who has to release it.
    sections->Release();
}

TEST_F(RouteTerrain, SteepSectionsAverageByTheRoutesLengthAndKeepTheCategoriesOrder)
{
    // The averaging window grows with the length of the route. 1000 m and 1001 m sit on either
    // side of a limit: the first still gets 90, the second 150.
    const struct {
        int length;
        unsigned window;
    } cases[] = {{500, 90}, {1000, 90}, {1001, 150}, {20000, 300}, {200000, 1800}};
    for (const auto& c : cases) {
        const pz::shared_ptr<DescribedRouteSys> route = Make({c.length});
        ScriptedProfile& profile = Profile<ScriptedProfile>(*route, Linear(c.length / 10 + 1, 0.5f));
        qorImpl::CListImpl<float, float> categories;
        // Deliberately unsorted: the thresholds have to reach the profile in the caller's order,
        // because a section's category refers to that order.
        for (float f : {6.0f, 2.0f, 10.0f})
            categories.AppendItem(f);
        qor::IList<qor::SteepSection>* sections = nullptr;
        EXPECT_EQ(route->GetSteepSections(categories, sections), -14) << c.length;
        EXPECT_EQ(sections, nullptr);
        // Window and thresholds are recorded although the request failed with -14, as the route
        // asks the profile before it finds that there are no sections.
        EXPECT_EQ(profile.askedWindow, c.window) << c.length;
        EXPECT_EQ(profile.askedThresholds, (std::vector<float>{6.0f, 2.0f, 10.0f}));

        profile.steeps.push_back(ITerrainProfile::TSteepSection{0, 1});
        profile.steeps.push_back(ITerrainProfile::TSteepSection{120, 3});
        ASSERT_EQ(route->GetSteepSections(categories, sections), 0);
        ASSERT_EQ(sections->GetCount(), 2);
        EXPECT_EQ(sections->GetItem(1)->startDistance, 120);
        EXPECT_EQ(sections->GetItem(1)->category, 3);
        sections->Release();
    }
}

// --- surface and road-type sections ---

class RouteSections : public RouteTerrain {
protected:
    // The road class that maps to each draw type.
    std::map<int, int> ClassOfDrawType()
    {
        // A link's draw type cannot be set directly, it follows from its road class. This turns
        // the mapping round by trying the classes 0 to 29.
        CRDRouteLinkAttributes a;
        std::map<int, int> out;
        for (int c = 0; c < 30; ++c) {
            a.m_eClass = IRDRouteLinkAttributes::EClass(c);
            // emplace keeps the first entry, so where several classes share a draw type the lowest
            // class is used.
            out.emplace(a.GetMapDrawTypeFromClass(), c);
        }
        return out;
    }
};

TEST_F(RouteSections, SurfaceOfEachLinkByItsTypeOrItsDrawType)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    // The loop edits this one link in place and asks again, which works because the sections are
    // built from the link's attributes at each request.
    CRDRouteLink& link = *route->Links().front();
    const std::map<int, int> classOf = ClassOfDrawType();
    using S = qor::ESurfaceType;
    // Each case is a surface type and a draw type with the expected surface. The draw types are
    // picked to disagree: 7 alone would give Unknown and 0 alone Asphalt, so these results can
    // only come from the surface type.
    std::vector<std::pair<std::pair<uint32, int>, S>> cases = {
        {{0, 7}, S::Asphalt}, {{1, 7}, S::Paved}, {{2, 7}, S::Paved}, {{3, 7}, S::Unpaved}, {{254, 0}, S::Unpaved}};
    // Indexed by draw type. It counts only when the surface type is 255, which means that the link
    // has none of its own.
    const S byDrawType[] = {S::Asphalt, S::Asphalt, S::Asphalt, S::Asphalt, S::Asphalt, S::Paved,   S::Paved,
                            S::Unknown, S::Asphalt, S::Asphalt, S::Asphalt, S::Asphalt, S::Asphalt, S::Paved,
                            S::Paved,   S::Unpaved, S::Unknown, S::Unknown, S::Paved,   S::Paved,   S::Paved,
                            S::Unpaved, S::Unknown, S::Unpaved, S::Unpaved, S::Unknown, S::Unknown, S::Unknown};
    for (int d = 0; d < int(std::size(byDrawType)); ++d)
        cases.push_back({{255, d}, byDrawType[d]});
    cases.push_back({{255, 100}, S::Unknown});
    for (const auto& c : cases) {
        // Names the draw type that no class reaches, where classOf.at below would just throw.
        ASSERT_TRUE(classOf.count(c.first.second)) << c.first.second;
        link.m_attributes.m_nSurfaceType = c.first.first;
        link.m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(classOf.at(c.first.second));
        qor::IList<qor::SurfaceSection>* sections = nullptr;
        ASSERT_EQ(route->GetSurfaceSections(sections), 0);
        ASSERT_EQ(sections->GetCount(), 1);
        EXPECT_EQ(sections->GetItem(0)->startDistance, 0);
        EXPECT_EQ(sections->GetItem(0)->type, c.second)
            << "surface " << c.first.first << " draw type " << c.first.second;
        sections->Release();
    }
}

TEST_F(RouteSections, RoadTypeOfEachLinkByItsDrawType)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100});
    CRDRouteLink& link = *route->Links().front();
    const std::map<int, int> classOf = ClassOfDrawType();
    // Indexed by draw type 0 to 20; higher ones are expected to give 6. Only draw types that some
    // road class maps to are tried.
    const int expected[] = {0, 1, 1, 2, 2, 2, 2, 2, 0, 1, 1, 2, 2, 2, 5, 6, 6, 6, 2, 5, 4};
    for (const auto& entry : classOf) {
        link.m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(entry.second);
        qor::IList<qor::RoadTypeSection>* sections = nullptr;
        ASSERT_EQ(route->GetRoadTypeSections(sections), 0);
        ASSERT_EQ(sections->GetCount(), 1);
        const int type = int(sections->GetItem(0)->type);
        EXPECT_EQ(type, entry.first <= 20 ? expected[entry.first] : 6) << "draw type " << entry.first;
        EXPECT_NE(type, int(qor::ERoadType::Street));
        sections->Release();
    }
}

TEST_F(RouteSections, EqualNeighboursJoinAndAZeroLengthLinkOpensAtTheNextOnesStart)
{
    // The links start at 0, 100, 150, 150 and 220 m; the third has no length and shares its start
    // with the fourth.
    const pz::shared_ptr<DescribedRouteSys> route = Make({100, 50, 0, 70, 30});
    const std::map<int, int> classOf = ClassOfDrawType();
    std::vector<CRDRouteLink*> links = route->Links();
    // By surface these are Asphalt, Asphalt, Unpaved, Paved, Paved. The last two differ in number,
    // 1 and 2, but join because sections are compared by the resulting type.
    const uint32 surfaces[] = {0, 0, 10, 1, 2};
    const int drawTypes[] = {0, 0, 14, 20, 20};
    for (size_t i = 0; i < links.size(); ++i) {
        links[i]->m_attributes.m_nSurfaceType = surfaces[i];
        links[i]->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(classOf.at(drawTypes[i]));
    }
    qor::IList<qor::SurfaceSection>* surface = nullptr;
    ASSERT_EQ(route->GetSurfaceSections(surface), 0);
    // The link without length keeps a section of its own, so two sections start at 150 m and their
    // order follows the links.
    const std::vector<std::pair<int, qor::ESurfaceType>> expectedSurface = {
        {0, qor::ESurfaceType::Asphalt}, {150, qor::ESurfaceType::Unpaved}, {150, qor::ESurfaceType::Paved}};
    ASSERT_EQ(surface->GetCount(), int(expectedSurface.size()));
    for (int i = 0; i < surface->GetCount(); ++i) {
        EXPECT_EQ(surface->GetItem(i)->startDistance, expectedSurface[size_t(i)].first) << i;
        EXPECT_EQ(surface->GetItem(i)->type, expectedSurface[size_t(i)].second) << i;
    }
    surface->Release();

    qor::IList<qor::RoadTypeSection>* roads = nullptr;
    ASSERT_EQ(route->GetRoadTypeSections(roads), 0);
    ASSERT_EQ(roads->GetCount(), 3);
    EXPECT_EQ(roads->GetItem(1)->startDistance, 150);
    EXPECT_EQ(roads->GetItem(1)->type, qor::ERoadType::Path);
    EXPECT_EQ(roads->GetItem(2)->startDistance, 150);
    EXPECT_EQ(roads->GetItem(2)->type, qor::ERoadType::Cycleway);
    roads->Release();

    // Every link without surface and of draw type 7: one unknown section.
    for (CRDRouteLink* link : links) {
        link->m_attributes.m_nSurfaceType = 255;
        link->m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(classOf.at(7));
    }
    ASSERT_EQ(route->GetSurfaceSections(surface), 0);
    // An unknown surface still gives a section; the list is not left empty, and all five links
    // join into one from 0 m.
    ASSERT_EQ(surface->GetCount(), 1);
    EXPECT_EQ(surface->GetItem(0)->startDistance, 0);
    EXPECT_EQ(surface->GetItem(0)->type, qor::ESurfaceType::Unknown);
    surface->Release();
}

TEST_F(RouteSections, ListsThatCannotBeMadeGiveMinus14AndNull)
{
    const pz::shared_ptr<DescribedRouteSys> route = Make({100, 100});
    ScriptedProfile& profile = Profile<ScriptedProfile>(*route, Linear(21, 1.0f));
    // With one climb and one steep section to hand out, the -14 below cannot come from an empty
    // result and has to come from the list that could not be made.
    profile.climbs.push_back(ITerrainProfile::TClimbSection());
    profile.steeps.push_back(ITerrainProfile::TSteepSection());
    qorImpl::CListImpl<float, float> categories;
    // Filled before the faults begin, since appending may need memory itself.
    categories.AppendItem(3.0f);
    qor::IList<qor::SurfaceSection>* surfaces = reinterpret_cast<qor::IList<qor::SurfaceSection>*>(1);
    qor::IList<qor::RoadTypeSection>* roads = reinterpret_cast<qor::IList<qor::RoadTypeSection>*>(1);
    qor::IList<qor::ClimbSection>* climbs = reinterpret_cast<qor::IList<qor::ClimbSection>*>(1);
    qor::IList<qor::SteepSection>* steeps = reinterpret_cast<qor::IList<qor::SteepSection>*>(1);
    {
        // The faults last for this block only, so the heap works again for the checks after it and
        // for the teardown.
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(route->GetSurfaceSections(surfaces), -14);
        EXPECT_EQ(route->GetRoadTypeSections(roads), -14);
        EXPECT_EQ(route->GetClimbSections(climbs), -14);
        EXPECT_EQ(route->GetSteepSections(categories, steeps), -14);
    }
    EXPECT_EQ(surfaces, nullptr);
    EXPECT_EQ(roads, nullptr);
    EXPECT_EQ(climbs, nullptr);
    EXPECT_EQ(steeps, nullptr);
}

} // namespace RouteSysTerrain_test
} // namespace
