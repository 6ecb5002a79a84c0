// The engine's landmark: its initial state, store types, the position cache, areas by kind, what
// Reset keeps and Assign copies (self-assignment included), custom hex variables, extra-info
// search, categories through the landmark service, entrance locations and memory size.
#include "support/AssertionLines.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Icon/IconImpl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
namespace LandmarkImpl_test {

using qorImpl::CCoordinates;
using qorImpl::CLandmark;
using qorImpl::CString;

// Converts the text to a std::string, so that checks compare content and a failed one prints it.
std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// Keeps the order of the list, so a comparison with the result checks order as well as content.
std::vector<std::string> Extras(const CLandmark& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.GetExtraInfo().GetCount(); ++i)
        out.push_back(Utf8(*l.GetExtraInfo().GetItem(i)));
    return out;
}
// A failed ASSERT in a void helper returns from the helper alone; the calling test is marked as
// failed but goes on.
void AddExtra(CLandmark& l, const char16_t* text) { ASSERT_EQ(l.GetExtraInfo().AppendItem(CString(text, -1)), 0); }

// A landmark with every member filled, and engine-side fields set as a search would.
void Fill(CLandmark& l)
{
    // Most values here differ from those of a new landmark, so that a member that was not copied,
    // or not reset, shows up in the tests that call this.
    l.SetName(CString(u"Name", -1));
    l.SetDescription(CString(u"Description", -1));
    l.SetAuthor(CString(u"Author", -1));
    // The store id and landmark id are written straight to the fields. By the rule checked in
    // StoreType, 0x08000007 belongs to a store of type 1.
    l.m_nLandmarkStoreId = 0x08000007;
    l.m_nLandmarkId = 42;
    l.SetProviderId(9);
    // The order is latitude, longitude, altitude.
    l.SetCoordinates(CCoordinates(48.5, 9.25, 300.0));
    // A circle, while a new landmark holds a rectangle: the tests on Reset and Assign rely on this
    // difference of kind.
    l.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(1.0, 2.0, 0.0), 500));
    l.SetIcon(icon::IconImpl(7));
    l.SetExtraIcon(icon::IconImpl(8));
    // Each field's text is its own index, so two fields swapped by a copy would be noticed.
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        l.GetAddress().SetFieldName(CString(std::to_string(f).c_str(), -1), qor::EAddressField(f));
    l.GetContactInfo().AddField(qor::EContactInfoFieldType(0), CString(u"123", -1), CString(u"Phone", -1));
    l.GetContactInfo().AddField(qor::EContactInfoFieldType(1), CString(u"a@b.c", -1), CString(u"Mail", -1));
    qorImpl::CTime time;
    time.FromInt(123456789);
    l.SetTimeStamp(time);
    AddExtra(l, u"first");
    AddExtra(l, u"xq_display_box = 1 2 3 4");
    // Differs from the initial 8. Assign and the copy constructor leave the target at 8, which
    // could not be told from a copied value if 8 were used here.
    l.m_nLocationType = 3;
    // Reset keeps this value and Assign copies it, so it must not be the initial 0.
    l.m_NextAddressDetailLevels = 0x15;
    l.SetResultTag(4);
    // Asking for access creates the entrance object; until then GetEntrances answers null.
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(2), CCoordinates(1.5, 2.5, 0.0));
    const unsigned char track[] = {1, 2, 3};
    l.GetTrackData().set(track, 3);
}

class Landmark : public qortest::FakeSdkTest {
};

