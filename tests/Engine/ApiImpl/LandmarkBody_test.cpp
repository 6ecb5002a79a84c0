// The landmark body a store keeps: its fields byte for byte, the area forms and the scaled values
// in it, the older layouts and how a body is read over a landmark that holds something already.
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/StreamBytes.h"
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace LandmarkBody_test {

using qorImpl::CCoordinates;
using qorImpl::CLandmark;
using qorImpl::CString;
using qortest::Hex;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// Joins with single spaces and leaves none at the end, so Times("00", 3) is "00 00 00" and the
// strings built from it add their own separators.
std::string Times(const std::string& hexByte, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " " : "") + hexByte;
    return out;
}
// Address, author, contact list, entrance block and extra-info count of a landmark that holds none.
const std::string kEmptyTail = Times("00", 19) + " 00 00 00 00";

// The icon database holds the icons 5 and 1234; the SDK's uid factory answers for it.
class KnownIcons : public icon::Service {
public:
    // The uid factory is given to the base class, so an extra icon read from a body is made from
    // its stored uid.
    KnownIcons() : icon::Service(&qorImpl::SDK::CreateIconFromIconUid) {}
    // A uid outside these two gets -11, which is how a body can name an icon that does not exist.
    int HasIcon(int id) const override { return id == 5 || id == 1234 ? 0 : -11; }
};

class LandmarkBody : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_icons = std::make_unique<KnownIcons>();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        // The registry holds a plain pointer to the icons, so it is reset before them in TearDown.
        m_registry->Lend(m_registry->m_pIconService, static_cast<icon::Service*>(m_icons.get()));
    }
    void TearDown() override
    {
        m_registry.reset();
        m_icons.reset();
        FakeSdkTest::TearDown();
    }

    // Gives the written body as hex pairs separated by spaces, the form the expected strings use.
    // EXPECT is used because ASSERT cannot leave a function that returns a value.
    static std::string Body(const CLandmark& l)
    {
        pz::BinMem mem;
        EXPECT_TRUE(l.WriteBody(mem));
        return Hex(mem);
    }
    // Hands back the result of ReadBody unchecked, because several tests expect the read to fail.
    static bool Read(CLandmark& l, const std::string& hex)
    {
        pz::BinMem mem;
        qortest::Fill(mem, qortest::BytesOfHex(hex));
        return l.ReadBody(mem);
    }
    // A landmark without an extra icon is reported as 0xFFFFFFFF, the same value its body holds in
    // the icon field.
    static unsigned ExtraIconUid(const CLandmark& l)
    {
        const qor::IIcon* held = l.GetExtraIcon().GetIcon();
        return held ? unsigned(held->GetUid()) : 0xFFFFFFFFu;
    }
    static std::vector<std::string> Extras(const CLandmark& l)
    {
        std::vector<std::string> out;
        for (int i = 0; i < l.GetExtraInfo().GetCount(); ++i)
            out.push_back(Utf8(*l.GetExtraInfo().GetItem(i)));
        return out;
    }
    // A failing ASSERT ends this helper and not the calling test, which goes on with the item
    // missing.
    static void AddExtra(CLandmark& l, const char16_t* text)
    {
        ASSERT_EQ(l.GetExtraInfo().AppendItem(CString(text, -1)), 0);
    }
    // A landmark with a field of every kind: the body of FullBody.
    static void FillFull(CLandmark& l)
    {
        l.SetName(CString(u"Name", -1));
        l.SetCoordinates(CCoordinates(48.1, 11.5, 1.0));
        l.SetExtraIcon(icon::IconImpl(1234));
        l.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(1.5, -2.25, 10.0), 300));
        l.GetAddress().SetFieldName(CString(u"12", -1), qor::AF_StreetNumber);
        l.SetAuthor(CString(u"Al", -1));
        l.GetContactInfo().AddField(qor::EContactInfoFieldType(2), CString(u"w", -1), CString(u"N", -1));
        l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(3), CCoordinates(1.0, 2.0, 0.0));
        AddExtra(l, u"x");
        AddExtra(l, u"yz");
    }
    static const std::string& FullBody()
    {
        // Coordinates and altitudes are signed 32-bit numbers, low byte first, in units of 1e-7:
        // 1.5 becomes 15000000, or C0 E1 E4 00. The radius 300 is a var-int, AC 02. A string
        // starts with four times its byte count, so "Al" is 08 41 6C, and the contact count 1 and
        // type 2 are stored as 04 and 08 in the same way. The counts of entrances and extra info
        // are plain.
        static const std::string body = "02 01"                                       // version, revision
                                        " D2 04 00 00"                                // extra icon 1234
                                        " 80 96 98 00"                                // altitude 1.0 m
                                        " 01 C0 E1 E4 00 60 AD A8 FE 00 E1 F5 05 AC 02" // circle, 300 m
                                        " " + Times("00", 6) + " 08 31 32 " + Times("00", 12) + // address
                                        " 08 41 6C"                                   // author
                                        " 04 04 4E 04 77 08"                          // contact: N, w, 2
                                        " 01 03 80 96 98 00 00 2D 31 01 00 00 00 00"  // one entrance
                                        " 02 04 78 08 79 7A";                         // extra info
        return body;
    }

    std::unique_ptr<KnownIcons> m_icons;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
};

