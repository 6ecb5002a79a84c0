// The traffic sign validator over small written towns: the speed-limit table, new signs replacing
// the pending one, the verdict beside a motorway and its ramp (path, speeds, side, the ramp's far
// end) and the pending sign made void by a roundabout or a junction towards it.
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/TrafficSignValidator.h>

#include "RoadLayoutFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TrafficSignValidator_test {

using namespace esm::mm;
using qortest::road::L;

constexpr float kEast = 1.5707964f;

std::string Speeds(int kmh) { return R"(, "drawSpeeds": [)" + std::to_string(kmh) + ", " + std::to_string(kmh) + "]"; }

// Far from every town road: gives the metres-to-degrees frame of the written map.
const L kReference = {"ref", 14, {{-300, -300}, {-100, -100}}, {}, {}};

// A one-way motorway eastwards along north 0 from -350 m, nodes at -50 and 450 m, and a ramp 5 m
// beside it on `side` (-1 south, 1 north) from 0 to 400 m that leaves it at -50 m. With `entry`
// the ramp joins the motorway again at 450 m, else it ends at 450 m on two local roads. (First
// points of links lie within 390 m west and 720 m east of the map's origin.)
std::vector<L> MotorwayTown(double side, bool entry, int motorwayKmh, int rampKmh)
{
    const std::string mw = Speeds(motorwayKmh), rp = Speeds(rampKmh);
    std::vector<L> links = {
        {"ma", 0, {{-350, 0}, {-50, 0}}, {}, {"mb", "r"}, 1, false, mw},
        {"mb", 0, {{-50, 0}, {450, 0}}, {"ma", "r"}, entry ? std::vector<std::string>{"mc", "r"} : std::vector<std::string>{"mc"}, 1, false, mw},
        {"mc", 0, {{450, 0}, {650, 0}}, entry ? std::vector<std::string>{"mb", "r"} : std::vector<std::string>{"mb"}, {}, 1, false, mw},
        kReference,
    };
    if (entry) {
        links.push_back({"r", 9, {{-50, 0}, {0, 5 * side}, {400, 5 * side}, {450, 0}}, {"ma", "mb"}, {"mb", "mc"}, 1, false, rp});
    } else {
        links.push_back({"r", 9, {{-50, 0}, {0, 5 * side}, {450, 5 * side}}, {"ma", "mb"}, {"s1", "s2"}, 1, false, rp});
        links.push_back({"s1", 3, {{450, 5 * side}, {550, 5 * side}}, {"r", "s2"}, {}});
        links.push_back({"s2", 3, {{450, 5 * side}, {450, 105 * side}}, {"r", "s1"}, {}});
    }
    return links;
}

class SignTownTest : public qortest::road::RoadTest {
protected:
    void Write(std::vector<L> links)
    {
        RoadTest::Write(links);
        const pz::shared_ptr<TLink> ref = Link("ref");
        ASSERT_EQ(ref->m_points.size(), 2u);
        m_northScale = (ref->m_points[1].m_lat - ref->m_points[0].m_lat) / 200.0;
        m_eastScale = (ref->m_points[1].m_lon - ref->m_points[0].m_lon) / 200.0;
        m_origin = TLatLon(ref->m_points[0].m_lat + 300.0 * m_northScale, ref->m_points[0].m_lon + 300.0 * m_eastScale);
        m_validator.SetMapDataHandler(m_handler.get());
    }
    // Radians, as signs are placed.
    TLatLon At(double east, double north) const
    {
        return TLatLon(m_origin.m_lat + north * m_northScale, m_origin.m_lon + east * m_eastScale).toRad();
    }
    // A path over the named links in that order.
    Candidate Path(std::initializer_list<const char*> names)
    {
        Candidate c;
        for (const char* n : names) {
            TPathElement e;
            e.m_pathPos.m_linkId = Id(n);
            c.m_rawPoints.push_back(e);
        }
        return c;
    }
    void TearDown() override
    {
        m_validator.SetMapDataHandler(nullptr);
        RoadTest::TearDown();
    }

    TrafficSignValidator m_validator;
    TLatLon m_origin;
    double m_northScale = 0, m_eastScale = 0;
};

struct TVerdict {
    bool result, applies, confirmed, onRamp;
};

void ExpectVerdict(const TVerdict& got, const TVerdict& want, const std::string& name)
{
    EXPECT_EQ(got.result, want.result) << name;
    EXPECT_EQ(got.applies, want.applies) << name;
    EXPECT_EQ(got.confirmed, want.confirmed) << name;
    EXPECT_EQ(got.onRamp, want.onRamp) << name;
}