// Made on memory that holds a pattern, so that a member no constructor writes shows it.
TEST_F(Landmark, NewLandmark)
{
    // One pattern is not enough: an unwritten int would read as the expected -1 over 0xFF and as
    // the expected 0 over 0x00. Over 0x5A neither value can appear by chance.
    for (const unsigned char pattern : {0x00, 0x5A, 0xFF}) {
        SCOPED_TRACE(int(pattern));
        // A plain byte array has an alignment of 1, which is too little for constructing a
        // CLandmark in it.
        alignas(CLandmark) unsigned char memory[sizeof(CLandmark)];
        std::memset(memory, pattern, sizeof(memory));
        // Written without parentheses on purpose: CLandmark() would ask for value-initialisation,
        // which zeroes the memory first when a class has no constructor of its own and so would
        // hide the pattern.
        CLandmark& l = *::new (memory) CLandmark;
        EXPECT_EQ(l.GetLandmarkId(), -1);
        EXPECT_EQ(l.GetLandmarkStoreId(), -1);
        EXPECT_EQ(l.GetProviderId(), -1);
        EXPECT_EQ(l.GetLandmarkStoreType(), -1);
        // The largest 32-bit int, held as a double, stands in latitude and longitude until
        // coordinates are set; the altitude starts at 0.
        EXPECT_EQ(l.GetCoordinates().GetLatitude(), 2147483647.0);
        EXPECT_EQ(l.GetCoordinates().GetLongitude(), 2147483647.0);
        EXPECT_EQ(l.GetCoordinates().GetAltitude(), 0.0);
        // EXPECT with an if, not ASSERT: an ASSERT would leave the function here and skip the
        // explicit destructor call below.
        EXPECT_NE(l.GetGeographicArea(), nullptr);
        if (l.GetGeographicArea()) {
            EXPECT_EQ(l.GetGeographicArea()->Type(), qor::EGAT_Rectangle);
            EXPECT_TRUE(l.GetGeographicArea()->IsEmpty());
        }
        EXPECT_EQ(l.GetEntrances(), nullptr);
        EXPECT_EQ(l.m_nLocationType, 8);
        EXPECT_EQ(l.m_NextAddressDetailLevels, 0);
        EXPECT_EQ(l.GetResultTag(), 0xFF);
        EXPECT_EQ(l.GetRefCount(), 1);
        EXPECT_FALSE(l.GetIcon().IsValid());
        // The object lives in a local array, so nothing else ends its life; without this call
        // whatever its members own would leak.
        l.~CLandmark();
    }
}

TEST_F(Landmark, StoreType)
{
    // The expected types equal the top five bits of the id: 0x18000000 >> 27 is 3, and 0x08000000
    // and 0x0FFFFFFF both give 1. Zero and negative ids name no store and give -1, 0x80000000
    // included, since it is negative as an int.
    const struct {
        int id;
        int type;
    } cases[] = {{0x18000000, 3}, {0x08000000, 1}, {0x0FFFFFFF, 1}, {0, -1}, {-1, -1}, {int(0x80000000u), -1}};
    for (const auto& c : cases) {
        CLandmark l;
        l.m_nLandmarkStoreId = c.id;
        EXPECT_EQ(l.GetLandmarkStoreType(), c.type) << std::hex << c.id;
    }
    // The static overload takes an unsigned id and does not treat a set top bit as "no store":
    // 0xFFFFFFFF >> 27 is 31, whereas the member answers -1 for the same bits.
    EXPECT_EQ(CLandmark::GetLandmarkStoreType(0xFFFFFFFFu), 31);
    EXPECT_EQ(CLandmark::GetLandmarkStoreType(0x18000000u), 3);
}