TEST_F(LandmarkBody, FieldByFieldAndBack)
{
    // Goes both ways against fixed bytes. A round trip alone would not notice a change made to
    // writer and reader alike, which would leave stored bodies unreadable.
    CLandmark written;
    FillFull(written);
    ASSERT_EQ(Body(written), FullBody()) << "no name, latitude or longitude: they have columns of their own";

    CLandmark read;
    ASSERT_TRUE(Read(read, FullBody()));
    EXPECT_EQ(ExtraIconUid(read), 1234u);
    EXPECT_EQ(read.GetCoordinates().GetAltitude(), 1.0);
    // The body carries no latitude, so a fresh landmark keeps its "no position" value after the
    // read.
    EXPECT_EQ(read.GetCoordinates().GetLatitude(), qorImpl::kNoPosition);
    ASSERT_NE(read.GetGeographicArea(), nullptr);
    EXPECT_TRUE(read.GetGeographicArea()->Equals(*written.GetGeographicArea()));
    EXPECT_TRUE(read.GetAddress().Equals(written.GetAddress()));
    EXPECT_EQ(Utf8(read.GetAuthor()), "Al");
    EXPECT_TRUE(read.GetContactInfo().Equals(written.GetContactInfo()));
    ASSERT_NE(read.GetEntrances(), nullptr);
    ASSERT_EQ(read.GetEntrances()->GetCount(), 1);
    EXPECT_EQ(read.GetEntrances()->GetType(0), 3);
    EXPECT_TRUE(read.GetEntrances()->GetCoordinates(0)->Equals(CCoordinates(1.0, 2.0, 0.0)));
    EXPECT_EQ(Extras(read), (std::vector<std::string>{"x", "yz"}));
    // Writing the landmark just read gives the same bytes, so nothing was lost that the single
    // checks above do not look at.
    EXPECT_EQ(Body(read), FullBody());
}