// ---- The speed-limit table ----

TEST(TrafficSignTable, SpeedLimitsAndTheirEnd)
{
    const float table[] = {5.56f,  6.94f,  8.33f,  9.72f,  11.11f, 12.5f,  13.89f, 15.27f, 16.67f,
                           18.06f, 19.44f, 20.83f, 22.22f, 23.61f, 25.0f,  26.39f, 27.78f, 29.17f,
                           30.56f, 31.94f, 33.33f, 34.72f, 36.11f, 37.5f,  38.89f};
    TrafficSignValidator v;
    for (int i = 0; i < 25; ++i) {
        const auto sign = static_cast<ETSRid>(20 + 5 * i);
        float limit = -1;
        EXPECT_TRUE(v.IsSpeedLimit(sign, false, limit)) << sign;
        EXPECT_EQ(limit, table[i]) << sign;
        EXPECT_TRUE(v.IsSpeedLimit(sign, true, limit)) << sign;
        EXPECT_EQ(limit, table[i] * 2.237f) << sign;
        EXPECT_FALSE(v.IsEndOfSpeedLimit(sign)) << sign;
    }
    float limit = -1;
    ASSERT_TRUE(v.IsSpeedLimit(static_cast<ETSRid>(55), false, limit));
    EXPECT_EQ(limit, 15.27f);
    ASSERT_TRUE(v.IsSpeedLimit(static_cast<ETSRid>(135), false, limit));
    EXPECT_EQ(limit, 37.5f);
    ASSERT_TRUE(v.IsSpeedLimit(static_cast<ETSRid>(100), true, limit));
    EXPECT_FLOAT_EQ(limit, 27.78f * 2.237f);
    for (int other : {0, 15, 21, 22, 139, 145, 150, 300, 303, -20, 1000}) {
        limit = -1;
        EXPECT_FALSE(v.IsSpeedLimit(static_cast<ETSRid>(other), false, limit)) << other;
        EXPECT_EQ(limit, 0.0f) << other;
        EXPECT_FALSE(v.IsSpeedLimit(static_cast<ETSRid>(other), true, limit)) << other;
        EXPECT_EQ(limit, 0.0f) << other;
    }
    for (int other : {300, 303}) {
        EXPECT_TRUE(v.IsEndOfSpeedLimit(static_cast<ETSRid>(other))) << other;
    }
    for (int other : {0, 299, 301, 302, 304, 60}) {
        EXPECT_FALSE(v.IsEndOfSpeedLimit(static_cast<ETSRid>(other))) << other;
    }
}

// ---- New signs and the pending one ----

TEST_F(SignTownTest, ASpeedLimitReplacesThePendingSignWhateverItsVerdict)
{
    Write(MotorwayTown(-1, false, 40, 40));
    int firstCalls = 0, secondCalls = 0, thirdCalls = 0;
    int pendingSeenByFirst = -1;
    TVerdict got{};
    const auto check = [&](int sign, const TLatLon& pos, pz::function<void> cb) {
        got.applies = got.confirmed = got.onRamp = false;
        got.result = m_validator.CheckIfValid(static_cast<ETSRid>(sign), pos, true, false, kEast, nullptr, got.applies,
                                              got.confirmed, got.onRamp, cb);
    };

    // Far from every road: not verified, pending all the same.
    check(60, At(250, 1000), [&] {
        ++firstCalls;
        pendingSeenByFirst = m_validator.m_pendingSign;
    });
    ExpectVerdict(got, {false, true, true, false}, "no road within 250 m");
    EXPECT_EQ(m_validator.m_pendingSign, 60);
    EXPECT_EQ(m_validator.m_signPos, At(250, 1000));

    check(80, At(250, -8), [&] { ++secondCalls; });
    EXPECT_EQ(firstCalls, 1);
    EXPECT_NE(pendingSeenByFirst, 80) << "the old sign goes before the new one is taken";
    EXPECT_TRUE(got.result);
    EXPECT_EQ(m_validator.m_pendingSign, 80);
    EXPECT_EQ(m_validator.m_signPos, At(250, -8));

    // A sign that is not judged: accepted, the pending one untouched.
    check(500, At(250, 1000), [&] { ++thirdCalls; });
    ExpectVerdict(got, {true, true, true, false}, "other sign");
    EXPECT_EQ(m_validator.m_pendingSign, 80);

    check(303, At(250, 1000), [&] { ++thirdCalls; });
    ExpectVerdict(got, {true, true, true, false}, "end of limit");
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(m_validator.m_pendingSign, ETSRid_None);

    // Nothing pending any more: neither the end sign nor Invalidate calls anybody.
    check(300, At(250, 1000), [&] { ++thirdCalls; });
    m_validator.Invalidate();
    EXPECT_EQ(firstCalls + secondCalls + thirdCalls, 2);
}