// Every operation that may move the landmark leaves the cache to be filled again from the
// coordinates; the cache is never stale.
TEST_F(Landmark, PositionCache)
{
    CLandmark l;
    l.SetCoordinates(CCoordinates(0.0, 0.0, 12.0));
    // A position counts 3200000 units to the degree, with longitude first: 320000000 / 3200000 is
    // longitude 100 and 160000000 / 3200000 is latitude 50. It has no altitude, so the 12.0 set
    // before must survive.
    l.SetPosition(pz::Vec2<int>(320000000, 160000000));
    EXPECT_EQ(l.GetCoordinates().GetLongitude(), 100.0);
    EXPECT_EQ(l.GetCoordinates().GetLatitude(), 50.0);
    EXPECT_EQ(l.GetCoordinates().GetAltitude(), 12.0);
    EXPECT_EQ(l.GetPosition(), pz::Vec2<int>(320000000, 160000000));

    // Each case starts from a landmark whose position has been set and read, moves it in one way
    // and names the position it must then report. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const struct {
        const char* name;
        void (*move)(CLandmark&);
        pz::Vec2<int> expected;
    } cases[] = {
        {"non-const GetCoordinates", [](CLandmark& m) { m.GetCoordinates().SetLatitude(10.0); },
         pz::Vec2<int>(320000000, 32000000)},
        {"SetCoordinates", [](CLandmark& m) { m.SetCoordinates(CCoordinates(1.0, 2.0, 0.0)); },
         pz::Vec2<int>(6400000, 3200000)},
        {"ResetCoordinates", [](CLandmark& m) { m.ResetCoordinates(); },
         qorTranslations::qor2pz(CCoordinates())},
        {"ResetLandmarkStoreId", [](CLandmark& m) { m.ResetLandmarkStoreId(); },
         qorTranslations::qor2pz(CCoordinates())},
        {"Reset", [](CLandmark& m) { m.Reset(); }, qorTranslations::qor2pz(CCoordinates())},
        {"Assign", [](CLandmark& m) {
             CLandmark other;
             other.SetCoordinates(CCoordinates(-1.0, -2.0, 0.0));
             m.Assign(other);
         },
         pz::Vec2<int>(-6400000, -3200000)},
        {"Assign from a landmark placed by position", [](CLandmark& m) {
             CLandmark other;
             // The coordinates of this source are not read before the copy, so Assign itself must
             // carry the position over: -6400000 / 3200000 gives the longitude -2.0 checked below.
             other.SetPosition(pz::Vec2<int>(-6400000, -3200000));
             m.Assign(other);
             EXPECT_EQ(m.GetCoordinates().GetLongitude(), -2.0);
         },
         pz::Vec2<int>(-6400000, -3200000)},
    };
    for (const auto& c : cases) {
        CLandmark m;
        // Gives ResetLandmarkStoreId an id to clear. That call also drops the coordinates, which
        // is why its expected position is that of default coordinates.
        m.m_nLandmarkStoreId = 0x08000001;
        m.SetPosition(pz::Vec2<int>(320000000, 160000000));
        // Makes sure the old position is really held before the move, so that a leftover would be
        // seen as this value afterwards.
        ASSERT_EQ(m.GetPosition(), pz::Vec2<int>(320000000, 160000000));
        c.move(m);
        EXPECT_EQ(m.GetPosition(), c.expected) << c.name;
        if (std::string(c.name) == "ResetLandmarkStoreId") {
            EXPECT_EQ(m.GetLandmarkStoreId(), -1);
        }
    }

    CLandmark origin;
    origin.SetCoordinates(CCoordinates(0.0, 0.0, 0.0));
    // Zero is a valid position and must not be confused with an absent one; the second read checks
    // that a repeated request gives the same answer.
    EXPECT_EQ(origin.GetPosition(), pz::Vec2<int>(0, 0));
    EXPECT_EQ(origin.GetPosition(), pz::Vec2<int>(0, 0));

    // The position (0, 0) set over other coordinates is the landmark's, read either way.
    CLandmark moved;
    moved.SetCoordinates(CCoordinates(1.0, 2.0, 5.0));
    moved.SetPosition(pz::Vec2<int>(0, 0));
    EXPECT_EQ(moved.GetPosition(), pz::Vec2<int>(0, 0));
    // The const reference selects the const GetCoordinates. The non-const one hands out
    // coordinates that the caller may change, and so counts as a possible move.
    const CLandmark& seen = moved;
    EXPECT_EQ(seen.GetCoordinates().GetLongitude(), 0.0);
    EXPECT_EQ(seen.GetCoordinates().GetLatitude(), 0.0);
    EXPECT_EQ(seen.GetCoordinates().GetAltitude(), 5.0);
}

TEST_F(Landmark, GeographicAreaByKind)
{
    CLandmark l;
    // Kept to compare identity later: a new landmark holds an empty rectangle, so setting another
    // rectangle should fill this same object.
    const qor::IGeographicArea* first = l.GetGeographicArea();
    const qorImpl::CRectangleGeographicArea rect(10.0, 20.0, 1.0, 2.0);
    l.SetGeographicArea(rect);
    EXPECT_EQ(l.GetGeographicArea(), first) << "same kind: copied into the held area";
    EXPECT_TRUE(l.GetGeographicArea()->Equals(rect));

    // Within the values the kind's type can hold (0 to 7): -1 would be no kind at all.
    for (int kind : {0, 5, 7}) {
        // A kind outside 1 to 4 does not replace the held area, even though a source area is
        // passed.
        l.SetGeographicArea(qor::EGeographicAreaType(kind), &rect);
        EXPECT_EQ(l.GetGeographicArea(), first) << kind;
        EXPECT_TRUE(l.GetGeographicArea()->Equals(rect)) << kind;
    }
    l.SetGeographicArea(qor::EGAT_Rectangle, nullptr);
    EXPECT_TRUE(l.GetGeographicArea()->Equals(rect)) << "null with the held kind keeps the content";

    for (int kind = 1; kind <= 4; ++kind) {
        // A change of kind with no source gives an empty area of the new kind, not a null one.
        l.SetGeographicArea(qor::EGeographicAreaType(kind), nullptr);
        EXPECT_EQ(l.GetGeographicArea()->Type(), kind);
        EXPECT_TRUE(l.GetGeographicArea()->IsEmpty()) << kind;
        EXPECT_NE(l.GetGeographicAreaSerial(), nullptr) << kind;
    }
    const qorImpl::CCircleGeographicArea circle(CCoordinates(1.0, 2.0, 0.0), 300);
    l.SetGeographicArea(circle);
    EXPECT_EQ(l.GetGeographicArea()->Type(), qor::EGAT_Circle);
    EXPECT_TRUE(l.GetGeographicArea()->Equals(circle));

    CLandmark copy(l);
    EXPECT_NE(copy.GetGeographicArea(), l.GetGeographicArea()) << "copies never share an area";
    EXPECT_TRUE(copy.GetGeographicArea()->Equals(circle));
    // The copy now holds a circle of radius 1; the original must still equal the one of radius
    // 300.
    copy.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(5.0, 5.0, 0.0), 1));
    EXPECT_TRUE(l.GetGeographicArea()->Equals(circle));
}