TEST_F(LandmarkBody, AreaKindsAndTheirForms)
{
    qorImpl::CTileCollectionGeographicArea tiles;
    // Set out of order on purpose: the body lists 5, 300 and 0x12345678. Var-ints carry seven bits
    // a byte, lowest group first, with the top bit set while more follow: 300 is 44 + 2 * 128,
    // hence AC 02.
    tiles.SetTilesList({0x12345678u, 300u, 5u});
    qorImpl::CPolygonGeographicArea polygon;
    // A vertex is longitude first, then latitude, and has no altitude, so it takes 8 bytes where a
    // full coordinate takes 12.
    polygon.SetVertices({{11.5, 48.1}, {11.7, 47.9}, {3.25, -0.5}});
    const qorImpl::CRectangleGeographicArea rectangle(CCoordinates(48.2, 11.5, 0.0), CCoordinates(47.9, 11.7, 0.0));
    const struct {
        const char* what;
        const qor::IGeographicArea* area;
        std::string bytes;
    } cases[] = {
        {"a rectangle: two coordinates", &rectangle,
         "02 80 BC BA 1C C0 C2 DA 06 00 00 00 00 C0 F5 8C 1C 40 47 F9 06 00 00 00 00"},
        {"a polygon: count, then longitude and latitude per vertex", &polygon,
         "03 03 C0 C2 DA 06 40 7A AB 1C 40 47 F9 06 C0 F5 8C 1C 20 E9 EF 01 C0 B4 B3 FF"},
        {"a tile collection: count and var-int ids, ascending", &tiles, "04 03 05 AC 02 F8 AC D1 91 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLandmark written;
        written.SetGeographicArea(*c.area);
        // Ahead of the area stand the pair 02 01, the icon field FF FF FF FF for no extra icon,
        // and an altitude of 0. The area begins with its kind byte.
        ASSERT_EQ(Body(written), "02 01 FF FF FF FF 00 00 00 00 " + c.bytes + " " + kEmptyTail);
        CLandmark read;
        ASSERT_TRUE(Read(read, Body(written)));
        EXPECT_EQ(read.GetGeographicArea()->Type(), c.area->Type());
        EXPECT_TRUE(read.GetGeographicArea()->Equals(*c.area));
    }
}

TEST_F(LandmarkBody, WithoutAnAreaAnEmptyRectangleAtTheMarker)
{
    CLandmark empty;
    // 00 00 00 80 is the lowest signed 32-bit number, which reads back as -214.7483648. It stands
    // in latitude and longitude, followed by an altitude of 0.
    const std::string marker = "00 00 00 80 00 00 00 80 00 00 00 00";
    EXPECT_EQ(Body(empty), "02 01 FF FF FF FF 00 00 00 00 02 " + marker + " " + marker + " " + kEmptyTail);

    CLandmark read;
    // Holding a circle first shows that the rectangle of the body replaces the old area, although
    // that rectangle is empty.
    read.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(1.0, 1.0, 0.0), 10));
    ASSERT_TRUE(Read(read, Body(empty)));
    ASSERT_EQ(read.GetGeographicArea()->Type(), qor::EGAT_Rectangle);
    const auto& box = static_cast<const qorImpl::CRectangleGeographicArea&>(*read.GetGeographicArea());
    for (const CCoordinates* corner : {&box.TopLeft(), &box.BottomRight()}) {
        // The marker comes back as a number and is not turned into "no position" again, so code
        // that tests a corner against kNoPosition will not recognise it.
        EXPECT_EQ(corner->GetLatitude(), -214.7483648);
        EXPECT_EQ(corner->GetLongitude(), -214.7483648);
        EXPECT_EQ(corner->GetAltitude(), 0.0);
    }
}

// The reach is that of a signed 32-bit number divided by 1e7, from -214.7483648 to 214.7483647. An
// altitude of 300 would need 3000000000 and is stored as the marker. The lowest value shares its
// bytes with the marker, so a reader cannot tell the two apart.
TEST_F(LandmarkBody, AltitudeIsAScaledValue)
{
    const struct {
        double altitude;
        const char* bytes;
        double back;
    } cases[] = {
        {-10.5, "C0 D3 BD F9", -10.5},
        {100.25, "A0 EF C0 3B", 100.25},
        {0.0, "00 00 00 00", 0.0},
        {214.7483647, "FF FF FF 7F", 214.7483647},
        {-214.7483648, "00 00 00 80", -214.7483648},
        // Beyond the field's reach, either way: the marker.
        {300.0, "00 00 00 80", -214.7483648},
        {-300.0, "00 00 00 80", -214.7483648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.altitude);
        CLandmark written;
        written.SetCoordinates(CCoordinates(1.0, 2.0, c.altitude));
        const std::string body = Body(written);
        // Six bytes stand ahead of the altitude, two for the pair and four for the icon. At three
        // characters a byte it starts at 18, and its four bytes take 11 characters.
        EXPECT_EQ(body.substr(18, 11), c.bytes);
        CLandmark read;
        ASSERT_TRUE(Read(read, body));
        EXPECT_EQ(read.GetCoordinates().GetAltitude(), c.back);
    }
}

