// The projection values: their initial values, emptiness, equality and copying, the request body
// written for each kind of source and the readers with which each kind of target takes a reply.
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/Utils/VariantType.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace Projections_test {

using namespace qorImpl;

// The largest finite double, which marks a grid coordinate that was not set. The body writer
// leaves a key out when its coordinate holds this value, and the UTM reader stores nothing from a
// reply that carries it.
constexpr double kNo = 1.7976931348623157e308;

std::string Text(const qor::IString& s) { return CString(s).ConvertToString(0, -1); }
CString Str(const char* utf8) { return CString(pz::StringW(pz::StringA(utf8))); }

// For replies that are valid JSON. A parse error is only an expectation, so the test goes on with
// whatever value the parser gave back and names the text that failed. Malformed text is covered
// through AssignProjection in the last test instead.
pz::Variant Json(const std::string& text)
{
    pz::BinMem in(const_cast<char*>(text.data()), text.size(), false);
    pz::StringA error;
    pz::Variant v = pz::JsonToVariant::Parse(in, error);
    EXPECT_TRUE(error.IsEmpty()) << text << ": " << error.GetPtr();
    return v;
}

// The target is an int so that rows can also ask for numbers that name no kind. The string is
// built from the buffer's size, not up to a terminator, so comparisons cover the closing line
// break and would show a stray byte at the end.
std::string Body(const qor::IProjection& source, int target)
{
    pz::BinMem out(-1);
    CreateJSONForPost(source, static_cast<qor::EProjectionType>(target), out);
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<size_t>(out.GetSize()));
}

class ProjectionValues : public qortest::PlatformTest {};