TEST_F(Landmark, ResetKeepsWhatItShould)
{
    CLandmark l;
    Fill(l);
    // Replaces the circle from Fill, because Reset keeps the content of a rectangle only. The
    // circle's case follows at the end.
    l.SetGeographicArea(qorImpl::CRectangleGeographicArea(10.0, 20.0, 1.0, 2.0));
    l.Reset();
    EXPECT_EQ(Utf8(l.GetName()), "");
    EXPECT_EQ(Utf8(l.GetDescription()), "");
    EXPECT_EQ(Utf8(l.GetAuthor()), "");
    EXPECT_EQ(l.GetLandmarkStoreId(), -1);
    EXPECT_EQ(l.GetProviderId(), -1);
    // Reset clears the store id and the provider id but leaves the landmark id.
    EXPECT_EQ(l.GetLandmarkId(), 42);
    EXPECT_TRUE(l.GetGeographicArea()->Equals(qorImpl::CRectangleGeographicArea(10.0, 20.0, 1.0, 2.0)));
    ASSERT_NE(l.GetIcon().GetIconImpl(), nullptr);
    // The two icons differ: the main one goes back to uid 0, still with an implementation behind
    // it, while the extra icon keeps its 8.
    EXPECT_EQ(l.GetIcon().GetUid(), 0);
    EXPECT_EQ(l.GetExtraIcon().GetUid(), 8);
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        EXPECT_EQ(Utf8(l.GetAddress().GetFieldName(qor::EAddressField(f))), "") << f;
    EXPECT_EQ(l.GetContactInfo().GetFieldsCount(), 0);
    EXPECT_EQ(l.GetTimeStamp().AsInt(), qorImpl::CTime().AsInt());
    EXPECT_EQ(l.GetExtraInfo().GetCount(), 0);
    EXPECT_EQ(l.GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(l.m_nLocationType, 8);
    EXPECT_EQ(l.GetEntrances(), nullptr);
    EXPECT_TRUE(l.GetTrackData().empty());
    EXPECT_EQ(l.m_NextAddressDetailLevels, 0x15);
    EXPECT_EQ(l.GetResultTag(), 0xFF);

    // The first Reset emptied the landmark, so it is filled again; this time the circle from Fill
    // stays in place.
    Fill(l);
    l.Reset();
    EXPECT_EQ(l.GetGeographicArea()->Type(), qor::EGAT_Rectangle) << "a circle becomes an empty rectangle";
    EXPECT_TRUE(l.GetGeographicArea()->IsEmpty());
}

TEST_F(Landmark, AssignCopiesEverything)
{
    CLandmark source;
    Fill(source);
    CLandmark l;
    // Old content in the target: if Assign appended instead of replacing, this string and the
    // entrance of type 1 would show in the checks below.
    AddExtra(l, u"stale");
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates());
    ASSERT_EQ(l.Assign(source), 0);
    EXPECT_EQ(Utf8(l.GetName()), "Name");
    EXPECT_EQ(Utf8(l.GetDescription()), "Description");
    EXPECT_EQ(Utf8(l.GetAuthor()), "Author");
    EXPECT_EQ(l.GetLandmarkStoreId(), 0x08000007);
    EXPECT_EQ(l.GetLandmarkId(), 42);
    EXPECT_EQ(l.GetProviderId(), 9);
    EXPECT_TRUE(l.GetCoordinates().Equals(source.GetCoordinates()));
    EXPECT_TRUE(l.GetGeographicArea()->Equals(*source.GetGeographicArea()));
    EXPECT_EQ(l.GetIcon().GetUid(), 7);
    EXPECT_EQ(l.GetExtraIcon().GetUid(), 8);
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        EXPECT_EQ(Utf8(l.GetAddress().GetFieldName(qor::EAddressField(f))), std::to_string(f)) << f;
    EXPECT_TRUE(l.GetContactInfo().Equals(source.GetContactInfo()));
    EXPECT_EQ(l.GetContactInfo().GetFieldsCount(), 2);
    EXPECT_EQ(l.GetTimeStamp().AsInt(), source.GetTimeStamp().AsInt());
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"first", "xq_display_box = 1 2 3 4"}));
    EXPECT_EQ(l.m_NextAddressDetailLevels, 0x15);
    EXPECT_EQ(l.m_nLocationType, 8) << "the location type is not copied";
    EXPECT_EQ(l.GetResultTag(), 4);
    ASSERT_NE(l.GetEntrances(), nullptr);
    // Entrances are copied into an object of the target's own, so a later change to one landmark
    // does not reach the other.
    EXPECT_NE(l.GetEntrances(), source.GetEntrances());
    ASSERT_EQ(l.GetEntrances()->GetCount(), 1);
    EXPECT_EQ(l.GetEntrances()->GetType(0), 2);
    EXPECT_EQ(l.GetEntrances()->GetCoordinates(0)->GetLatitude(), 1.5);
    EXPECT_EQ(std::vector<unsigned char>(l.GetTrackData().begin(), l.GetTrackData().end()),
              (std::vector<unsigned char>{1, 2, 3}));

    // Without entries at the source the copy has no entrance object at all.
    CLandmark none, empty;
    // This leaves an entrance object with no entries, whereas none has no object at all. Assign
    // must treat both alike.
    empty.GetEntrancesAccess();
    for (CLandmark* from : {&none, &empty}) {
        CLandmark to;
        // The target starts with an entry each time, so the null answer below proves that Assign
        // removed it.
        to.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates());
        to.Assign(*from);
        EXPECT_EQ(to.GetEntrances(), nullptr);
    }
}