TEST_F(SignTownTest, DestructionDoesNotCallThePendingSignsCallback)
{
    Write(MotorwayTown(-1, false, 40, 40));
    int calls = 0;
    {
        TrafficSignValidator v;
        v.SetMapDataHandler(m_handler.get());
        bool applies = false, confirmed = false, onRamp = false;
        v.CheckIfValid(static_cast<ETSRid>(70), At(250, -40), true, false, kEast, nullptr, applies, confirmed, onRamp,
                       [&] { ++calls; });
        EXPECT_EQ(v.m_pendingSign, 70);
    }
    EXPECT_EQ(calls, 0);
    // A pending sign without a callback is dropped quietly.
    bool applies = false, confirmed = false, onRamp = false;
    m_validator.CheckIfValid(static_cast<ETSRid>(70), At(250, -40), true, false, kEast, nullptr, applies, confirmed,
                             onRamp, pz::function<void>());
    m_validator.Invalidate();
    EXPECT_EQ(m_validator.m_pendingSign, ETSRid_None);
}

// ---- The verdict beside a motorway and a ramp ----

struct TTownCase {
    const char* name;
    double side;
    bool entry;
    int motorwayKmh, rampKmh;
    double east, north;
    bool rightSide;
    // "" no path, else the link the path meets first.
    const char* first;
    float limit;
    TVerdict want;
};

TEST_F(SignTownTest, VerdictWhereAMotorwayAndARampMeet)
{
    const float l120 = 33.33f, l60 = 16.67f, l40 = 11.11f, l50 = 13.89f;
    const TTownCase cases[] = {
        {"no road within 250 m", -1, false, 40, 40, 250, 1000, true, "", l60, {false, true, true, false}},
        {"motorway 40 m, ramp 35 m", -1, false, 40, 40, 250, -40, true, "", l60, {true, true, true, false}},
        {"ramp on the other side is none", -1, false, 40, 40, 250, -8, false, "", l120, {true, true, true, false}},
        {"right side, no path", -1, false, 40, 40, 250, -8, true, "", l120, {true, true, true, true}},
        {"right side, motorway first", -1, false, 40, 40, 250, -8, true, "mb", l120, {true, true, false, true}},
        {"ramp first, limit far above both", -1, false, 40, 40, 250, -8, true, "r", l120, {true, false, true, true}},
        {"ramp first, limit of the ramp", -1, false, 40, 40, 250, -8, true, "r", l40, {true, true, true, true}},
        {"ramp first, motorway without a limit", -1, false, 1, 40, 250, -8, true, "r", l120, {true, true, true, true}},
        {"ramp first, ramp without a limit", -1, false, 40, 1, 250, -8, true, "r", l120, {true, true, true, true}},
        {"ramp first, limit above 100", -1, false, 40, 40, 250, -8, true, "r", 120.0f, {true, false, false, false}},
        {"no path, limit 100", -1, false, 40, 40, 250, -8, true, "", 100.0f, {true, false, false, false}},
        {"entry ramp, no path", -1, true, 40, 40, 250, -8, true, "", l120, {true, true, false, false}},
        {"entry ramp, ramp first", -1, true, 40, 40, 250, -8, true, "r", l120, {true, false, false, false}},
        {"entry ramp, motorway first", -1, true, 40, 40, 250, -8, true, "mb", l120, {true, true, true, false}},
        {"ramp five times nearer", 1, false, 40, 40, 250, 6, false, "", l120, {true, true, true, true}},
        {"ramp nearer, not five times", 1, false, 40, 40, 250, 10, false, "", l120, {true, false, false, false}},
        {"ramp nearer, limit of the motorway", 1, false, 40, 40, 250, 10, false, "", l50, {true, true, false, false}},
        {"ramp on the left for the left flag", 1, false, 40, 40, 250, 10, true, "", l120, {true, true, true, false}},
        {"ramp five times nearer onto the motorway", 1, true, 40, 40, 250, 6, false, "", l120, {true, true, false, false}},
    };
    for (const TTownCase& c : cases) {
        Write(MotorwayTown(c.side, c.entry, c.motorwayKmh, c.rampKmh));
        if (HasFatalFailure())
            return;
        const Candidate path = *c.first ? Path({c.first, *c.first == 'r' ? "mb" : "r"}) : Candidate();
        TVerdict got{false, false, false, true};
        got.result = m_validator.VerifySpeedLimit(At(c.east, c.north), kEast, *c.first ? &path : nullptr, c.rightSide,
                                                  c.limit, got.applies, got.confirmed, got.onRamp);
        ExpectVerdict(got, c.want, c.name);
    }
}

