/*
 * Checks how marker collections and their render settings become bytes and come back, against byte
 * strings written by hand as well as by round trips. The serializers write a message into a memory
 * stream, and Decode drives a reader object that fills a collection core or a settings struct. Two
 * outer forms carry these messages: a stream record holding markers and settings behind their
 * lengths, and a data buffer holding one markers message. Malformed input, refused output and a
 * message of the wrong kind must end in an error, and a failed buffer read must leave the
 * collection's type, name and markers as they were.
 */
#include "support/AnyIconDatabase.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MarkerTestSupport.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Engine/ApiImpl/MarkerRenderSettings.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MarkerCollectionSerializer_test {

namespace {

using Bytes = std::vector<unsigned char>;
using Point = pz::Vec2<int>;
using qorImpl::CMarker;
using qorImpl::CMarkerCollection;
using qorImpl::CMarkerCollectionCore;
using qorImpl::CMarkerCore;

// Point collection "A": one unnamed marker whose part is latitude 1, longitude 2.
const Bytes kExample = {0x03, 0x08, 0x00, 0x12, 0x01, 0x41, 0x1A, 0x10, 0x12, 0x0E, 0x0A, 0x0C, 0x01,
                        0x00, 0x00, 0x00, 0x00, 0xA8, 0x61, 0x00, 0x00, 0xD4, 0x30, 0x00, 0x04};
// The type is written even when it is 0, while an empty name and an empty marker list leave no
// bytes at all. The result is 4 bytes long, which is the length the record tests put in front of
// it.
const Bytes kEmptyPoints = {0x03, 0x08, 0x00, 0x04};
const Point kLat1Lon2(6400000, 3200000);

// Takes the whole content of the stream whatever its position, so a stream can be compared right
// after it was written, without a rewind.
Bytes BytesOf(const pz::BinMem& mem)
{
    const unsigned char* p = static_cast<const unsigned char*>(mem.GetBuffer());
    return p ? Bytes(p, p + mem.GetSize()) : Bytes();
}

// The stream comes back rewound, because the record form of Deserialize reads from where the
// stream stands and, unlike Decode, its callers here do not rewind it themselves.
pz::BinMem MemOf(const Bytes& bytes)
{
    pz::BinMem mem;
    // An empty vector may hand out a null data pointer, so nothing is written for it and the
    // stream just stays empty.
    if (!bytes.empty())
        mem.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    mem.SeekStart();
    return mem;
}

// Each inner list is one part. An empty outer list gives a marker without parts, which is not the
// same as one part without points: the writer drops the first when it is also unnamed, but stores
// the second.
CMarker MakeMarker(const char* name, const std::vector<std::vector<Point>>& parts)
{
    return qortest::MarkerOfParts(name, parts);
}

// Returns the stored coordinates as they are, including the repeated first point of a closed ring,
// which the part's own Size() leaves out.
std::vector<Point> PointsOf(const CMarkerCore::TPart& part)
{
    return std::vector<Point>(part.coordinates.begin(), part.coordinates.end());
}

// Runs a reader over the stream from its start, so a stream that was just written can be passed in
// directly. The reader fills its target as fields arrive, which means that the target may be
// partly filled when the result is eFailed.
template <class R> pz::DecStat Decode(R& reader, pz::BinMem& wire)
{
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reader));
    EXPECT_TRUE(dec);
    wire.SeekStart();
    // The expectation above does not stop the test, so a missing decoder has to be turned into a
    // failure here before it is dereferenced.
    return dec ? dec->decode_all(wire) : pz::eFailed;
}

// The images are unset and the second argument, the grouping zoom level, reuses the same constant
// as a number. 50 and 300 are the upper counts of the low and medium density groups.
qor::MarkerCollectionRenderSettings DefaultSettings()
{
    return qor::MarkerCollectionRenderSettings(qor::Image(qor::kNoImageId), qor::kNoImageId, qor::Image(qor::kNoImageId),
                                               50, qor::Image(qor::kNoImageId), 300, qor::Image(qor::kNoImageId));
}

class MarkerFileTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since Sdk() on the next line needs the fake SDK in
        // place.
        FakeSdkTest::SetUp();
        Sdk().m_pIconDatabase = &m_Icons;
    }
    // The SDK only gets this object's address. As a member of the fixture it outlives the test
    // body and TearDown, so the pointer stays good for as long as a test can use it.
    qortest::AnyIconDatabase m_Icons;
};

} // namespace