// A copy over a full landmark keeps nothing of what it held: the copy of a new landmark is a new
// landmark, the detail levels and the area's kind included.
TEST_F(Landmark, AssignOverAFullLandmarkKeepsNothingOfIt)
{
    const CLandmark fresh;
    CLandmark l;
    Fill(l);
    ASSERT_EQ(l.Assign(fresh), 0);
    EXPECT_EQ(l.GetName().GetLength(), 0);
    EXPECT_EQ(l.GetDescription().GetLength(), 0);
    EXPECT_EQ(l.GetAuthor().GetLength(), 0);
    EXPECT_EQ(l.GetLandmarkStoreId(), -1);
    EXPECT_EQ(l.GetLandmarkId(), -1);
    EXPECT_EQ(l.GetProviderId(), -1);
    EXPECT_EQ(l.GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(l.GetPosition(), fresh.GetPosition());
    EXPECT_EQ(l.GetGeographicArea()->Type(), qor::EGAT_Rectangle);
    EXPECT_TRUE(l.GetGeographicArea()->IsEmpty());
    EXPECT_EQ(l.GetIcon().GetUid(), fresh.GetIcon().GetUid());
    EXPECT_EQ(l.GetExtraIcon().GetUid(), fresh.GetExtraIcon().GetUid());
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        EXPECT_EQ(l.GetAddress().GetFieldName(qor::EAddressField(f)).GetLength(), 0) << f;
    EXPECT_EQ(l.GetContactInfo().GetFieldsCount(), 0);
    EXPECT_EQ(l.GetTimeStamp().AsInt(), fresh.GetTimeStamp().AsInt());
    EXPECT_TRUE(Extras(l).empty());
    EXPECT_EQ(l.m_nLocationType, 8);
    // Unlike Reset, which would leave the 0x15 from Fill, Assign takes the value of the source.
    EXPECT_EQ(l.m_NextAddressDetailLevels, 0);
    EXPECT_EQ(l.GetResultTag(), 0xFF);
    EXPECT_EQ(l.GetEntrances(), nullptr);
    EXPECT_EQ(l.GetTrackData().size(), 0u);
}

// The reset before the copy would empty a landmark assigned to itself.
TEST_F(Landmark, SelfAssignmentChangesNothing)
{
    CLandmark l;
    Fill(l);
    l.Assign(l);
    // The alias leads operator= to the same object without a literal l = l, which common compilers
    // warn about.
    CLandmark& alias = l;
    l = alias;
    EXPECT_EQ(Utf8(l.GetName()), "Name");
    EXPECT_EQ(l.GetLandmarkStoreId(), 0x08000007);
    EXPECT_EQ(l.GetGeographicArea()->Type(), qor::EGAT_Circle);
    EXPECT_EQ(Extras(l).size(), 2u);
    EXPECT_EQ(l.GetContactInfo().GetFieldsCount(), 2);
    ASSERT_NE(l.GetEntrances(), nullptr);
    EXPECT_EQ(l.GetEntrances()->GetCount(), 1);
    EXPECT_EQ(l.GetTrackData().size(), 3u);
    EXPECT_EQ(l.m_NextAddressDetailLevels, 0x15);
}

TEST_F(Landmark, CopyConstructorAndOperatorAssign)
{
    CLandmark source;
    Fill(source);
    CLandmark copied(source);
    CLandmark assigned;
    assigned = source;
    for (const CLandmark* l : {&copied, &assigned}) {
        EXPECT_EQ(Utf8(l->GetName()), "Name");
        // The source holds 3, so both ways of copying leave the location type at its initial
        // value, as Assign does.
        EXPECT_EQ(l->m_nLocationType, 8);
        EXPECT_EQ(Extras(*l).size(), 2u);
        EXPECT_EQ(l->GetRefCount(), 1);
    }
}

TEST_F(Landmark, CustomHexVariables)
{
    CLandmark l;
    // Variables share one extra-info string: the prefix, then each name followed by its value in
    // lowercase hex without padding, so 0x1f is stored as "1f".
    l.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", 0x1f);
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"XQ_ESDXQ_MA1f"}));
    l.SetCustomHexVar(u"XQ_ESD", u"XQ_ML", 0);
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"XQ_ESDXQ_MA1fXQ_ML0"}));
    EXPECT_EQ(l.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0x1f);
    // 0xFFFFFFFF removes the variable, name and digits. A missing variable reads as -1, the same
    // bits, so this value cannot be stored; 0 can, and is kept as "0".
    l.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", 0xFFFFFFFFu);
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"XQ_ESDXQ_ML0"}));
    EXPECT_EQ(l.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), -1);
    EXPECT_EQ(l.GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), 0);
    l.SetCustomHexVar(u"XQ_ESD", u"XQ_MC", 0xABCDEF12u);
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"XQ_ESDXQ_ML0XQ_MCabcdef12"}));
    // The getter returns a signed int, so a value with the top bit set comes back negative and has
    // to be cast before comparing.
    EXPECT_EQ(unsigned(l.GetCustomHexVar(u"XQ_ESD", u"XQ_MC")), 0xABCDEF12u);

    CLandmark other;
    AddExtra(other, u"abc");
    AddExtra(other, u"XQ_OTHERXQ_MA5");
    EXPECT_EQ(other.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), -1) << "only the prefix's string is taken";
    // No string begins with this prefix yet, so a new one is appended; the string with the other
    // prefix keeps its own XQ_MA5.
    other.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", 2);
    EXPECT_EQ(Extras(other), (std::vector<std::string>{"abc", "XQ_OTHERXQ_MA5", "XQ_ESDXQ_MA2"}));

    // The last variables string is the one; an old value's digits of either case go with its name,
    // and reading stops at the first other unit.
    CLandmark two;
    AddExtra(two, u"XQ_ESDXQ_MA1");
    AddExtra(two, u"XQ_ESDXQ_MAfF0zXQ_ML");
    // Reads f, F and 0 and stops at z, giving 0xff0. The earlier string with the value 1 is passed
    // over.
    EXPECT_EQ(two.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0xff0);
    EXPECT_EQ(two.GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), 0) << "no digit after the name";
    // Takes "XQ_MAfF0" out of the last string, which leaves "XQ_ESDzXQ_ML", and then adds
    // "XQ_MA10" at its end. The first string is untouched.
    two.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", 0x10);
    EXPECT_EQ(Extras(two), (std::vector<std::string>{"XQ_ESDXQ_MA1", "XQ_ESDzXQ_MLXQ_MA10"}));
}