TEST_F(LandmarkBody, ValuesBeyondTheFieldInsideTheBodyToo)
{
    CLandmark shape;
    qorImpl::CPolygonGeographicArea polygon;
    // The longitude of 250 is out of reach and becomes the marker; the latitude beside it is
    // stored on its own and survives.
    polygon.SetVertices({{250.0, 1.0}});
    shape.SetGeographicArea(polygon);
    CLandmark back;
    ASSERT_TRUE(Read(back, Body(shape)));
    const auto& vertices = static_cast<const qorImpl::CPolygonGeographicArea&>(*back.GetGeographicArea()).GetVertices();
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].x, -214.7483648);
    EXPECT_EQ(vertices[0].y, 1.0);

    CLandmark written;
    // The same limit applies to altitudes nested in the body: -1000 in the centre of the circle
    // and 250 in the entrance both come back as the marker.
    written.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(1.0, 2.0, -1000.0), 5));
    written.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(1.0, 2.0, 250.0));
    CLandmark read;
    ASSERT_TRUE(Read(read, Body(written)));
    const auto& circle = static_cast<const qorImpl::CCircleGeographicArea&>(*read.GetGeographicArea());
    EXPECT_EQ(circle.GetCentre().GetAltitude(), -214.7483648);
    EXPECT_EQ(circle.GetCentre().GetLatitude(), 1.0);
    EXPECT_EQ(read.GetEntrances()->GetCoordinates(0)->GetAltitude(), -214.7483648);
}

TEST_F(LandmarkBody, EntranceBlock)
{
    CLandmark none;
    // Called for its effect: it makes the entrance object without adding an entry to it.
    none.GetEntrancesAccess();
    EXPECT_EQ(Body(none), Body(CLandmark())) << "an empty entrance object writes the block of none";

    CLandmark full;
    // The loop index also serves as the type, so the entries differ and the last one can be
    // recognised after the read.
    for (int i = 0; i < qorImpl::CLandmark::CEntranceLocations::kMaxStoredEntries; ++i)
        full.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(i), CCoordinates(0.0, 0.0, 0.0));
    // The 56 bytes are 2 for the pair, 4 for the icon, 4 for the altitude, 1 for the area kind, 24
    // for the rectangle, 19 for the address, 1 for the author and 1 for the contacts. An entry is
    // a type byte and three 4-byte values, 13 in all.
    pz::BinMem mem;
    ASSERT_TRUE(full.WriteBody(mem));
    // 56 bytes ahead of the block (an empty rectangle, an empty address), 13 an entry, and the
    // extra-info count behind it.
    ASSERT_EQ(mem.GetSize(), 56 + 1 + 255 * 13 + 1);
    // Offset 56 is the count byte of the block, at its highest value here.
    EXPECT_EQ(static_cast<const unsigned char*>(mem.GetBuffer())[56], 0xFF);
    // Writing leaves the position behind the last byte, so the read needs it set back to the
    // start.
    mem.SeekStart();
    CLandmark read;
    ASSERT_TRUE(read.ReadBody(mem));
    ASSERT_EQ(read.GetEntrances()->GetCount(), 255);
    // The type is one byte read without a sign; read as signed, 254 would come back as -2.
    EXPECT_EQ(read.GetEntrances()->GetType(254), 254);
}

// The count is one byte: a wrapped one would hide every later field of the body.
TEST_F(LandmarkBody, MoreThan255EntrancesAreRefused)
{
    CLandmark crowded;
    // One more than a byte can count: 256 would be stored as 0, and the entries behind it would be
    // taken for other fields.
    for (int i = 0; i < 256; ++i)
        crowded.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(0.0, 0.0, 0.0));
    AddExtra(crowded, u"kept");
    pz::BinMem mem;
    // The write fails after the earlier fields have gone out, so the caller has to look at the
    // result: the memory is not empty and holds the front of a body.
    EXPECT_FALSE(crowded.WriteBody(mem));
    EXPECT_EQ(mem.GetSize(), 56) << "nothing of the block";
}

