/*
 * Builds records in memory and checks what the engine's list readers make of them. Encode and
 * EncodeZones write records with nested encoders; LocationsReply and StringsReply tell the decoder
 * which field fills which list; Decode rewinds the buffer and runs the two together. Field numbers
 * link both sides, so a number changed in an encoder must change in its reply too. The timezone
 * test goes through SolutionDecoder instead, which fills its own list.
 */
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/StructValueLists.h>
#include <Timezone/SolutionDecoder.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace StructValueLists_test {

namespace {

using pz::StructDecoder;
using pz::StructEncoder;
using qorImpl::CStoreLocationReader;
using qorImpl::TStoreLocations;
using qorImpl::TStringVector;
using qortest::FakeMarker;

struct Location {
    long identifier;
    double longitude, latitude;
    const char* name;
    int number;
    const char* text;
    bool full; // every field written; else only the identifier
};

// A top-level record holding the locations as repeated field 3.
pz::BinMem Encode(const std::vector<Location>& locations)
{
    StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    bool ok = enc.begin();
    StructEncoder child{pz::shared_ptr<pz::Stream>()};
    // The parent and field number make each begin/end pair of this child one more element of field
    // 3, so a single child serves all the locations.
    child.m_parent = &enc;
    child.m_field = 3;
    for (const Location& l : locations) {
        // Identifiers go out as unsigned; -2 therefore travels as a huge value and has to come
        // back as -2 through the reader.
        ok = ok && child.begin() && child.encode<unsigned long>(1, static_cast<unsigned long>(l.identifier));
        if (l.full)
            ok = ok && child.encode<double>(2, l.longitude) && child.encode<double>(3, l.latitude) &&
                 child.encode<pz::StringA>(4, pz::StringA(l.name)) && child.encode<int>(5, l.number) &&
                 child.encode<pz::StringA>(6, pz::StringA(l.text));
        ok = ok && child.end();
    }
    EXPECT_TRUE(ok && enc.end());
    enc.commit();
    return pz::BinMem(enc.GetMem());
}

struct LocationsReply {
    TStoreLocations items;
    CStoreLocationReader reader;
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d) { return reader.AddTo(d, 3, items); }
    bool end() { return true; }
};

// Strings under field 1, each element's text under field 1 of its record; skipAll leaves out
// every element.
struct StringsReply {
    TStringVector items;
    bool skipAll = false;
    pz::StringA text;
    bool begin(bool&) { return true; }
    bool map(StructDecoder& d)
    {
        // text carries one string from the reading callback to the storing one. The last callback
        // clears it for each element, or an element without field 1 would store the text of the
        // one before.
        return d.add_struct_array<TStringVector>(
            1, items, [this](StructDecoder& n, TStringVector::iterator) { return n.add<pz::StringA>(1, text); },
            [this](TStringVector::iterator it) {
                return it->get() && it->get()->Assign(text.GetPtr() ? text.GetPtr() : "", -1) == 0;
            },
            [this](TStringVector::iterator, bool& skip) {
                skip = skipAll;
                text.SetString("");
                return true;
            });
    }
    bool end() { return true; }
};

// Without a decoder the result is eFailed, so the caller's check fails instead of a null pointer
// being used. Rewinding first lets one buffer be decoded twice, as the string test does.
template <class R> pz::DecStat Decode(R& reply, pz::BinMem& wire)
{
    std::unique_ptr<StructDecoder> dec(StructDecoder::create(reply));
    EXPECT_TRUE(dec);
    wire.SeekStart();
    return dec ? dec->decode_all(wire) : pz::eFailed;
}

class StructValueListsTest : public qortest::FakeSdkTest {
protected:
};

TEST_F(StructValueListsTest, EveryStoreLocationGetsOnePoint)
{
    const std::vector<Location> written = {
        {7, 13.4, 52.5, "Alexanderplatz", 3, "open late", true},
        {-2, 0, 0, "", 0, "", false},
        {9000000000L, -0.1, 51.5, "Soho", -4, "", true},
    };
    pz::BinMem wire = Encode(written);
    const int live = FakeMarker::Live();
    {
        LocationsReply reply;
        ASSERT_EQ(Decode(reply, wire), pz::eDone);
        ASSERT_EQ(reply.items.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            const Location& w = written[i];
            const qor::StoreLocation& got = reply.items[i];
            EXPECT_EQ(got.identifier, w.identifier);
            // Fields absent from the record are expected as 0 or empty, not as leftovers of the
            // full record decoded before it.
            EXPECT_EQ(got.number, w.full ? w.number : 0);
            const FakeMarker* marker = static_cast<const FakeMarker*>(got.getConst());
            ASSERT_NE(marker, nullptr);
            // Location -2 has no coordinates on the wire, yet it too must get its single point, at
            // 0, 0.
            ASSERT_EQ(marker->m_Points.size(), 1u);
            const FakeMarker::Point& p = marker->m_Points[0];
            // Longitude comes before latitude on the wire; swapped, the first location would show
            // 13.4 here instead of 52.5.
            EXPECT_NEAR(p.latitude, w.full ? w.latitude : 0.0, 1e-12) << "latitude from field 3";
            EXPECT_NEAR(p.longitude, w.full ? w.longitude : 0.0, 1e-12) << "longitude from field 2";
            EXPECT_EQ(p.altitude, 0.0);
            EXPECT_EQ(p.index, -1);
            EXPECT_EQ(p.part, 0);
            EXPECT_EQ(marker->m_Name, w.full ? w.name : "");
            EXPECT_EQ(got.text->ConvertToString(0, -1), w.full ? w.text : "");
        }
        EXPECT_FALSE(reply.items[0].text.isDefault());
        // Three locations hold three markers, the identifier-only one included; leaving the block
        // destroys reply, and the count must fall back to live.
        EXPECT_EQ(FakeMarker::Live(), live + 3);
    }
    EXPECT_EQ(FakeMarker::Live(), live) << "each location's marker freed with it";
}