TEST_F(Landmark, SearchExtraInfo)
{
    CLandmark l;
    EXPECT_EQ(Utf8(l.SearchExtraInfo(u"xq_display_box = ")), "");
    AddExtra(l, u"a");
    AddExtra(l, u"xq_display_box = 1 2 3 4");
    AddExtra(l, u"xq_display_box = 5");
    // The first match wins here, unlike the hex variables, where the last string counts. The
    // result is what follows the prefix; without a match it is empty.
    EXPECT_EQ(Utf8(l.SearchExtraInfo(u"xq_display_box = ")), "1 2 3 4");
    EXPECT_EQ(Utf8(l.SearchExtraInfo(u"xq_other = ")), "");
}

// A store that answers with one category per call and counts them.
class CategoryStore : public qorImpl::CLandmarkStore {
public:
    using qorImpl::CLandmarkStore::GetCategories;
    // Leaves the list alone and returns a fixed 7, so the test can tell that the landmark passes
    // the store's answer through unchanged.
    int GetCategories(qor::IList<qor::ILandmarkCategory>&, int landmarkId) override
    {
        asked.push_back(landmarkId);
        return 7;
    }
    std::vector<int> asked;
};
class CategoryStores : public qorImpl::CLandmarkStoreMgr {
public:
    // Raises the use count before handing the store out, so whoever asks for it must give that use
    // back. Other ids get null and change no count.
    qorImpl::CLandmarkStore* GetLandmarkStore(int storeId) override
    {
        if (storeId != kStore)
            return nullptr;
        store.IncUseCount();
        return &store;
    }
    static constexpr int kStore = 0x08000003;
    CategoryStore store;
};