// The markers differ by field. Double grid coordinates use kNo, the MGRS integers and the WGS84
// degrees use 2147483647, the UTM zone uses 65535 and the GK zone uses 0. Emptiness, the request
// body and the readers build on these values, so a changed initial value shows up in several tests
// below.
TEST_F(ProjectionValues, NewValuesHoldTheEmptyMarkersAndAnswerTheirKind)
{
    const TBNGProjection bng;
    EXPECT_EQ(bng.GetEasting(), kNo);
    EXPECT_EQ(bng.GetNorthing(), kNo);
    EXPECT_EQ(Text(bng.GetGridReference()), "");
    const TLAMProjection lam;
    EXPECT_EQ(lam.GetX(), kNo);
    EXPECT_EQ(lam.GetY(), kNo);
    const TUTMProjection utm;
    EXPECT_EQ(utm.GetX(), kNo);
    EXPECT_EQ(utm.GetY(), kNo);
    EXPECT_EQ(utm.GetZone(), 65535);
    EXPECT_EQ(utm.GetHemisphere(), qor::EH_South);
    const TMGRSProjection mgrs;
    EXPECT_EQ(mgrs.GetEasting(), 2147483647);
    EXPECT_EQ(mgrs.GetNorthing(), 2147483647);
    EXPECT_EQ(Text(mgrs.GetZone()) + Text(mgrs.GetSq100kIdentifier()), "");
    const TGKProjection gk;
    EXPECT_EQ(gk.GetEasting(), kNo);
    EXPECT_EQ(gk.GetNorthing(), kNo);
    EXPECT_EQ(gk.GetZone(), 0);
    const TWGS84Projection wgs;
    EXPECT_EQ(wgs.GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(wgs.GetCoordinates().GetLongitude(), 2147483647.0);
    EXPECT_EQ(wgs.GetCoordinates().GetAltitude(), 0.0);
    const TWhatThreeWordsProjection w3w;
    EXPECT_EQ(Text(w3w.GetWords()) + Text(w3w.GetToken()), "");

    // The order matters: the index of each value must equal the number its Type() answers, from 0
    // for BNG to 6 for the three words. A value starts with one reference, also on the stack.
    const qor::IProjection* all[] = {&bng, &lam, &utm, &mgrs, &gk, &wgs, &w3w};
    for (int kind = 0; kind < 7; ++kind) {
        EXPECT_EQ(static_cast<int>(all[kind]->Type()), kind);
        EXPECT_EQ(all[kind]->GetRefCount(), 1);
        EXPECT_EQ(all[kind]->getPointerManagement(), 0);
    }
}

// One row per class and case: whether the value made by the row is empty.
TEST_F(ProjectionValues, EmptinessAsEachKindDefinesIt)
{
    struct Row {
        const char* name;
        // Each row makes its value inside the function, so no state passes from one case to the
        // next.
        std::function<bool()> empty;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"bng new", [] { return TBNGProjection().IsEmpty(); }, true},
        {"bng grid reference only",
         [] {
             TBNGProjection v;
             // BNG emptiness looks at the coordinates only. A value with just a grid reference
             // counts as empty, although the request body does carry that reference.
             v.Set(Str("TQ3080"));
             return v.IsEmpty();
         },
         true},
        {"bng easting",
         [] {
             TBNGProjection v;
             // One coordinate is enough: the northing still holds its marker here.
             v.SetEasting(1);
             return v.IsEmpty();
         },
         false},
        {"lam new", [] { return TLAMProjection().IsEmpty(); }, true},
        {"lam y", [] { return TLAMProjection(kNo, 0).IsEmpty(); }, false},
        {"gk new", [] { return TGKProjection().IsEmpty(); }, true},
        {"gk zone",
         [] {
             TGKProjection v;
             // The zone alone makes a GK value non-empty, although Equals ignores it.
             v.SetZone(3);
             return v.IsEmpty();
         },
         false},
        // The hemisphere of a new value is 0, so no value the operations make is empty.
        {"utm new", [] { return TUTMProjection().IsEmpty(); }, false},
        {"utm hemisphere 2",
         [] {
             TUTMProjection v;
             // 2 is neither North nor South and can only be reached by a cast. The other fields
             // still hold their initial values, so the hemisphere alone turns the answer from
             // false to true.
             v.SetHemisphere(static_cast<qor::EHemisphere>(2));
             return v.IsEmpty();
         },
         true},
        {"mgrs new", [] { return TMGRSProjection().IsEmpty(); }, false},
        {"wgs84 new", [] { return TWGS84Projection().IsEmpty(); }, true},
        {"wgs84 lat 90.0000005",
         [] {
             TWGS84Projection v;
             // The range check has a small tolerance: half a millionth of a degree past the pole
             // is still accepted, while 100 in the next row is not.
             v.SetCoordinates(CCoordinates(90.0000005, 0, 0));
             return v.IsEmpty();
         },
         false},
        {"wgs84 lat 100",
         [] {
             TWGS84Projection v;
             // The longitude 0 is in range, so a latitude out of range is enough to make the value
             // empty.
             v.SetCoordinates(CCoordinates(100, 0, 0));
             return v.IsEmpty();
         },
         true},
        {"w3w token only",
         [] {
             TWhatThreeWordsProjection v;
             // The token does not describe a position, so it does not count towards emptiness.
             v.SetToken(Str("KEY"));
             return v.IsEmpty();
         },
         true},
        {"w3w words",
         [] {
             TWhatThreeWordsProjection v;
             v.SetWords(Str("a.b.c"));
             return v.IsEmpty();
         },
         false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.empty(), row.expected) << row.name;
}

// Equals compares less than a value holds. Code that must notice a changed GK zone, grid
// reference, altitude or token cannot rely on it.
TEST_F(ProjectionValues, EqualsComparesItsKindsFieldsAndNothingAcrossKinds)
{
    TGKProjection gk1, gk2;
    gk1.Set(1, 2, 3);
    gk2.Set(1, 2, 4);
    EXPECT_TRUE(gk1.Equals(gk2)); // the zone is not compared
    gk2.SetNorthing(2.5);
    EXPECT_FALSE(gk1.Equals(gk2));

    TBNGProjection bng1, bng2;
    bng1.Set(5, 6);
    bng2.Set(5, 6);
    // This overload sets the grid reference and leaves the coordinates 5 and 6 in place, so the
    // two values differ in the reference alone.
    bng2.Set(Str("TQ"));
    EXPECT_TRUE(bng1.Equals(bng2)); // nor the grid reference

    TUTMProjection utm1, utm2;
    utm1.Set(1, 2, 32, qor::EH_North);
    utm2.Set(1, 2, 32, qor::EH_South);
    EXPECT_FALSE(utm1.Equals(utm2));

    TMGRSProjection m1, m2;
    m1.Set(1, 2, Str("32U"), Str("PU"));
    m2.Set(1, 2, Str("32U"), Str("pu"));
    EXPECT_FALSE(m1.Equals(m2)); // texts compare case-sensitively
    m2.SetSq100kIdentifier(Str("PU"));
    EXPECT_TRUE(m1.Equals(m2));

    TWGS84Projection w1, w2;
    w1.SetCoordinates(CCoordinates(1, 2, 100));
    w2.SetCoordinates(CCoordinates(1, 2, 0));
    EXPECT_TRUE(w1.Equals(w2)); // altitude not compared

    TWhatThreeWordsProjection a, b;
    a.SetWords(Str("x.y.z"));
    b.SetWords(Str("x.y.z"));
    // Only b gets a token, and the two still compare equal because the words decide.
    b.SetToken(Str("other"));
    EXPECT_TRUE(a.Equals(b));

    // Values whose fields all hold the same markers still differ across kinds.
    TLAMProjection lam;
    const TBNGProjection newBng;
    const TGKProjection newGk;
    EXPECT_FALSE(newBng.Equals(lam));
    EXPECT_FALSE(newBng.Equals(newGk));
    EXPECT_FALSE(lam.Equals(newBng));
    EXPECT_FALSE(newGk.Equals(TUTMProjection()));
    EXPECT_FALSE(TWGS84Projection().Equals(lam));
}

// Assign does not copy every field: the BNG grid reference and the three-word token stay those of
// the target. After an Assign, a BNG target can therefore hold new coordinates beside its earlier
// reference.
TEST_F(ProjectionValues, AssignCopiesTheKindsFieldsAndKeepsTheRest)
{
    TBNGProjection bngFrom, bngTo;
    bngFrom.Set(10, 20);
    bngFrom.Set(Str("from"));
    bngTo.Set(Str("kept"));
    bngTo.Assign(bngFrom);
    EXPECT_EQ(bngTo.GetEasting(), 10);
    EXPECT_EQ(bngTo.GetNorthing(), 20);
    EXPECT_EQ(Text(bngTo.GetGridReference()), "kept");

    TGKProjection gkFrom, gkTo;
    gkFrom.Set(1, 2, 5);
    gkTo.Assign(gkFrom);
    // Checked by its own getter, since Equals would also pass if the zone had not been copied.
    EXPECT_EQ(gkTo.GetZone(), 5);

    TUTMProjection utmFrom, utmTo;
    utmFrom.Set(3, 4, 33, qor::EH_North);
    utmTo.Assign(utmFrom);
    EXPECT_TRUE(utmTo.Equals(utmFrom));
    EXPECT_EQ(utmTo.GetHemisphere(), qor::EH_North);

    TMGRSProjection mFrom, mTo;
    mFrom.Set(7, 8, Str("31U"), Str("DQ"));
    mTo.Assign(mFrom);
    EXPECT_EQ(mTo.GetEasting(), 7);
    EXPECT_EQ(mTo.GetNorthing(), 8);
    EXPECT_EQ(Text(mTo.GetZone()) + Text(mTo.GetSq100kIdentifier()), "31UDQ");

    TWGS84Projection wFrom, wTo;
    wFrom.SetCoordinates(CCoordinates(48.1, 11.5, 7));
    wTo.Assign(wFrom);
    EXPECT_EQ(wTo.GetCoordinates().GetLatitude(), 48.1);
    EXPECT_EQ(wTo.GetCoordinates().GetLongitude(), 11.5);
    const TWGS84Projection copied(wFrom);
    EXPECT_TRUE(copied.Equals(wFrom));
    // The copy starts its own reference count and does not take over that of its source.
    EXPECT_EQ(copied.GetRefCount(), 1);

    TWhatThreeWordsProjection tFrom, tTo;
    tFrom.SetWords(Str("one.two.three"));
    tFrom.SetToken(Str("theirs"));
    tTo.SetToken(Str("mine"));
    // The words change hands but the token does not, so a target goes on using the key it was
    // given.
    tTo.Assign(tFrom);
    EXPECT_EQ(Text(tTo.GetWords()), "one.two.three");
    EXPECT_EQ(Text(tTo.GetToken()), "mine");
}

TEST_F(ProjectionValues, KindTextsOfTheBody)
{
    // Kind 6, the three words, has no text, just like the numbers 7, 8 and -1 that name no kind.
    // This is why bodies with such a target carry an empty "to".
    const char* expected[] = {"bng", "lam", "utm", "mgrs", "gk", "wgs84", "", "", ""};
    for (int kind = 0; kind < 9; ++kind)
        EXPECT_STREQ(convertTypeToString(static_cast<qor::EProjectionType>(kind)).GetPtr(), expected[kind]) << kind;
    EXPECT_STREQ(convertTypeToString(static_cast<qor::EProjectionType>(-1)).GetPtr(), "");
}

// The whole text: key order, indentation and which keys are left out.
TEST_F(ProjectionValues, BodiesWriteToFirstThenTheSourcesKeysLeavingMarkersOut)
{
    TUTMProjection utm;
    TGKProjection gk;
    TWGS84Projection far;
    // This latitude makes the value empty, and the writer then leaves out "from" as well as the
    // position. A new GK value is empty too but still writes its "from", so emptiness does not
    // have the same effect for each kind.
    far.SetCoordinates(CCoordinates(100, 0, 0));
    TWGS84Projection munich;
    munich.SetCoordinates(CCoordinates(48.5, 11.25, 0));
    TUTMProjection north;
    north.Set(500000, 4649776.5, 33, qor::EH_North);
    TBNGProjection bng;
    bng.Set(530000, 180000);
    TBNGProjection bngGrid;
    // The coordinates keep their markers, so the body holds "grid_reference" without "x" and "y".
    bngGrid.Set(Str("TQ3080"));
    TMGRSProjection mgrs;
    // MGRS coordinates are integers and appear as 12345, whereas a whole double such as 500000 is
    // written as 500000.0. The expected texts depend on this difference.
    mgrs.Set(12345, 67890, Str("32U"), Str("PU"));
    TMGRSProjection mgrsNew;
    TGKProjection gkFull;
    gkFull.Set(4468500.25, 5333500, 4);
    TLAMProjection lam(652469.5, 6862035);
    TWhatThreeWordsProjection words;
    // A three-word source adds nothing after "to": neither "from" nor the words are written.
    words.SetWords(Str("a.b.c"));

    struct Row {
        const char* name;
        const qor::IProjection* source;
        int target;
        std::string body;
    };
    // In the first row only x and y are left out. The zone marker 65535 and the initial hemisphere
    // South are written like real values, so a new UTM source still gives a body with a zone.
    const std::vector<Row> rows = {
        {"new utm", &utm, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"utm\",\n  \"zone\": 65535,\n  \"hemisphere\": \"SOUTH\"\n}\n"},
        {"new gk", &gk, 2, "{\n  \"to\": \"utm\",\n  \"from\": \"gk\"\n}\n"},
        {"wgs84 latitude 100", &far, 0, "{\n  \"to\": \"bng\"\n}\n"},
        {"wgs84", &munich, 3,
         "{\n  \"to\": \"mgrs\",\n  \"from\": \"wgs84\",\n  \"lat\": 48.5,\n  \"lon\": 11.25\n}\n"},
        {"utm north", &north, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"utm\",\n  \"x\": 500000.0,\n  \"y\": 4649776.5,\n  \"zone\": 33,\n"
         "  \"hemisphere\": \"NORTH\"\n}\n"},
        {"bng without grid reference", &bng, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"bng\",\n  \"x\": 530000.0,\n  \"y\": 180000.0\n}\n"},
        {"bng grid reference only", &bngGrid, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"bng\",\n  \"grid_reference\": \"TQ3080\"\n}\n"},
        {"mgrs", &mgrs, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"mgrs\",\n  \"x\": 12345,\n  \"y\": 67890,\n  \"letters100k\": \"PU\",\n"
         "  \"zone\": \"32U\"\n}\n"},
        {"new mgrs", &mgrsNew, 5, "{\n  \"to\": \"wgs84\",\n  \"from\": \"mgrs\"\n}\n"},
        {"gk", &gkFull, 5,
         "{\n  \"to\": \"wgs84\",\n  \"from\": \"gk\",\n  \"x\": 4468500.25,\n  \"y\": 5333500.0,\n  \"zone\": 4\n}\n"},
        {"lam to kind 6", &lam, 6,
         "{\n  \"to\": \"\",\n  \"from\": \"lam\",\n  \"x\": 652469.5,\n  \"y\": 6862035.0\n}\n"},
        {"lam to kind 7", &lam, 7,
         "{\n  \"to\": \"\",\n  \"from\": \"lam\",\n  \"x\": 652469.5,\n  \"y\": 6862035.0\n}\n"},
        {"three words", &words, 5, "{\n  \"to\": \"wgs84\"\n}\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Body(*row.source, row.target), row.body) << row.name;
}

// The reader refuses a reply by the values it reads, not by absent keys: kNo as x, or a zone that
// comes to 65535, stops the whole store. 65535.9 loses its fraction first and is therefore refused
// as well.
TEST_F(ProjectionValues, UtmReaderStoresOnlyACompleteAnswer)
{
    struct Row {
        const char* reply;
        double x;
        int zone;
        // Only the word "south", in small or capital letters, gives South. Anything else, such as
        // "S" or a missing key, gives North.
        qor::EHemisphere hemisphere;
    };
    const std::vector<Row> rows = {
        {R"({"x": 1.5, "y": 2, "zone": 33, "hemisphere": "south"})", 1.5, 33, qor::EH_South},
        {R"({"x": 1.5, "y": 2, "zone": 33, "hemisphere": "SOUTH"})", 1.5, 33, qor::EH_South},
        {R"({"x": 1.5, "y": 2, "zone": 33, "hemisphere": "S"})", 1.5, 33, qor::EH_North},
        {R"({"x": 1.5, "y": 2, "zone": 33})", 1.5, 33, qor::EH_North},
        // A missing key reads as 0 and does not stop the store.
        {R"({"y": 2, "zone": 33})", 0, 33, qor::EH_North},
        {R"({"x": 1.7976931348623157e308, "y": 2, "zone": 33})", kNo, 77, qor::EH_South},
        {R"({"x": 1, "y": 2, "zone": 65535})", kNo, 77, qor::EH_South},
        {R"({"x": 1, "y": 2, "zone": 65535.9})", kNo, 77, qor::EH_South},
    };
    for (const Row& row : rows) {
        TUTMProjection utm;
        // Zone 77 appears in no reply, so finding it afterwards proves that nothing was stored.
        // Starting from South also shows that a refused reply does not switch the hemisphere to
        // North.
        utm.Set(kNo, kNo, 77, qor::EH_South);
        utm.AssignMap(Json(row.reply));
        EXPECT_EQ(utm.GetX(), row.x) << row.reply;
        EXPECT_EQ(utm.GetZone(), row.zone) << row.reply;
        EXPECT_EQ(utm.GetHemisphere(), row.hemisphere) << row.reply;
    }
}

TEST_F(ProjectionValues, ReadersOfTheGridKinds)
{
    TMGRSProjection mgrs;
    mgrs.Set(1, 2, Str("old"), Str("OL"));
    // MGRS needs both texts. With empty letters the x of 3 is not taken either, so old and new
    // parts never mix; the next reply fails the same way for its missing zone.
    mgrs.AssignMap(Json(R"({"x": 3, "y": 4, "zone": "32U", "letters100k": ""})"));
    EXPECT_EQ(mgrs.GetEasting(), 1);
    EXPECT_EQ(Text(mgrs.GetZone()), "old");
    mgrs.AssignMap(Json(R"({"x": 3, "y": 4, "letters100k": "PU"})"));
    EXPECT_EQ(mgrs.GetEasting(), 1);
    // Numbers are converted leniently: 3.9 is cut to 3 and the text "41" is read as 41.
    mgrs.AssignMap(Json(R"({"x": 3.9, "y": "41", "zone": "32U", "letters100k": "PU"})"));
    EXPECT_EQ(mgrs.GetEasting(), 3);
    EXPECT_EQ(mgrs.GetNorthing(), 41);
    EXPECT_EQ(Text(mgrs.GetZone()) + Text(mgrs.GetSq100kIdentifier()), "32UPU");

    TBNGProjection bng;
    bng.Set(Str("TQ"));
    // Unlike MGRS, BNG stores without its text. The missing key clears the old "TQ", so no earlier
    // reference stays beside the new coordinates.
    bng.AssignMap(Json(R"({"x": 530000, "y": "180000.5"})"));
    EXPECT_EQ(bng.GetEasting(), 530000);
    EXPECT_EQ(bng.GetNorthing(), 180000.5);
    EXPECT_EQ(Text(bng.GetGridReference()), "");
    bng.AssignMap(Json(R"({"x": 1, "y": 2, "grid_reference": "TQ 30 80"})"));
    EXPECT_EQ(Text(bng.GetGridReference()), "TQ 30 80");

    TGKProjection gk;
    // The same lenient conversion applies here: true becomes 1 and zone 4.7 becomes 4.
    gk.AssignMap(Json(R"({"x": true, "y": 5333500.5, "zone": 4.7})"));
    EXPECT_EQ(gk.GetEasting(), 1);
    EXPECT_EQ(gk.GetNorthing(), 5333500.5);
    EXPECT_EQ(gk.GetZone(), 4);

    TLAMProjection lam(1, 2);
    // An array has no keys, so both coordinates read as 0 and replace the 1 and 2. LAM has no
    // check that would keep the old values.
    lam.AssignMap(Json(R"([1, 2])"));
    EXPECT_EQ(lam.GetX(), 0);
    EXPECT_EQ(lam.GetY(), 0);

    TWhatThreeWordsProjection words;
    words.SetWords(Str("kept.words.here"));
    words.SetToken(Str("tok"));
    // Empty words are ignored and the old ones stay. The reader leaves the token alone in both
    // replies.
    words.AssignMap(Json(R"({"words": ""})"));
    EXPECT_EQ(Text(words.GetWords()), "kept.words.here");
    words.AssignMap(Json(R"({"words": "index.home.raft"})"));
    EXPECT_EQ(Text(words.GetWords()), "index.home.raft");
    EXPECT_EQ(Text(words.GetToken()), "tok");
}

// The answer and the store are separate results. An error text answers false and keeps the target,
// even with "lat" and "lon" beside it, while a reply without any position answers false but stores
// 0, 0. A caller cannot tell from false that the target is unchanged.
TEST_F(ProjectionValues, Wgs84ReaderAnswersAndStoresByTheReplysShape)
{
    struct Row {
        const char* reply;
        bool answer;
        double lat, lon; // what is stored; 7 for the value kept
    };
    const std::vector<Row> rows = {
        {R"({"lat": 51.5, "lon": -0.12})", true, 51.5, -0.12},
        {R"({"lat": 0, "lon": 9.5})", true, 0, 9.5},
        {R"({"error": "Cannot make conversion"})", false, 7, 7},
        {R"({"error": "Cannot make conversion", "lat": 1, "lon": 2})", false, 7, 7},
        {R"({"lat": 0, "lon": 0, "coordinates": {"lat": 51.5, "lng": -0.12}})", false, 51.5, -0.12},
        // A point on the equator or the prime meridian is stored as read.
        {R"({"coordinates": {"lat": 0.0, "lng": -78.5}})", true, 0, -78.5},
        {R"({"coordinates": {"lat": 51.48, "lng": 0.0}})", true, 51.48, 0},
        {R"({"words": "x.y.z"})", false, 0, 0},
    };
    for (const Row& row : rows) {
        TWGS84Projection wgs;
        // No reply contains 7, so a 7 found afterwards means that the reader did not store.
        wgs.SetCoordinates(CCoordinates(7, 7, 3));
        EXPECT_EQ(wgs.AssignMap(Json(row.reply)), row.answer) << row.reply;
        EXPECT_EQ(wgs.GetCoordinates().GetLatitude(), row.lat) << row.reply;
        EXPECT_EQ(wgs.GetCoordinates().GetLongitude(), row.lon) << row.reply;
    }
}

TEST_F(ProjectionValues, AssignProjectionOfAnEmptyReplyLeavesTheTargetAndHoldsAReference)
{
    qortest::FakeSdk sdk;
    // Set before the target is made and cleared at the end, because the final Release is counted
    // by this SDK object, which lives on the test's stack.
    qor::SDKPtr = &sdk;
    auto* target = new TBNGProjection();
    target->Set(1, 2);
    {
        // The helper takes a reference of its own, so the count goes from 1 to 2 and returns to 1
        // when this block ends. The target thus stays alive for as long as the helper may write to
        // it.
        ProjectionHelper<TBNGProjection> helper(*target);
        EXPECT_EQ(target->GetRefCount(), 2);
        pz::BinMem empty(-1);
        // An empty reply is refused before any reading, so the easting 1 set above survives.
        EXPECT_EQ(helper.AssignProjection(empty), -4);
        EXPECT_EQ(target->GetEasting(), 1);
        EXPECT_EQ(Text(target->GetGridReference()), "");

        const std::string reply = R"({"x": 3, "y": 4, "grid_reference": "SU"})";
        pz::BinMem full(const_cast<char*>(reply.data()), reply.size(), false);
        EXPECT_EQ(helper.AssignProjection(full), 0);
        EXPECT_EQ(target->GetEasting(), 3);
        // Not JSON: the reader still answers 0 and reads an object without keys.
        const std::string broken = "not json";
        pz::BinMem bad(const_cast<char*>(broken.data()), broken.size(), false);
        // The result 0 does not prove that a position arrived: the easting 3 from the reply before
        // is overwritten with 0.
        EXPECT_EQ(helper.AssignProjection(bad), 0);
        EXPECT_EQ(target->GetEasting(), 0);
    }
    EXPECT_EQ(target->GetRefCount(), 1);
    target->Release();
    // Two references were given up, the helper's and the test's, but the SDK counts a single
    // release.
    EXPECT_EQ(sdk.m_Released, 1);
    qor::SDKPtr = nullptr;
}

} // namespace Projections_test
} // namespace