TEST_F(StructValueListsTest, StringArraysAppendOrSkip)
{
    StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    StructEncoder child{pz::shared_ptr<pz::Stream>()};
    child.m_parent = &enc;
    child.m_field = 1;
    bool ok = enc.begin();
    for (const char* s : {"one", "two"})
        ok = ok && child.begin() && child.encode<pz::StringA>(1, pz::StringA(s)) && child.end();
    ASSERT_TRUE(ok && enc.end());
    enc.commit();
    pz::BinMem wire(enc.GetMem());

    StringsReply taken;
    ASSERT_EQ(Decode(taken, wire), pz::eDone);
    ASSERT_EQ(taken.items.size(), 2u);
    EXPECT_EQ(taken.items[0]->ConvertToString(0, -1), "one");
    EXPECT_EQ(taken.items[1]->ConvertToString(0, -1), "two");

    StringsReply skipped;
    skipped.skipAll = true;
    // The list starts with one entry, so size 1 afterwards shows both that decoding does not clear
    // it and that skipped elements leave no blank entries; appending them would give 3.
    skipped.items.push_back(qor::String("kept"));
    ASSERT_EQ(Decode(skipped, wire), pz::eDone);
    ASSERT_EQ(skipped.items.size(), 1u) << "the container as it was";
    EXPECT_EQ(skipped.items[0]->ConvertToString(0, -1), "kept");
}

struct Zone {
    const char* id;
    int utcOffset;
    std::vector<std::pair<int, int>> dst;
};

// The timezone table: zones under field 1, each with its transitions under field 3.
pz::BinMem EncodeZones(const std::vector<Zone>& zones)
{
    StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    StructEncoder zone{pz::shared_ptr<pz::Stream>()};
    zone.m_parent = &enc;
    zone.m_field = 1;
    // Three encoders form a chain: dst writes into zone, zone into enc. Each inner begin/end pair
    // must therefore fall inside its parent's.
    StructEncoder dst{pz::shared_ptr<pz::Stream>()};
    dst.m_parent = &zone;
    dst.m_field = 3;
    bool ok = enc.begin();
    for (const Zone& z : zones) {
        ok = ok && zone.begin() && zone.encode<pz::StringA>(1, pz::StringA(z.id)) && zone.encode<int>(2, z.utcOffset);
        // A zone without transitions writes no field 3 at all and must come back with an empty
        // list.
        for (const auto& t : z.dst)
            ok = ok && dst.begin() && dst.encode<int>(1, t.first) && dst.encode<int>(2, t.second) && dst.end();
        ok = ok && zone.end();
    }
    EXPECT_TRUE(ok && enc.end());
    enc.commit();
    return pz::BinMem(enc.GetMem());
}

TEST_F(StructValueListsTest, TimezonesKeepTheirTransitionsInOrder)
{
    // Half-hour offsets on both sides of zero: 5.5 h is 19800 s and -3.5 h is -12600 s. The pair
    // -5, -1 checks that transitions keep their sign as well.
    const std::vector<Zone> written = {
        {"Europe/Berlin", 3600, {{1711846800, 3600}, {1729990800, 0}}},
        {"Asia/Kolkata", 19800, {}},
        {"America/St_Johns", -12600, {{-5, -1}}},
    };
    pz::BinMem wire = EncodeZones(written);
    tarnwick::timezone::SolutionDecoder decoder;
    wire.SeekEnd();
    ASSERT_EQ(decoder.Decode(wire), pz::eDone) << "reads from the start whatever the position";
    ASSERT_EQ(decoder.m_timezones.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const tarnwick::timezone::TimezoneInfo& got = decoder.m_timezones[i];
        EXPECT_STREQ(got.id.GetPtr(), written[i].id);
        EXPECT_EQ(got.utcOffset, written[i].utcOffset);
        ASSERT_EQ(got.dstTransitions.size(), written[i].dst.size());
        for (size_t k = 0; k < written[i].dst.size(); ++k) {
            EXPECT_EQ(got.dstTransitions[k].x, written[i].dst[k].first);
            EXPECT_EQ(got.dstTransitions[k].y, written[i].dst[k].second);
        }
    }
}

} // namespace

} // namespace StructValueLists_test
} // namespace