TEST_F(SignTownTest, NewSignJudgedInTheUnitAskedAlongThePath)
{
    // Ramp and motorway at 40 km/h: 60 km/h lies within 6 m/s of them, 60 mph does not.
    Write(MotorwayTown(-1, false, 40, 40));
    const Candidate path = Path({"r", "mb"});
    struct TCase {
        bool inMph;
        TVerdict want;
    };
    const TCase cases[] = {{false, {true, true, true, true}}, {true, {true, false, true, true}}};
    for (const TCase& c : cases) {
        TVerdict got{false, false, false, false};
        got.result = m_validator.CheckIfValid(static_cast<ETSRid>(60), At(250, -8), true, c.inMph, kEast, &path,
                                              got.applies, got.confirmed, got.onRamp, pz::function<void>());
        ExpectVerdict(got, c.want, c.inMph ? "mph" : "km/h");
    }
}

// ---- The pending sign after the matched link changed ----

// A road a eastwards from 0 to 200 m: at its start d goes on west and a footpath p south, at its
// end b goes on east and c north; b leads into the roundabout o, o2 and onto x, a link of a tile
// missing from the map.
std::vector<L> JunctionTown()
{
    return {
        {"a", 3, {{0, 0}, {200, 0}}, {"d", "p"}, {"b", "c"}},
        {"b", 3, {{200, 0}, {400, 0}}, {"a", "c"}, {"o", "x"}},
        {"c", 3, {{200, 0}, {200, 200}}, {"a", "b"}, {}},
        {"d", 3, {{-200, 0}, {0, 0}}, {}, {"a", "p"}},
        {"p", 14, {{0, 0}, {0, -100}}, {"a", "d"}, {}},
        {"o", 3, {{400, 0}, {450, 50}}, {"b"}, {"o2"}, 1, true},
        {"o2", 3, {{450, 50}, {400, 100}}, {"o"}, {}, 1, true},
        kReference,
    };
}

TEST_F(SignTownTest, PendingSignVoidAtARoundaboutOrAJunctionTowardsIt)
{
    Write(JunctionTown());
    struct TCase {
        const char* name;
        double signEast;
        const char* previous;
        const char* current;
        bool result, kept;
    };
    const TCase cases[] = {
        {"junction of three roads at the end towards the sign", 190, "d", "a", false, false},
        {"one drivable road besides a footpath at that end", 10, "d", "a", true, true},
        {"a previous link that cannot be read", 190, "", "a", false, true},
        {"a current link that cannot be read", 190, "a", "", false, true},
        {"entering a roundabout", 190, "b", "o", false, false},
        {"inside the roundabout, nothing at the end towards the sign", 190, "o", "o2", true, true},
        {"one road ahead besides one that cannot be read", 390, "a", "b", true, true},
    };
    for (const TCase& c : cases) {
        int calls = 0;
        bool applies = false, confirmed = false, onRamp = false;
        m_validator.CheckIfValid(static_cast<ETSRid>(50), At(c.signEast, 3), true, false, kEast, nullptr, applies,
                                 confirmed, onRamp, [&] { ++calls; });
        const unsigned long previous = *c.previous ? Id(c.previous) : 123456789ul;
        const unsigned long current = *c.current ? Id(c.current) : ~0ul;
        EXPECT_EQ(m_validator.CheckIfStillValid(previous, current), c.result) << c.name;
        EXPECT_EQ(m_validator.m_pendingSign == 50, c.kept) << c.name;
        EXPECT_EQ(calls, c.kept ? 0 : 1) << c.name;
        m_validator.Invalidate();
        EXPECT_EQ(calls, 1) << c.name;
    }
    // Nothing pending: nothing to judge, whatever the links.
    EXPECT_TRUE(m_validator.CheckIfStillValid(Id("b"), Id("o")));
    EXPECT_TRUE(m_validator.CheckIfStillValid(~0ul, ~0ul));
}

} // namespace TrafficSignValidator_test
} // namespace
