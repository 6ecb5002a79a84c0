// Saving and loading 10^5 landmarks' addresses (eight of nineteen fields filled) and contact lists
// (three fields) in their stream forms, beside protozero writing and reading the same texts as
// length-delimited fields with varint kinds. The peer holds the texts as UTF-16 too and converts
// them with the same converters, so both sides do the same work: UTF-16 to UTF-8 and back, a
// length before each text, every empty field written. MB/s of each side's own bytes.
//
//   peer record:  message { 1..19: string (address fields), 20: message { 1: name, 2: value, 3: varint kind } x3 }
#include "support/BenchMain.h"
#include "support/Utf16Texts.h"
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Utf.h>

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using qorbench::FromUtf8;
using qorbench::Numbered;
using qorbench::ToUtf8;

// Sizes every vector of both sides, so index r names the same landmark in the peer's records, the
// addresses and the contact lists.
constexpr int kRecords = 100000;
// Field f goes under peer tag f + 1, so nineteen fields take tags 1 to 19. Tag 20 is the
// contacts', and a longer enum would collide with it.
constexpr int kFields = qor::AF_FieldCount;

// The type holds the numeric value of the engine's contact kind: it is cast to the enum for our
// side and written as a varint for the peer.
struct TContact {
    int type;
    std::u16string name, value;
};
// The peer's landmark: the same texts in plain UTF-16 strings.
struct TPeerRecord {
    std::u16string fields[kFields];
    std::vector<TContact> contacts;
};


// Both sides' landmarks, built once.
struct TData {
    std::vector<TPeerRecord> peer;
    std::vector<qorImpl::CAddressInfo> addresses;
    std::vector<qorImpl::CContactInfo> contacts;

    TData() : peer(kRecords), addresses(kRecords), contacts(kRecords)
    {
        // Pairs with texts by position: texts[k] goes into field filled[k], so the two lists must
        // keep the same order and length.
        static constexpr qor::EAddressField filled[] = {qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode,
                                                         qor::AF_City,       qor::AF_County,       qor::AF_State,
                                                         qor::AF_Country,    qor::AF_CountryCode};
        const char16_t* texts[] = {u"Maria-Theresien-Stra\u00DFe ", u"", u"60", u"Innsbruck ", u"Innsbruck-Land",
                                   u"Tirol",                       u"\u00D6sterreich", u"AUT"};
        for (int r = 0; r < kRecords; ++r) {
            TPeerRecord& p = peer[r];
            for (int k = 0; k < 8; ++k) {
                // Entries 1 to 3 vary by record and the other five are the same everywhere. Record
                // 1234 passes 1234 % 1000 = 234 to Numbered, with an empty prefix for the street
                // number.
                p.fields[filled[k]] = k == 1 || k == 2 || k == 3 ? Numbered(texts[k], r % 1000) : texts[k];
                // Set from the peer's own string, so both sides hold the same UTF-16 units.
                addresses[r].SetFieldName(p.fields[filled[k]].c_str(), filled[k]);
            }
            p.contacts = {{0, u"Phone", Numbered(u"+43 512 ", r)},
                          {1, u"Email", Numbered(u"office", r) + u"@example.at"},
                          {2, u"URL", Numbered(u"https://example.at/place/", r)}};
            // AddField takes the value before the name, the reverse of the order in TContact.
            for (const TContact& c : p.contacts)
                contacts[r].AddField(qor::EContactInfoFieldType(c.type), c.value.c_str(), c.name.c_str());
        }
    }
};

// Made on first use, dropped before the platform goes.
TData* g_data = nullptr;
// The creation has no lock. The save benchmarks call this before their timed loop, so that
// building the landmarks is not measured.
const TData& Data()
{
    if (!g_data)
        g_data = new TData();
    return *g_data;
}
// Works also when no benchmark asked for the data, as deleting null does nothing. The reset
// pointer lets a later Data() build it anew.
void DropData()
{
    delete g_data;
    g_data = nullptr;
}

// ---- Ours ----

bool SaveOurs(pz::BinMem& out)
{
    const TData& d = Data();
    // Each address is followed directly by its contact list, and LoadCompressed must read them
    // back in this order. The first failed write ends the pass.
    for (int r = 0; r < kRecords; ++r)
        if (!d.addresses[r].SaveTo(out) || !d.contacts[r].SaveTo(out))
            return false;
    return true;
}

void SaveCompressed(benchmark::State& state)
{
    Data();
    pz::BinMem out;
    for (auto _ : state) {
        // Both length and position go back, so each pass writes one full copy and GetSize() after
        // the loop is the size of a single pass.
        out.SetSize(0);
        out.SeekStart();
        if (!SaveOurs(out))
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * out.GetSize());
}

