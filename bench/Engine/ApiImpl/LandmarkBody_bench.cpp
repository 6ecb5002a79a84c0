// Writing and reading the bodies of 10^5 landmarks (a 20-point polygon area, eight address fields,
// three contact fields, five extra-info strings, an altitude and an extra icon) as a landmark store
// keeps them, beside protozero writing and reading the same fields as one message per landmark.
// The peer holds the texts as UTF-16 too and converts them with the same converters, and reads
// into one reused record as ours reads into one reused landmark (reset first, as the storage
// does): the same work. MB/s of each side's own bytes.
//
//   peer record: message { 1: varint version, 2: varint revision, 3: fixed32 icon, 4: sfixed32
//     altitude, 5: varint kind, 6: packed sfixed32 (longitude, latitude per vertex), 7..25: string
//     (address fields), 26: string author, 27: message { 1: name, 2: value, 3: varint kind } x3,
//     28: string x5 (extra info) }
#include "support/BenchMain.h"
#include "support/Utf16Texts.h"
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Utf.h>

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

using qorbench::FromUtf8;
using qorbench::Numbered;
using qorbench::ToUtf8;

constexpr int kLandmarks = 100000;
// Distinct landmarks, each written kLandmarks / kDistinct times.
constexpr int kDistinct = 1000;
// Address field f travels in the peer record under tag 7 + f, so there is room for at most 19
// fields. With a twentieth, the reader's range test would take tag 26, the author, for an address
// field.
constexpr int kFields = qor::AF_FieldCount;
constexpr int kAreaPoints = 20;
constexpr int kExtraInfo = 5;

struct TContact {
    int type = 0;
    std::u16string name, value;
};
// The peer's landmark: the same values in plain members.
struct TPeerRecord {
    // Not set by TData, so this default is what gets written. As a fixed32 it takes four bytes
    // whatever its value, where a varint of all ones would take five.
    uint32_t icon = 0xFFFFFFFFu;
    double altitude = 0;
    std::vector<double> vertices; // longitude, latitude per vertex
    std::u16string fields[kFields];
    std::u16string author;
    std::vector<TContact> contacts;
    std::vector<std::u16string> extraInfo;
};


// peer[r] and landmarks[r] are filled in the same loop turn from the same values and must stay in
// step. Both writers pick entry r % kDistinct, so record 2345 of a run is entry 345 on either
// side.
struct TData {
    std::vector<TPeerRecord> peer;
    std::vector<qorImpl::CLandmark> landmarks;

    TData() : peer(kDistinct), landmarks(kDistinct)
    {
        // filled[k] and texts[k] belong together by index. A field added here needs its text at
        // the same place below, and the loop bound of 8 raised.
        static constexpr qor::EAddressField filled[] = {qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode,
                                                         qor::AF_City,       qor::AF_County,       qor::AF_State,
                                                         qor::AF_Country,    qor::AF_CountryCode};
        const char16_t* texts[] = {u"Maria-Theresien-Stra\u00DFe ", u"", u"60", u"Innsbruck ", u"Innsbruck-Land",
                                   u"Tirol",                       u"\u00D6sterreich", u"AUT"};
        for (int r = 0; r < kDistinct; ++r) {
            TPeerRecord& p = peer[r];
            qorImpl::CLandmark& l = landmarks[r];
            p.altitude = 571.25 - r % 100;
            // CCoordinates takes the latitude first, while the ring below is built from
            // (longitude, latitude) pairs. The altitude runs from 571.25 down to 472.25 and
            // repeats after 100 landmarks.
            l.SetCoordinates(qorImpl::CCoordinates(47.26, 11.39, p.altitude));
            qorImpl::CPolygonGeographicArea::TVertices ring;
            for (int i = 0; i < kAreaPoints; ++i) {
                // The longitude zigzags through seven steps while the latitude climbs, and r
                // shifts the ring so that the polygons differ. For i = 8 and r = 3 the vertex is
                // 11.39 + 0.0015 + 0.00003 = 11.39153 by 47.268. The last vertex does not repeat
                // the first.
                const double lon = 11.39 + 0.0015 * (i % 7) + 0.00001 * r, lat = 47.26 + 0.001 * i;
                ring.push_back(pz::Vec2<double>(lon, lat));
                p.vertices.push_back(lon);
                p.vertices.push_back(lat);
            }
            qorImpl::CPolygonGeographicArea area;
            area.SetVertices(ring);
            l.SetGeographicArea(area);
            for (int k = 0; k < 8; ++k) {
                // Street number, postal code and city take r into their text and so vary between
                // landmarks; the other five fields are the same in all of them.
                p.fields[filled[k]] = k == 1 || k == 2 || k == 3 ? Numbered(texts[k], r) : texts[k];
                l.GetAddress().SetFieldName(p.fields[filled[k]].c_str(), filled[k]);
            }
            p.author = u"Tourist office";
            l.SetAuthor(qorImpl::CString(p.author.c_str(), -1));
            p.contacts = {{0, u"Phone", Numbered(u"+43 512 ", r)},
                          {1, u"Email", Numbered(u"office", r) + u"@example.at"},
                          {2, u"URL", Numbered(u"https://example.at/place/", r)}};
            // AddField wants the value before the name, the reverse of the member order in
            // TContact.
            for (const TContact& c : p.contacts)
                l.GetContactInfo().AddField(qor::EContactInfoFieldType(c.type), c.value.c_str(), c.name.c_str());
            for (int i = 0; i < kExtraInfo; ++i) {
                p.extraInfo.push_back(Numbered(u"xq_detail_", i) + Numbered(u" = some value of the place ", r));
                l.GetExtraInfo().AppendItem(qorImpl::CString(p.extraInfo.back().c_str(), -1));
            }
        }
    }
};