// Each message is checked in both directions on its own: the writer against the fixed bytes, then
// the reader fed from those same bytes and not from the writer's output. A mistake made alike in
// writer and reader therefore cannot cancel out.
TEST_F(MarkerFileTest, GoldenMessagesBothWays)
{
    struct Case {
        const char* what;
        qor::EMarkerType type;
        const char16_t* name;
        std::vector<CMarker> markers;
        Bytes wire;
    };
    // In the polygon case the type 2 is zig-zag coded as 0x04. The marker field has 11 bytes
    // (0x0B): 3 for the name and 8 for the part, whose 4-byte blob holds nothing but the count 0.
    Case cases[] = {
        {"the example", qor::MT_Point, u"A", {MakeMarker("", {{kLat1Lon2}})}, kExample},
        {"empty unnamed points", qor::MT_Point, u"", {}, kEmptyPoints},
        {"polygon type, a named marker with an empty part", qor::MT_Polygon, u"", {MakeMarker("m", {{}})},
         {0x03, 0x08, 0x04, 0x1A, 0x0B, 0x0A, 0x01, 'm', 0x12, 0x06, 0x0A, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(c.type);
        core->SetName(pz::StringW(c.name));
        for (const CMarker& m : c.markers)
            ASSERT_TRUE(core->AddMarker(m));
        pz::BinMem out;
        ASSERT_TRUE(qorImpl::TSerializer::Serialize(*core, out, false));
        EXPECT_EQ(BytesOf(out), c.wire);

        // The core starts as a polyline, a type that none of the cases has, so the type found
        // afterwards must have come from the message.
        pz::shared_ptr<CMarkerCollectionCore> back = CMarkerCollectionCore::Create(qor::MT_Polyline);
        qorImpl::TDeserializer reader(back);
        pz::BinMem wire = MemOf(c.wire);
        ASSERT_EQ(Decode(reader, wire), pz::eDone);
        EXPECT_FALSE(reader.IsSketches());
        EXPECT_EQ(back->GetType(), c.type);
        EXPECT_EQ(std::u16string(back->GetName().GetString()), std::u16string(c.name));
        // Stops the test on a mismatch, because the loop uses the same index for the expected
        // markers and would run past their end.
        ASSERT_EQ(back->GetMarkerCount(), c.markers.size());
        for (unsigned i = 0; i < back->GetMarkerCount(); ++i) {
            const CMarkerCore* got = back->GetMarker(i)->GetCore();
            const CMarkerCore* want = c.markers[i].GetCore().get();
            EXPECT_NE(got, want) << "a read marker has a core of its own";
            EXPECT_STREQ(got->m_name.GetPtr(), want->m_name.GetPtr());
            ASSERT_EQ(got->m_parts.size(), want->m_parts.size());
            for (size_t k = 0; k < got->m_parts.size(); ++k)
                EXPECT_EQ(PointsOf(got->m_parts[k]), PointsOf(want->m_parts[k]));
        }
    }
}

// Covers what does not survive as it was added: a marker with nothing in it disappears, and an
// open ring of a polygon collection comes back closed.
TEST_F(MarkerFileTest, PartsAndMarkersReadBackAsTheMarkersKeepThem)
{
    pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Polygon);
    const std::vector<Point> triangle = {{0, 0}, {100, 0}, {0, 100}};
    ASSERT_TRUE(core->AddMarker(MakeMarker("", {})));                      // not written
    ASSERT_TRUE(core->AddMarker(MakeMarker("tri", {triangle, {{5, 6}}}))); // closes; single point stays one
    pz::BinMem out;
    ASSERT_TRUE(qorImpl::TSerializer::Serialize(*core, out, false));

    pz::shared_ptr<CMarkerCollectionCore> back = CMarkerCollectionCore::Create();
    qorImpl::TDeserializer reader(back);
    ASSERT_EQ(Decode(reader, out), pz::eDone);
    // Two markers were added, so the first one read is the second one written.
    ASSERT_EQ(back->GetMarkerCount(), 1u) << "a marker without name, parts or settings is not saved";
    const CMarkerCore* got = back->GetMarker(0)->GetCore();
    ASSERT_EQ(got->m_parts.size(), 2u);
    EXPECT_EQ(PointsOf(got->m_parts[0]), (std::vector<Point>{{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
    // The ring is stored with four coordinates but counts as three points, since the closing one
    // repeats the first.
    EXPECT_EQ(got->m_parts[0].Size(), 3u);
    EXPECT_EQ(PointsOf(got->m_parts[1]), (std::vector<Point>{{5, 6}}));
    EXPECT_EQ(got->m_parts[0].envelope, pz::Envelope<int>(0, 0, 100, 100, false));
    // The marker's area spans its parts. The second part's point (5, 6) lies inside the triangle's
    // envelope, so both rectangles are the same here.
    EXPECT_EQ(got->m_area, pz::Envelope<int>(0, 0, 100, 100, false));
}

TEST_F(MarkerFileTest, ReaderTakesAnyOrderAndPassesOverUnknownFields)
{
    // Name before type, an unknown varint field 9 and an unknown text field 7 in the marker.
    const Bytes wire = {0x03, 0x12, 0x01, 'Z', 0x48, 0x05, 0x1A, 0x16, 0x3A, 0x01, 'q', 0x12, 0x0E, 0x0A, 0x0C, 0x01,
                        0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0A, 0x01, 'n', 0x08, 0x02, 0x04};
    pz::shared_ptr<CMarkerCollectionCore> back = CMarkerCollectionCore::Create();
    qorImpl::TDeserializer reader(back);
    // Inside the marker field of 22 bytes (0x16) come the unknown text (3 bytes), the part (16)
    // and the name (3). The reader has to step over the text by its length to find the part behind
    // it.
    pz::BinMem mem = MemOf(wire);
    ASSERT_EQ(Decode(reader, mem), pz::eDone);
    // The type arrives last, as 0x02, which is zig-zag for 1. It must replace the type the core
    // was created with even though a marker has been read by then.
    EXPECT_EQ(back->GetType(), 1);
    EXPECT_EQ(std::u16string(back->GetName().GetString()), u"Z");
    ASSERT_EQ(back->GetMarkerCount(), 1u);
    EXPECT_STREQ(back->GetMarker(0)->GetCore()->m_name.GetPtr(), "n");
    EXPECT_EQ(PointsOf(back->GetMarker(0)->GetCore()->m_parts[0]), (std::vector<Point>{{7, 9}}));
}

// A part is a blob of a 4-byte count and then 8 bytes for each point. The count is not to be
// believed before it is compared with the blob's size, in arithmetic that cannot wrap: 0x20000000
// times 8 is 0 in 32 bits and would seem to fit.
TEST_F(MarkerFileTest, BlobsShortForTheirCountFailTheDecode)
{
    struct Case {
        const char* what;
        Bytes blob;
    };
    const Case cases[] = {
        {"count 0xFFFFFFFF in 4 bytes (count + 1 wraps)", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"count 0x20000000 (8 n wraps in 32 bits)", {0x00, 0x00, 0x00, 0x20, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"count 2 with one pair", {0x02, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"fewer than 4 bytes", {0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lengths are nested: for a blob of 12 bytes the part takes 14 with its key and
        // length, and the marker 16. Only the count inside the blob is wrong, so a failure can
        // come from nothing else. One byte is enough for each length, as all are below 128.
        Bytes wire = {0x03, 0x08, 0x00, 0x1A, static_cast<unsigned char>(c.blob.size() + 4), 0x12,
                      static_cast<unsigned char>(c.blob.size() + 2), 0x0A, static_cast<unsigned char>(c.blob.size())};
        wire.insert(wire.end(), c.blob.begin(), c.blob.end());
        wire.push_back(0x04);
        pz::shared_ptr<CMarkerCollectionCore> back = CMarkerCollectionCore::Create();
        qorImpl::TDeserializer reader(back);
        pz::BinMem mem = MemOf(wire);
        EXPECT_EQ(Decode(reader, mem), pz::eFailed);
        // A marker whose part fails must not be left behind in the collection, not even as an
        // empty one.
        EXPECT_EQ(back->GetMarkerCount(), 0u);
    }
}

// Fixes field numbers, order and coding of the settings message. Every field is written, zeros
// included, as the bytes 0x48 0x00 and 0x50 0x00 show.
TEST_F(MarkerFileTest, SettingsMessageGoldenBothWays)
{
    qor::MarkerCollectionRenderSettings s = DefaultSettings();
    s.pointsGroupingZoomLevel = 5;
    s.polylineInnerColor = qor::Rgba(1, 0, 0, 0);
    s.labelGroupTextHeightMM = 2.5;
    s.labelGroupTextColor = qor::Rgba(2, 0, 0, 0);
    s.labelingMode = 0;
    // The unset image as a plain varint: four bytes of seven set bits each and then 7, which gives
    // 0x7FFFFFFF.
    const Bytes unset = {0xFF, 0xFF, 0xFF, 0xFF, 0x07};
    Bytes wire = {0x03, 0x08, 0x0A};
    // The keys of fields 2 to 5, which hold the four images. Each is followed by the unset id.
    for (unsigned char key : {0x10, 0x18, 0x20, 0x28}) {
        wire.push_back(key);
        wire.insert(wire.end(), unset.begin(), unset.end());
    }
    // The group counts are zig-zag coded: 0x64 is 100 for 50, and 0xD8 0x04 is 88 + 4 * 128 = 600
    // for 300. Doubles are 8 bytes, low byte first. From field 16 on the key needs two bytes, so
    // 0x81 0x01 is field 16 as a double.
    const Bytes rest = {0x30, 0x64, 0x38, 0xD8, 0x04, 0x40, 0x01, 0x48, 0x00, 0x50, 0x00,
                        0x59, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x61, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x69, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 0xDF, 0x41, 0x70, 0x00, 0x78, 0x00,
                        0x81, 0x01, 0, 0, 0, 0, 0, 0, 0x04, 0x40, 0x88, 0x01, 0x02, 0x04};
    wire.insert(wire.end(), rest.begin(), rest.end());
    pz::BinMem out;
    ASSERT_TRUE(qorImpl::TSettingsSerializer::Serialize(s, out));
    EXPECT_EQ(BytesOf(out), wire);

    // Starts from values that differ from those in the message, so that each one checked below
    // must have been read.
    qor::MarkerCollectionRenderSettings back(qor::Image(7), 1, qor::Image(8), 2, qor::Image(9), 3, qor::Image(10));
    qorImpl::TSettingsDeserializer reader(back);
    pz::BinMem mem = MemOf(wire);
    ASSERT_EQ(Decode(reader, mem), pz::eDone);
    EXPECT_EQ(back.pointsGroupingZoomLevel, 5);
    EXPECT_TRUE(qorImpl::IsUnsetImage(back.image));
    EXPECT_TRUE(qorImpl::IsUnsetImage(back.highDensityPointsGroupIcon));
    EXPECT_EQ(back.lowDensityPointsGroupMaxCount, 50);
    EXPECT_EQ(back.mediumDensityPointsGroupMaxCount, 300);
    // The first component of a colour is the lowest byte of its value, so Rgba(1, 0, 0, 0) is
    // stored as 1.
    EXPECT_EQ(back.polylineInnerColor.Value(), 1u);
    EXPECT_EQ(back.polylineInnerSizeMM, 1.5);
    EXPECT_EQ(back.labelTextHeightMM, 2147483647.0);
    EXPECT_EQ(back.labelGroupTextHeightMM, 2.5);
    EXPECT_EQ(back.labelGroupTextColor.Value(), 2u);
}

TEST_F(MarkerFileTest, AbsentSettingsFieldsKeepTheCallersValues)
{
    // One icon object shared by all four images, so that a kept image can be told by its pointer
    // and not just by an equal id.
    const qor::Image mine(new icon::IconImpl(4321), qor::AdoptTag{});
    qor::MarkerCollectionRenderSettings back(mine, 1, mine, 2, mine, 3, mine);
    back.labelGroupTextHeightMM = 9.0;
    back.labelGroupTextColor = qor::Rgba(1, 2, 3, 4);
    back.labelingMode = 6;
    // Only field 1 (zig-zag 5).
    pz::BinMem mem = MemOf({0x03, 0x08, 0x0A, 0x04});
    qorImpl::TSettingsDeserializer reader(back);
    ASSERT_EQ(Decode(reader, mem), pz::eDone);
    EXPECT_EQ(back.pointsGroupingZoomLevel, 5);
    EXPECT_EQ(back.labelGroupTextHeightMM, 9.0);
    EXPECT_EQ(back.labelGroupTextColor, qor::Rgba(1, 2, 3, 4));
    EXPECT_EQ(back.labelingMode, 6);
    EXPECT_EQ(back.lowDensityPointsGroupMaxCount, 2);
    EXPECT_EQ(back.image.getConst(), mine.getConst()) << "an absent icon id keeps the caller's image";
    EXPECT_EQ(back.highDensityPointsGroupIcon.getConst(), mine.getConst());
}

// A record is an 8-byte length, the markers message, another 8-byte length and the settings
// message. Both lengths are stored low byte first.
TEST_F(MarkerFileTest, RecordsFrameBothMessagesBehindTheirLengths)
{
    std::unique_ptr<CMarkerCollection> c(CMarkerCollection::Produce(qor::MT_Point, nullptr));
    qor::MarkerCollectionRenderSettings s = DefaultSettings();
    s.labelGroupTextHeightMM = 3.0;
    pz::BinMem out;
    out.Write("xy", 2); // a record is appended where the stream stands
    ASSERT_EQ(c->Serialize(out, s), 0);
    pz::BinMem settingsOnly;
    ASSERT_TRUE(qorImpl::TSettingsSerializer::Serialize(s, settingsOnly));
    Bytes want = {'x', 'y', 4, 0, 0, 0, 0, 0, 0, 0};
    want.insert(want.end(), kEmptyPoints.begin(), kEmptyPoints.end());
    const Bytes tail = BytesOf(settingsOnly);
    const uint64_t l2 = tail.size();
    // Takes the length apart by shifting, so the expected bytes do not depend on the byte order of
    // the machine.
    for (int i = 0; i < 8; ++i)
        want.push_back(static_cast<unsigned char>(l2 >> (8 * i)));
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(BytesOf(out), want);
    EXPECT_EQ(out.Tell(), static_cast<long>(want.size())) << "the stream stands after the record";

    // Two records back to back read one after the other.
    ASSERT_EQ(c->Serialize(out, s), 0);
    // Skips the two bytes that were written ahead of the first record.
    out.Seek(2, pz::Stream::eSeekStart);
    for (int r = 0; r < 2; ++r) {
        CMarkerCollection read;
        qor::MarkerCollectionRenderSettings got = DefaultSettings();
        // Starts as true, so that the false expected below proves that Deserialize sets it.
        bool sketches = true;
        ASSERT_EQ(read.Deserialize(out, got, sketches), 0);
        EXPECT_FALSE(sketches);
        EXPECT_EQ(got.labelGroupTextHeightMM, 3.0);
        EXPECT_EQ(read.GetCount(), 0);
    }
    // Each read has to stop exactly behind its own record. One byte too many or too few in the
    // first would shift the lengths of the second.
    EXPECT_EQ(out.Tell(), out.GetSize());
}

TEST_F(MarkerFileTest, ShortOrIncompleteRecordsGiveMinus15)
{
    const Bytes settings = [] {
        pz::BinMem m;
        qorImpl::TSettingsSerializer::Serialize(DefaultSettings(), m);
        return BytesOf(m);
    }();
    // Builds a record whose first length is given apart from the message, so the two can disagree.
    // Without settings the record ends right after the markers message, before the second length.
    auto record = [&](uint64_t l1, const Bytes& msg, bool withSettings) {
        Bytes b;
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<unsigned char>(l1 >> (8 * i)));
        b.insert(b.end(), msg.begin(), msg.end());
        if (withSettings) {
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<unsigned char>(uint64_t(settings.size()) >> (8 * i)));
            b.insert(b.end(), settings.begin(), settings.end());
        }
        return b;
    };
    // Leaves off the closing 0x04. The length given with it matches the shortened bytes, so only
    // the message itself is incomplete.
    Bytes truncatedExample(kExample.begin(), kExample.end() - 1);
    Bytes trailing = kEmptyPoints;
    trailing.push_back(0x00);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"7 bytes of L1", {4, 0, 0, 0, 0, 0, 0}},
        {"L1 beyond the data", record(5, kEmptyPoints, false)},
        {"L1 near 2^64", record(~uint64_t(0), kEmptyPoints, false)},
        {"an unfinished message", record(truncatedExample.size(), truncatedExample, true)},
        {"a byte after the message inside L1", record(trailing.size(), trailing, true)},
        {"no L2", record(4, kEmptyPoints, false)},
        {"a settings message cut short", [&] {
             Bytes b = record(4, kEmptyPoints, true);
             b.pop_back();
             // Byte 12 is the low byte of the second length, behind 8 bytes of first length and 4
             // of message. Lowering it by one makes it fit the shortened data, so the read fails
             // on the missing end of the message and not on the length.
             b[12] = static_cast<unsigned char>(settings.size() - 1);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::BinMem in = MemOf(c.bytes);
        CMarkerCollection read;
        qor::MarkerCollectionRenderSettings got = DefaultSettings();
        bool sketches = false;
        EXPECT_EQ(read.Deserialize(in, got, sketches), -15);
    }
}

// Refuses its Nth write window (counted from 1; 0 refuses none) and serves every later one, so a
// write lost inside a marker is followed by an end key that does get written.
class RefusingWindowMem : public pz::BinMem {
public:
    explicit RefusingWindowMem(unsigned long refused) : m_refused(refused) {}
    // The count goes up before the comparison, so the first request is number 1 and a refused
    // number of 0 is never met. A refusal answers 0 bytes and leaves the output pointer alone.
    unsigned long GetWriteBuff(unsigned char** out, unsigned long n) override
    {
        if (++m_calls == m_refused)
            return 0;
        return pz::BinMem::GetWriteBuff(out, n);
    }
    // Public so that a run without refusals can tell the test how many windows there are to
    // refuse.
    unsigned long m_calls = 0;

private:
    unsigned long m_refused;
};

// A lost write must show in the result even when later writes succeed, and running out of room
// must show wherever it happens.
TEST_F(MarkerFileTest, WriterFailuresAreReported)
{
    {
        // Names longer than a window, so every marker asks the output for windows of its own.
        pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create();
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(core->AddMarker(MakeMarker(std::string(300, char('a' + i)).c_str(), {{{i, i}}})));
        // This run refuses nothing. It only counts the windows, which sets the range of the loop
        // below.
        RefusingWindowMem clean(0);
        ASSERT_TRUE(qorImpl::TSerializer::Serialize(*core, clean, false));
        ASSERT_GT(clean.m_calls, 4ul);
        for (unsigned long refused = 1; refused <= clean.m_calls; ++refused) {
            SCOPED_TRACE(refused);
            RefusingWindowMem out(refused);
            EXPECT_FALSE(qorImpl::TSerializer::Serialize(*core, out, false));
        }
    }

    pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create();
    // Each marker takes at least 34 bytes: 8 for the name, 24 for the part with two points and 2
    // for key and length. The 20 of them need 680 or more, well above the largest room tried.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(core->AddMarker(MakeMarker("marker", {{{i, i}, {i + 1, i}}})));
    for (unsigned long room : {0ul, 3ul, 40ul, 200ul}) {
        SCOPED_TRACE(room);
        // One byte more than the stream is told of, so that the vector still has storage to point
        // at when the room is 0.
        std::vector<unsigned char> storage(room + 1);
        pz::BinMem fixed(storage.data(), room, true);
        EXPECT_FALSE(qorImpl::TSerializer::Serialize(*core, fixed, false));
    }
    CMarkerCollection c(core);
    std::vector<unsigned char> storage(64);
    // 50 bytes hold the first length and the start of the markers message, so the record breaks
    // off inside that message.
    pz::BinMem fixed(storage.data(), 50, true);
    EXPECT_EQ(c.Serialize(fixed, DefaultSettings()), -14);
}

// Makes icons of kind 1 only; asked whether it can, it answers with a mark, not an icon.
qor::IIcon* KindOneIcons(unsigned id, bool checkOnly)
{
    // The kind is in the top five bits: 0x08000123 has kind 1 and can be made, while 0x10000005
    // has kind 2 and cannot.
    if (id >> 27 != 1)
        return nullptr;
    // The mark only has to be non-null. It points to no object, so a caller that asked with
    // checkOnly must not dereference or release it.
    return checkOnly ? reinterpret_cast<qor::IIcon*>(1) : new icon::IconImpl(id);
}

TEST_F(MarkerFileTest, ImagesAreStoredAsTheIconServicesIds)
{
    qortest::ScopedRegistry registry;
    icon::Service service(&KindOneIcons);
    registry.Lend(registry.m_pIconService, &service);
    // An icon that could not be made again is stored as 0xFFFFFFFF, the same as no image. The
    // unset image keeps its own id although this service cannot make it, so a reader can still
    // tell it from a missing one.
    const struct {
        const char* what;
        qor::Image image;
        uint32_t stored;
    } cases[] = {
        {"an icon the service makes again", qor::Image(0x08000123), 0x08000123u},
        {"an icon it cannot make", qor::Image(0x10000005), 0xFFFFFFFFu},
        {"the unset image", qor::Image(qor::kNoImageId), static_cast<uint32_t>(qor::kNoImageId)},
        {"no image", qor::Image(), 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qorImpl::StoredIconIdOf(c.image), c.stored);
    }

    qor::MarkerCollectionRenderSettings written = DefaultSettings();
    written.image = qor::Image(0x08000123);
    pz::BinMem wire;
    ASSERT_TRUE(qorImpl::TSettingsSerializer::Serialize(written, wire));
    qor::MarkerCollectionRenderSettings read = DefaultSettings();
    qorImpl::TSettingsDeserializer reader(read);
    ASSERT_EQ(Decode(reader, wire), pz::eDone);
    ASSERT_TRUE(read.image.getConst());
    EXPECT_EQ(static_cast<unsigned>(read.image.getConst()->GetUid()), 0x08000123u);
}

// Settings are kept by marker id, and reading gives the markers new ids. The reader therefore has
// to tie each look to the marker it came with, which the second marker, having none, puts to the
// test.
TEST_F(MarkerFileTest, SketchesSettingsTravelWithNewIdsInOrder)
{
    pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Polyline);
    std::vector<CMarker> markers = {MakeMarker("a", {{{1, 1}}}), MakeMarker("b", {{{2, 2}}}),
                                    MakeMarker("c", {{{3, 3}}})};
    for (CMarker& m : markers)
        ASSERT_TRUE(core->AddMarker(m));
    qor::MarkerRenderSettings s;
    s.image = qor::Image(qor::kNoImageId);
    s.polylineInnerColor = qor::Rgba(9, 8, 7, 6);
    s.polylineInnerSizeMM = 4.0;
    s.labelingMode = 3;
    ASSERT_TRUE(core->AddMarkerSettings(markers[0].GetId(), s));
    // The first marker must still read back with 4.0, so the core has to hold a copy of the
    // settings and not refer to this variable.
    s.polylineInnerSizeMM = 6.0;
    ASSERT_TRUE(core->AddMarkerSettings(markers[2].GetId(), s));

    pz::BinMem plain;
    ASSERT_TRUE(qorImpl::TSerializer::Serialize(*core, plain, false));
    pz::BinMem sketches;
    ASSERT_TRUE(qorImpl::TSerializer::Serialize(*core, sketches, true));
    EXPECT_GT(sketches.GetSize(), plain.GetSize());

    pz::shared_ptr<CMarkerCollectionCore> back = CMarkerCollectionCore::Create();
    qorImpl::TDeserializer reader(back);
    ASSERT_EQ(Decode(reader, sketches), pz::eDone);
    EXPECT_TRUE(reader.IsSketches());
    ASSERT_EQ(back->GetMarkerCount(), 3u);
    // One entry for each marker in order; 0.0 stands for a marker without settings.
    const double sizes[] = {4.0, 0.0, 6.0};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int64_t id = back->GetMarker(i)->GetId();
        EXPECT_EQ(core->FindMarkerSettings(id), nullptr) << "new ids";
        const qor::MarkerRenderSettings* got = back->FindMarkerSettings(id);
        if (sizes[i] == 0.0) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->polylineInnerSizeMM, sizes[i]);
        EXPECT_EQ(got->polylineInnerColor, qor::Rgba(9, 8, 7, 6));
        EXPECT_EQ(got->labelingMode, 3);
        EXPECT_NE(got->labelTextHeightMM, qorImpl::kUnsetTextHeight) << "adjusted for the collection's kind";
    }
    // The plain message of the same core carries no looks, so neither the reader's flag nor the
    // new core may show any.
    pz::shared_ptr<CMarkerCollectionCore> none = CMarkerCollectionCore::Create();
    qorImpl::TDeserializer plainReader(none);
    ASSERT_EQ(Decode(plainReader, plain), pz::eDone);
    EXPECT_FALSE(plainReader.IsSketches());
    EXPECT_FALSE(none->HasMarkerSettings());
}

TEST_F(MarkerFileTest, BufferReadsChangeNothingUnlessTheMessageFits)
{
    // The source of a message with marker settings. It holds one marker, as kExample does, so a
    // successful read adds one in either case.
    pz::shared_ptr<CMarkerCollectionCore> withSettings = CMarkerCollectionCore::Create(qor::MT_Polyline);
    CMarker m = MakeMarker("s", {{{1, 2}}});
    ASSERT_TRUE(withSettings->AddMarker(m));
    qor::MarkerRenderSettings s;
    s.image = qor::Image(qor::kNoImageId);
    ASSERT_TRUE(withSettings->AddMarkerSettings(m.GetId(), s));
    pz::BinMem sketchBytes;
    ASSERT_TRUE(qorImpl::TSerializer::Serialize(*withSettings, sketchBytes, true));
    Bytes cut(kExample.begin(), kExample.end() - 1);
    cut[2] = 0x04; // a polygon message whose marker is read before the end is missing

    const struct {
        const char* what;
        bool sketches;
        Bytes wire;
        int result;
        // The collection holds one marker beforehand and a read adds to it: 2 means that the
        // message's marker came in, 1 that it was refused.
        unsigned markers;
    } cases[] = {
        {"plain from plain", false, kExample, 0, 2},
        {"sketches from sketches", true, BytesOf(sketchBytes), 0, 2},
        {"plain from a message with marker settings", false, BytesOf(sketchBytes), -15, 1},
        {"sketches from a plain message", true, kExample, -15, 1},
        {"a message cut short", false, cut, -15, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Point);
        core->SetName(pz::StringW(u"before"));
        CMarker held = MakeMarker("held", {{{5, 5}}});
        ASSERT_TRUE(core->AddMarker(held));
        if (c.sketches && c.result == 0) { // a sketches collection holding no settings yet takes none
            ASSERT_TRUE(core->AddMarkerSettings(held.GetId(), s));
        }
        std::unique_ptr<CMarkerCollection> target(c.sketches ? qorImpl::CMarkerSketches::Produce(qor::MT_Point, core)
                                                             : new CMarkerCollection(core));
        ASSERT_TRUE(target);
        // Taken only now, because producing a sketches collection renames the core it is given, so
        // the name set above may be gone already.
        const std::u16string name = core->GetName().GetString();
        qorImpl::CDataBuffer buffer(c.wire.data(), c.wire.size());
        EXPECT_EQ(target->Deserialize(buffer), c.result);
        EXPECT_EQ(core->GetMarkerCount(), c.markers);
        if (c.result != 0) {
            EXPECT_EQ(core->GetType(), qor::MT_Point) << "the type stays";
            EXPECT_EQ(std::u16string(core->GetName().GetString()), name);
        }
    }
}

// Uses the buffer form on both ends. The name has a letter outside ASCII, and the target starts as
// a point collection, so name and type must both come from the message.
TEST_F(MarkerFileTest, BufferFormsRoundTrip)
{
    pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Polygon);
    core->SetName(pz::StringW(u"Grün"));
    ASSERT_TRUE(core->AddMarker(MakeMarker("p", {{{0, 0}, {10, 0}, {0, 10}}})));
    CMarkerCollection c(core);
    qorImpl::CDataBuffer buffer;
    ASSERT_EQ(c.Serialize(buffer), 0);
    std::unique_ptr<CMarkerCollection> read(CMarkerCollection::Produce(qor::MT_Point, nullptr));
    ASSERT_EQ(read->Deserialize(buffer), 0);
    EXPECT_EQ(read->GetType(), qor::MT_Polygon);
    EXPECT_EQ(read->GetCount(), 1);
    EXPECT_EQ(std::u16string(read->GetCore()->GetName().GetString()), u"Grün");
    // Three points were added; the fourth is the first one repeated to close the ring.
    EXPECT_EQ(read->GetCore()->GetMarker(0)->GetCore()->m_parts[0].coordinates.size(), 4u);
}

} // namespace MarkerCollectionSerializer_test
} // namespace