// The pair (0, 1) means a bare rectangle, without icon, altitude or kind byte. (2, 1) has the icon
// field ahead of the altitude. The other pairs tried here start with the altitude, followed by the
// kind byte and the area.
TEST_F(LandmarkBody, LayoutsByTheLeadingPair)
{
    const std::string rect = "80 BC BA 1C C0 C2 DA 06 00 00 00 00 C0 F5 8C 1C 40 47 F9 06 00 00 00 00";
    const qorImpl::CRectangleGeographicArea box(CCoordinates(48.2, 11.5, 0.0), CCoordinates(47.9, 11.7, 0.0));
    const qorImpl::CCircleGeographicArea ring(CCoordinates(1.0, 2.0, 0.0), 300);
    // The circle's bytes without a kind byte: 1.0, 2.0, 0.0 and the var-int 300. The reader uses
    // this form when the kind is unknown and the landmark already holds a circle.
    const std::string ringForm = "80 96 98 00 00 2D 31 01 00 00 00 00 AC 02";
    const struct {
        const char* what;
        std::string body;
        const qor::IGeographicArea* area;
        double altitude;
        // 77 means the icon held before the read is untouched. 0xFFFFFFFF means the field was
        // present but named uid 999, which has no icon, and the held one was dropped.
        unsigned extraIcon;
    } cases[] = {
        {"(0, 1): a rectangle and nothing before it", "00 01 " + rect + " " + kEmptyTail, &box, 5.0, 77},
        {"(2, 1) with a known icon", "02 01 D2 04 00 00 A0 EF C0 3B 02 " + rect + " " + kEmptyTail, &box, 100.25, 1234},
        {"(2, 1) with an icon there is none of", "02 01 E7 03 00 00 A0 EF C0 3B 02 " + rect + " " + kEmptyTail, &box,
         100.25, 0xFFFFFFFFu},
        {"(1, 1): no extra icon field", "01 01 A0 EF C0 3B 02 " + rect + " " + kEmptyTail, &box, 100.25, 77},
        {"(3, 9) likewise", "03 09 A0 EF C0 3B 02 " + rect + " " + kEmptyTail, &box, 100.25, 77},
        {"a kind outside 1 to 4 reads into the area held", "01 01 A0 EF C0 3B 09 " + ringForm + " " + kEmptyTail,
         &ring, 100.25, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLandmark l;
        // Filled beforehand with values that differ from those in the bodies, so a field the
        // layout leaves out can be told from one that was read.
        l.SetCoordinates(CCoordinates(10.0, 20.0, 5.0));
        l.SetExtraIcon(icon::IconImpl(77));
        l.SetGeographicArea(qorImpl::CCircleGeographicArea(CCoordinates(9.0, 9.0, 0.0), 1));
        ASSERT_TRUE(Read(l, c.body));
        EXPECT_EQ(l.GetGeographicArea()->Type(), c.area->Type());
        EXPECT_TRUE(l.GetGeographicArea()->Equals(*c.area));
        EXPECT_EQ(l.GetCoordinates().GetAltitude(), c.altitude);
        EXPECT_EQ(l.GetCoordinates().GetLatitude(), 10.0) << "latitude and longitude stay";
        EXPECT_EQ(ExtraIconUid(l), c.extraIcon);
    }
}

// Entrances whose copy fails.
class RefusingEntrances : public CLandmark::CEntranceLocations {
public:
    bool Assign(const qor::IEntranceLocations&) override { return false; }
};
class LandmarkOfRefusingEntrances : public CLandmark {
public:
    // The reader gets its target through this virtual call, so the refusing object receives the
    // entries from the body.
    qor::IEntranceLocations* GetEntrancesAccess() override { return &m_refusing; }
    RefusingEntrances m_refusing;
};

TEST_F(LandmarkBody, ReadOverWhatTheLandmarkHolds)
{
    // Two entries: type 7 at (1.0, 2.0, 0.0) and type 8 at (2.0, 1.0, 0.0). Swapped coordinates
    // show that the entries are not mixed up.
    const std::string twoEntrances = "02 07 80 96 98 00 00 2D 31 01 00 00 00 00 08 00 2D 31 01 80 96 98 00 00 00 00 00";
    // A (1, 1) body up to the entrance block: altitude 0, a rectangle of zeros, an empty address,
    // no author and no contacts. A test appends the entrance block and the extra info.
    const std::string head = "01 01 00 00 00 00 02 " + Times("00", 24) + " " + Times("00", 19) + " 00 00 ";
    CLandmark l;
    l.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(5.0, 5.0, 0.0));
    AddExtra(l, u"a");
    AddExtra(l, u"b");
    // An entrance count of 0, then one extra-info item, "c". The two lists behave differently on a
    // second read: extra info grows, entrances stay or are exchanged as a whole.
    ASSERT_TRUE(Read(l, head + "00 01 04 63"));
    EXPECT_EQ(Extras(l), (std::vector<std::string>{"a", "b", "c"})) << "appended behind those held";
    ASSERT_EQ(l.GetEntrances()->GetCount(), 1) << "a block without entries leaves them";
    EXPECT_EQ(l.GetEntrances()->GetType(0), 1);

    ASSERT_TRUE(Read(l, head + twoEntrances + " 00"));
    ASSERT_EQ(l.GetEntrances()->GetCount(), 2) << "a block with entries replaces them";
    EXPECT_EQ(l.GetEntrances()->GetType(0), 7);
    EXPECT_EQ(l.GetEntrances()->GetType(1), 8);
    EXPECT_TRUE(l.GetEntrances()->GetCoordinates(1)->Equals(CCoordinates(2.0, 1.0, 0.0)));

    LandmarkOfRefusingEntrances refusing;
    // The extra info behind the entrances is well formed, so its absence afterwards shows that the
    // failed copy ended the read.
    EXPECT_FALSE(Read(refusing, head + twoEntrances + " 01 04 63"));
    EXPECT_EQ(refusing.GetExtraInfo().GetCount(), 0) << "the read stops at the copy";
}