TData* g_data = nullptr;
const TData& Data()
{
    // Built on first use and then shared by the benchmarks that follow. The test takes no lock, so
    // the first call must not race with another.
    if (!g_data)
        g_data = new TData();
    return *g_data;
}
void DropData()
{
    delete g_data;
    // Cleared so that a later Data() builds a new set instead of handing out the deleted one.
    g_data = nullptr;
}

// ---- Ours ----

bool WriteOurs(pz::BinMem& out)
{
    // Appends the bodies back to back at the current position of out, without emptying it first;
    // rewinding is the caller's task. The first body that fails ends the run with false.
    const TData& d = Data();
    for (int r = 0; r < kLandmarks; ++r)
        if (!d.landmarks[r % kDistinct].WriteBody(out))
            return false;
    return true;
}

void WriteBodies(benchmark::State& state)
{
    // Builds the data set before the loop, so that its cost stays out of the first timed
    // iteration.
    Data();
    pz::BinMem out;
    for (auto _ : state) {
        // Without the rewind each iteration would append to the one before, and GetSize() below
        // would no longer be the bytes of a single iteration.
        out.SetSize(0);
        out.SeekStart();
        if (!WriteOurs(out))
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * out.GetSize());
}

void ReadBodies(benchmark::State& state)
{
    pz::BinMem in;
    WriteOurs(in);
    // The SDK takes back the icons and strings a reset lets go of.
    qortest::ScopedFakeSdk sdk;
    // Declared after sdk and therefore destroyed before it, so the landmark's own cleanup still
    // finds the fake SDK in place.
    qorImpl::CLandmark l;
    for (auto _ : state) {
        // Each ReadBody goes on where the previous one stopped, so only the start of an iteration
        // needs a seek.
        in.SeekStart();
        for (int r = 0; r < kLandmarks; ++r) {
            l.Reset();
            if (!l.ReadBody(in))
                state.SkipWithError("read failed");
        }
    }
    // The last landmark read writes the body it was read from.
    pz::BinMem again, last;
    // Record 99999 is entry 999 of the distinct landmarks. The sizes are compared before the
    // bytes, so memcmp stays within both buffers. The check runs after the loop and is not timed.
    if (!l.WriteBody(again) || !Data().landmarks[(kLandmarks - 1) % kDistinct].WriteBody(last) ||
        again.GetSize() != last.GetSize() || std::memcmp(again.GetBuffer(), last.GetBuffer(), size_t(last.GetSize())) != 0)
        state.SkipWithError("read landmark differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * in.GetSize());
}

// ---- The peer ----


void WritePeerRecords(std::string& out)
{
    // Scratch for the conversions: each add_string copies the text into the output before the next
    // ToUtf8 overwrites it.
    std::string utf8;
    std::vector<int32_t> scaled;
    protozero::pbf_writer outer(out);
    const TData& d = Data();
    for (int r = 0; r < kLandmarks; ++r) {
        const TPeerRecord& p = d.peer[r % kDistinct];
        // A nested writer fills in the length of its message when it is destroyed, here at the end
        // of the loop turn. Until then nothing may be written through outer.
        protozero::pbf_writer record(outer, 1);
        record.add_uint32(1, 2);
        record.add_uint32(2, 1);
        record.add_fixed32(3, p.icon);
        record.add_sfixed32(4, qorImpl::ToScaledValue(p.altitude));
        record.add_uint32(5, 3);
        scaled.clear();
        for (double v : p.vertices)
            scaled.push_back(qorImpl::ToScaledValue(v));
        // Forty values of four bytes share one key and one length: 1 + 2 + 160 = 163 bytes.
        record.add_packed_sfixed32(6, scaled.begin(), scaled.end());
        // Address fields that were left unset are written too, as a key and a zero length, so the
        // reader meets all the tags of the range in each record.
        for (int f = 0; f < kFields; ++f)
            record.add_string(protozero::pbf_tag_type(7 + f), ToUtf8(p.fields[f], utf8));
        record.add_string(26, ToUtf8(p.author, utf8));
        for (const TContact& c : p.contacts) {
            // Scoped to the loop body so that the contact is closed before record is written to
            // again.
            protozero::pbf_writer contact(record, 27);
            contact.add_string(1, ToUtf8(c.name, utf8));
            contact.add_string(2, ToUtf8(c.value, utf8));
            contact.add_uint32(3, uint32_t(c.type));
        }
        for (const std::u16string& e : p.extraInfo)
            record.add_string(28, ToUtf8(e, utf8));
    }
}

void WritePeer(benchmark::State& state)
{
    Data();
    std::string out;
    for (auto _ : state) {
        out.clear();
        WritePeerRecords(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void ReadPeer(benchmark::State& state)
{
    std::string in;
    WritePeerRecords(in);
    TPeerRecord p;
    size_t count = 0;
    for (auto _ : state) {
        // The reader is a view into the string and copies nothing, so in must stay unchanged while
        // it is in use. A new reader per iteration starts again at the first record.
        protozero::pbf_reader outer(in);
        count = 0;
        while (outer.next(1)) {
            ++count;
            // A reset as ours gets.
            p = TPeerRecord();
            protozero::pbf_reader record = outer.get_message();
            while (record.next()) {
                const uint32_t tag = record.tag();
                // Tested ahead of the switch, as the address tags depend on kFields. Tag 10, for
                // example, lands in fields[3].
                if (tag >= 7 && tag < 7 + uint32_t(kFields)) {
                    FromUtf8(record.get_view(), p.fields[tag - 7]);
                    continue;
                }
                // A value has to be fetched or skipped before the next call of next(). Tags 1, 2
                // and 5 are therefore decoded although their values are dropped.
                switch (tag) {
                case 1:
                case 2:
                case 5: record.get_uint32(); break;
                case 3: p.icon = record.get_fixed32(); break;
                case 4: p.altitude = qorImpl::FromScaledValue(record.get_sfixed32()); break;
                case 6:
                    for (int32_t v : record.get_packed_sfixed32())
                        p.vertices.push_back(qorImpl::FromScaledValue(v));
                    break;
                case 26: FromUtf8(record.get_view(), p.author); break;
                case 27: {
                    protozero::pbf_reader contact = record.get_message();
                    p.contacts.emplace_back();
                    // The reference holds through the inner loop because nothing is added to
                    // p.contacts there.
                    TContact& c = p.contacts.back();
                    while (contact.next()) {
                        switch (contact.tag()) {
                        case 1: FromUtf8(contact.get_view(), c.name); break;
                        case 2: FromUtf8(contact.get_view(), c.value); break;
                        case 3: c.type = int(contact.get_uint32()); break;
                        default: contact.skip();
                        }
                    }
                    break;
                }
                case 28:
                    p.extraInfo.emplace_back();
                    FromUtf8(record.get_view(), p.extraInfo.back());
                    break;
                default: record.skip();
                }
            }
        }
    }
    // p and count still hold the state of the last iteration. The check samples the record count,
    // the city and two list sizes rather than comparing whole records.
    const TPeerRecord& last = Data().peer[(kLandmarks - 1) % kDistinct];
    if (count != size_t(kLandmarks) || p.fields[qor::AF_City] != last.fields[qor::AF_City] ||
        p.vertices.size() != last.vertices.size() || p.extraInfo.size() != size_t(kExtraInfo))
        state.SkipWithError("peer records differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero", "body", [] {
        benchmark::RegisterBenchmark("write/protozero", &WritePeer)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("write/body", &WriteBodies)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("read/protozero", &ReadPeer)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("read/body", &ReadBodies)->UseRealTime()->Unit(benchmark::kMillisecond);
    }, false, &DropData);
}