void LoadCompressed(benchmark::State& state)
{
    pz::BinMem in;
    SaveOurs(in);
    // The targets live outside the loop, so from the second pass on each load goes into an object
    // that is already filled.
    std::vector<qorImpl::CAddressInfo> addresses(kRecords);
    std::vector<qorImpl::CContactInfo> contacts(kRecords);
    for (auto _ : state) {
        // Needed before the first pass too, because saving left the position at the end of the
        // data.
        in.SeekStart();
        for (int r = 0; r < kRecords; ++r)
            if (!addresses[r].LoadFrom(in) || !contacts[r].LoadFrom(in))
                state.SkipWithError("load failed");
    }
    // The last pair is reached only after all earlier ones were read from the same stream, so
    // comparing it also shows that the reads stayed in step.
    if (!addresses.back().Equals(Data().addresses.back()) || !contacts.back().Equals(Data().contacts.back()))
        state.SkipWithError("loaded records differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * in.GetSize());
}

// ---- The peer ----


void SavePeerRecords(std::string& out)
{
    // One scratch buffer serves all texts: add_string copies the bytes into the output before the
    // next conversion overwrites them.
    std::string utf8;
    protozero::pbf_writer outer(out);
    for (const TPeerRecord& p : Data().peer) {
        // The nested writer fills in its length when it is destroyed at the end of the loop body,
        // so the outer writer must not be used before then.
        protozero::pbf_writer record(outer, 1);
        // An empty field still costs two bytes, key and zero length. From tag 16 on it costs
        // three, since (16 << 3) | 2 = 130 needs a two-byte varint key.
        for (int f = 0; f < kFields; ++f)
            record.add_string(protozero::pbf_tag_type(f + 1), ToUtf8(p.fields[f], utf8));
        for (const TContact& c : p.contacts) {
            // Scoped to one contact, so its length is closed before the next contact opens in the
            // same record.
            protozero::pbf_writer contact(record, 20);
            contact.add_string(1, ToUtf8(c.name, utf8));
            contact.add_string(2, ToUtf8(c.value, utf8));
            contact.add_uint32(3, uint32_t(c.type));
        }
    }
}

void SavePeer(benchmark::State& state)
{
    Data();
    std::string out;
    for (auto _ : state) {
        // The writer appends, so without this every pass would add another copy and the size used
        // below would cover them all.
        out.clear();
        SavePeerRecords(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void LoadPeer(benchmark::State& state)
{
    std::string in;
    SavePeerRecords(in);
    std::vector<TPeerRecord> records(kRecords);
    for (auto _ : state) {
        protozero::pbf_reader outer(in);
        size_t r = 0;
        // next(1) passes over fields with other tags. The size test keeps r inside the
        // preallocated records.
        while (outer.next(1) && r < records.size()) {
            TPeerRecord& p = records[r++];
            // The records are reused between passes. Without this the second pass would leave six
            // contacts and fail the check for three.
            p.contacts.clear();
            // A view into the bytes of in, not a copy.
            protozero::pbf_reader record = outer.get_message();
            while (record.next()) {
                const uint32_t tag = record.tag();
                // The range is checked before indexing: tag 1 maps to fields[0] and tag 19 to
                // fields[18].
                if (tag >= 1 && tag <= uint32_t(kFields)) {
                    FromUtf8(record.get_view(), p.fields[tag - 1]);
                    continue;
                }
                if (tag != 20) {
                    // protozero needs every field read or skipped before the following next().
                    record.skip();
                    continue;
                }
                protozero::pbf_reader contact = record.get_message();
                // The new contact is value-initialised, so its type is 0 if the message carries no
                // field 3.
                p.contacts.emplace_back();
                TContact& c = p.contacts.back();
                while (contact.next()) {
                    switch (contact.tag()) {
                    case 1: FromUtf8(contact.get_view(), c.name); break;
                    case 2: FromUtf8(contact.get_view(), c.value); break;
                    case 3: c.type = int(contact.get_uint32()); break;
                    default: contact.skip();
                    }
                }
            }
        }
        if (r != records.size())
            state.SkipWithError("peer load short");
    }
    // A sample of the last record only: its contact count and its city, which was numbered with
    // 99999 % 1000 = 999.
    if (records.back().contacts.size() != 3 || records.back().fields[qor::AF_City] != Data().peer.back().fields[qor::AF_City])
        state.SkipWithError("peer records differ");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero", "compressed", [] {
        benchmark::RegisterBenchmark("save/protozero", &SavePeer)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("save/compressed", &SaveCompressed)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/protozero", &LoadPeer)->UseRealTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/compressed", &LoadCompressed)->UseRealTime()->Unit(benchmark::kMillisecond);
    }, false, &DropData);
}