TEST_F(Landmark, CategoriesThroughTheLandmarkService)
{
    qortest::ScopedRegistry registry;
    CategoryStores stores;
    registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&stores));
    // The test's own use. With it the count should go from 1 to 2 during the call and back to 1,
    // which is what the last check looks for.
    stores.store.IncUseCount();
    // Not a real list, only an address to pass along. It must stay unread, which holds as long as
    // the store above ignores its list argument.
    auto* list = reinterpret_cast<qor::IList<qor::ILandmarkCategory>*>(0x10);

    CLandmark l;
    l.m_nLandmarkId = 5;
    // The store id is still -1 here, so the answer is an error code and no store is asked.
    EXPECT_EQ(l.GetCategories(*list), -15) << "in no store";
    l.m_nLandmarkStoreId = CategoryStores::kStore;
    EXPECT_EQ(l.GetCategories(*list), 7);
    EXPECT_EQ(stores.store.asked, std::vector<int>{5});
    EXPECT_EQ(stores.store.GetUseCount(), 1) << "given back as found";
}

TEST_F(Landmark, EntranceLocations)
{
    CLandmark::CEntranceLocations* e = CLandmark::CreateEntranceLocations();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetRefCount(), 1);
    CCoordinates at(1.0, 2.0, 3.0);
    EXPECT_TRUE(e->AddEntranceLocation(qor::EEntranceLocationType(4), at));
    // Changes the caller's coordinates after the entry was added; the entry must keep latitude
    // 1.0.
    at.SetLatitude(9.0);
    EXPECT_EQ(e->GetCoordinates(0)->GetLatitude(), 1.0) << "a copy";
    // With one entry, -1 lies just below the valid range and 1 just past it. Both give type 0 and
    // null coordinates.
    for (int bad : {-1, 1}) {
        EXPECT_EQ(e->GetType(bad), 0);
        EXPECT_EQ(e->GetCoordinates(bad), nullptr);
    }
    e->AddEntranceLocation(qor::EEntranceLocationType(5), at);
    // Clear drops the entries but keeps their storage, so filling the object again up to this size
    // needs no new allocation.
    const size_t room = e->GetEntries().capacity();
    e->Clear();
    EXPECT_EQ(e->GetCount(), 0);
    EXPECT_EQ(e->GetEntries().capacity(), room);

    CLandmark::CEntranceLocations empty;
    EXPECT_TRUE(e->Assign(empty));
    delete e;
}

// A source that answers no coordinates for its second entry.
class HoleyEntrances : public CLandmark::CEntranceLocations {
public:
    HoleyEntrances()
    {
        AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(1.0, 1.0, 0.0));
        AddEntranceLocation(qor::EEntranceLocationType(2), CCoordinates(2.0, 2.0, 0.0));
        AddEntranceLocation(qor::EEntranceLocationType(3), CCoordinates(3.0, 3.0, 0.0));
    }
    const qor::ICoordinates* GetCoordinates(int index) const override
    {
        // Only the answer for index 1 is changed; the count still says three. The qualified call
        // reaches the base version, where a plain one would call this override again.
        return index == 1 ? nullptr : CEntranceLocations::GetCoordinates(index);
    }
};