TEST_F(LandmarkBody, AFailedReadKeepsWhatItHasRead)
{
    const std::string full = qortest::BytesOfHex(FullBody());
    // Stops one byte short of the whole body, so each cut-off version must be refused, the empty
    // one included.
    for (size_t n = 0; n < full.size(); ++n) {
        CLandmark l;
        pz::BinMem mem;
        qortest::Fill(mem, full.substr(0, n));
        EXPECT_FALSE(l.ReadBody(mem)) << n << " bytes";
    }

    // Cut inside the author: the address is read, the author promises more than is there.
    const std::string cut = FullBody().substr(0, FullBody().find("08 41 6C") + 5);
    // The cut keeps "08 41": the prefix announces two bytes and one is there. The landmark is
    // filled first to show which fields a failed read has already changed.
    CLandmark l;
    l.GetAddress().SetFieldName(CString(u"Z", -1), qor::AF_Extension);
    l.SetAuthor(CString(u"Old", -1));
    l.GetContactInfo().AddField(qor::EContactInfoFieldType(0), CString(u"1", -1), CString(u"T", -1));
    EXPECT_FALSE(Read(l, cut));
    // The address is replaced as a whole before the failure, so an old field that is empty in the
    // body is gone.
    EXPECT_EQ(Utf8(l.GetAddress().GetFieldName(qor::AF_Extension)), "");
    EXPECT_EQ(Utf8(l.GetAddress().GetFieldName(qor::AF_StreetNumber)), "12");
    // The author is taken over once it has been read completely, and the contacts behind it are
    // not reached, so both keep their old values.
    EXPECT_EQ(Utf8(l.GetAuthor()), "Old");
    EXPECT_EQ(l.GetContactInfo().GetFieldsCount(), 1);

    // Cut inside the second extra-info string: the first is appended, no half of the second.
    CLandmark e;
    AddExtra(e, u"held");
    // Dropping three characters removes the last byte, 7A, and leaves "yz" one byte short. Items
    // are appended one at a time, so "x" is already in the list when the read fails.
    EXPECT_FALSE(Read(e, FullBody().substr(0, FullBody().size() - 3)));
    EXPECT_EQ(Extras(e), (std::vector<std::string>{"held", "x"}));
}

} // namespace LandmarkBody_test
} // namespace