TEST_F(Landmark, EntranceAssignWithoutCoordinates)
{
    HoleyEntrances source;
    CLandmark::CEntranceLocations target;
    qortest::ScopedCaptureLog log;
    // Entry 0 is copied, entry 1 has no coordinates, and Assign stops there with false. It does
    // not roll back, so one entry remains and the third is not copied.
    EXPECT_FALSE(target.Assign(source));
    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetType(0), 1);
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("position != nullptr"), std::string::npos) << lines[0];
    // This pins the place of the assertion inside the implementation, so edits that move it there
    // change the expected text here.
    EXPECT_NE(lines[0].find("LandmarkImpl:138"), std::string::npos) << lines[0];
}

TEST_F(Landmark, EntranceAddWithoutMemory)
{
    int refused = 0;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        CLandmark::CEntranceLocations e;
        // Added before memory is refused, so it must still be there whatever happens to the later
        // additions.
        e.AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(1.0, 1.0, 0.0));
        int added = 0;
        bool failed = false;
        {
            // Refusal is limited to this inner block, so the checks after it can allocate
            // normally.
            auto refusing = sweep.Refusing();
            // Up to eight additions, so that the storage has to grow on the way. Only successful
            // ones are counted: if two succeed and the third is refused, added is 2 and the object
            // must hold 1 + 2 entries.
            for (; added < 8 && !failed; added += failed ? 0 : 1)
                failed = !e.AddEntranceLocation(qor::EEntranceLocationType(2), CCoordinates(2.0, 2.0, 0.0));
        }
        refused += failed ? 1 : 0;
        EXPECT_EQ(e.GetCount(), 1 + added) << "an entry is added whole or not at all";
        EXPECT_EQ(e.GetType(0), 1);
    }
    // Without at least one refused addition, the checks in the loop would pass without having
    // tried the failure.
    EXPECT_GT(refused, 0);
}

TEST_F(Landmark, NameCopiesTheReportedLength)
{
    CLandmark l;
    CString text(u"abcdef", -1);
    // An IString whose reported length stops short of its terminator.
    class Short : public CString {
    public:
        Short() : CString(u"abcdef", -1) {}
        int GetLength() const override { return 3; }
    } shortText;
    // The source text has six characters but reports a length of 3, so the name must become "abc":
    // the copy goes by GetLength and not by the terminator.
    l.SetName(shortText);
    EXPECT_EQ(Utf8(l.GetName()), "abc");
    l.SetDescription(text);
    EXPECT_EQ(Utf8(l.GetDescription()), "abcdef");
}

TEST_F(Landmark, MemorySize)
{
    CLandmark l;
    const int base = l.MemorySize();
    // The size is the object itself plus what its three strings, the address and the contact info
    // report.
    EXPECT_EQ(unsigned(base), sizeof(CLandmark) + l.GetName().AllocMemSize() + l.GetDescription().AllocMemSize() +
                                  l.GetAuthor().AllocMemSize() + l.GetAddress().MemorySize() +
                                  l.GetContactInfo().MemorySize());
    AddExtra(l, u"some extra information");
    // The list hands its items out as IString, while the allocated size belongs to CString. The
    // cast relies on the items being stored as CString.
    const auto& added = static_cast<const CString&>(*l.GetExtraInfo().GetItem(0));
    EXPECT_EQ(l.MemorySize(), base + int(added.AllocMemSize()));
    // If this were 0, the check before it would hold even with extra info left out of the sum.
    EXPECT_GT(added.AllocMemSize(), 0u);
    // Entrances, icons, area and track are not counted.
    const int before = l.MemorySize();
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates());
    l.SetIcon(icon::IconImpl(3));
    const unsigned char track[64] = {};
    l.GetTrackData().set(track, sizeof(track));
    EXPECT_EQ(l.MemorySize(), before);
    // Must be read before SetName replaces the text; the total may change by the difference
    // between the two names and nothing else.
    const int oldName = int(l.GetName().AllocMemSize());
    l.SetName(CString(u"a longer name than before", -1));
    EXPECT_GT(int(l.GetName().AllocMemSize()), oldName);
    EXPECT_EQ(l.MemorySize(), before - oldName + int(l.GetName().AllocMemSize()));
}

} // namespace LandmarkImpl_test
} // namespace
