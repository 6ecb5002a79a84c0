// Online search replies of 200 items with a contour decoded through the location engine's Load in
// chunks of 1 KB, as the transfer thread hands them over, beside protozero's pbf_reader walking the
// same bytes from one buffer into the same records: every item starts as the one before, its
// position is a change to the previous one, its attributes are paired up to its count, and the
// contour's part sizes are summed into ends over the points built from their changes.
#include "support/BenchMain.h"
#include "support/SearchReplyWriter.h"

#include <Search/LocationEngine.h>

#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

// Both sides must end with exactly this many records, or the run is reported as failed, so a
// decoder that stops early cannot show a fast time.
constexpr int kItems = 200;
// The reply is many times longer than one chunk, so texts and numbers can be split between two
// Load calls and the decoder has to carry its state over.
constexpr size_t kChunk = 1024;

const std::string& ReplyBytes()
{
    // Built on the first call and returned as it is afterwards, so both sides decode identical
    // bytes; a non-empty string is the sign that it is done.
    static std::string bytes;
    if (!bytes.empty())
        return bytes;
    using qortest::SearchReplyWriter;
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> step(-3000, 3000);
    SearchReplyWriter w;
    w.Error(0).Hint(4096);
    for (int i = 0; i < kItems; ++i) {
        // Drawn for item 0 too, although its position is fixed, because the bounding box below
        // uses the same two numbers.
        const int dx = step(gen), dy = step(gen);
        w.Item([&](pz::StructEncoder& e) {
            // The first item has no predecessor and gives its full position; each later one gives
            // only the step from the item before.
            e.encode(1, i == 0 ? 3200000 : dx);
            e.encode(2, i == 0 ? 6400000 : dy);
            e.encode(3, uint32(1000 + i));
            SearchReplyWriter::Text(e, 4, "Bakery " + std::to_string(i) + " [Rue de la Gare 12]");
            // Items 0, 10, 20 and so on send these three fields; the nine items after each rely on
            // what they take over from their predecessor.
            if (i % 10 == 0) {
                e.encode(5, 7u);
                e.encode(6, uint32(300 + i));
                e.encode(15, 2024u);
            }
            e.encode(9, 20 * i);
            e.encode(14, uint32(i % 40));
            e.encode(17, dx - 50);
            e.encode(18, dx + 50);
            e.encode(19, dy - 50);
            e.encode(20, dy + 50);
            // The item number sits in the upper half, so from item 1 on the id no longer fits 32
            // bits: item 3 gives 0x300001234.
            SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{(uint64_t(i) << 32) | 0x1234u});
            if (i % 4 == 0)
                SearchReplyWriter::Text(e, 26, "A bakery by the station, open since 1921.");
            e.encode(31, 100 + i);
            // The count has to agree with the two lists that follow, since ReadItem pairs no more
            // entries than the count allows: 1 goes with "open", the item number with the phone
            // number.
            e.encode(32, 2u);
            SearchReplyWriter::Packed(e, 33, std::vector<uint32_t>{1, uint32_t(i)});
            SearchReplyWriter::Packed(e, 34, std::vector<std::string>{"open", "+33 1 23 45 67 89"});
        });
    }
    // 400 is the sum of the part sizes 100, 100 and 200 passed below; ReadContour builds no points
    // when the two differ.
    std::vector<int32_t> x(400), y(400);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = step(gen);
        y[i] = step(gen);
    }
    w.Contour({100, 100, 200}, x, y);
    bytes = w.Bytes();
    return bytes;
}

// An engine with its result holder and run record but no map, as the online search model drives it.
class ReplyEngine : public CLocationEngine {
public:
    // Results() dereferences the holder without a check, so both objects are put in place before
    // the first Load.
    ReplyEngine()
    {
        m_pSearchResults = new CSearchResults();
        m_pSearchInfo = new TLocationSearchInfo();
    }
    const CSearchResults& Results() const { return *m_pSearchResults; }
};

void ReplyOurs(benchmark::State& state)
{
    const std::string& bytes = ReplyBytes();
    const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
    // One engine serves all iterations, so each pass also depends on the previous reply having
    // been closed properly.
    ReplyEngine* engine = new ReplyEngine();
    for (auto _ : state) {
        bool ok = true;
        for (size_t at = 0; at < bytes.size() && ok; at += kChunk)
            ok = engine->Load(data + at, static_cast<uint32>(std::min(kChunk, bytes.size() - at)));
        // The empty call closes the pass even after a failed chunk, and comes before the records
        // are counted. Its own return value is not looked at.
        engine->Load(nullptr, 0);
        // Testing for equality also catches records left over from the pass before, which would
        // make 400 instead of 200.
        if (!ok || engine->Results().m_locations.size() != size_t(kItems)) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(engine->Results().m_contour.m_Points.data());
    }
    // Reached after a failure as well, because the loop is left with break and not with return.
    CLocationEngine::Delete(engine);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// A UTF-8 text converted into the record's string in place.
void Text(protozero::pbf_reader& m, pz::StringW& out)
{
    // The view points into the message buffer and has no terminating zero, so the length must be
    // passed along.
    const protozero::data_view v = m.get_view();
    out.SetString(v.data(), uint32(v.size()));
}

void ReadItem(protozero::pbf_reader item, pz::deque<TLocationData>& results)
{
    // The new record and its predecessor are both looked up after the append, so no reference has
    // to survive the growth of the container.
    results.emplace_back();
    TLocationData& r = results.back();
    const TLocationData* p = results.size() > 1 ? &results[results.size() - 2] : nullptr;
    if (p)
        TSearchDecoder::StartAfter(r, *p);
    // Fields may arrive in any order, so whatever depends on several of them is collected here and
    // applied after the loop.
    bool same = false;
    int32_t importance = 0;
    std::vector<uint32_t> keys;
    std::vector<pz::StringW> texts;
    while (item.next()) {
        switch (item.tag()) {
        case 1: r.m_Pos.x = item.get_sint32(); break;
        case 2: r.m_Pos.y = item.get_sint32(); break;
        case 3: r.m_mapDataId = item.get_uint32(); break;
        case 4: Text(item, r.m_Name); break;
        case 5: r.m_kind = uint8(item.get_uint32()); break;
        case 6: r.m_objectType = uint16(item.get_uint32()); break;
        case 9: r.m_distance = item.get_sint32(); break;
        case 14: r.m_iconId = uint16(item.get_uint32()); break;
        case 15: r.m_mapVersion = item.get_uint32(); break;
        // Only the low byte counts: a value of 256 reads as false.
        case 16: same = item.get_uint32() & 0xFF; break;
        case 17: r.m_boundingBox.left = item.get_sint32(); break;
        case 18: r.m_boundingBox.right = item.get_sint32(); break;
        case 19: r.m_boundingBox.bottom = item.get_sint32(); break;
        case 20: r.m_boundingBox.top = item.get_sint32(); break;
        case 21:
            for (uint64_t v : item.get_packed_uint64())
                r.m_contourIds.push_back(v);
            break;
        case 26: Text(item, r.m_encyclopaediaText); break;
        case 31: importance = item.get_sint32(); break;
        case 32: r.m_attributeCount = uint16(item.get_uint32()); break;
        case 33:
            for (uint32_t v : item.get_packed_uint32())
                keys.push_back(v);
            break;
        case 34: {
            // Length-prefixed texts back to back.
            const protozero::data_view all = item.get_view();
            const char* at = all.data();
            const char* end = all.data() + all.size();
            while (at < end) {
                // Decoding the length moves the pointer on to the text itself. For "open" the byte
                // 4 is read, the next four bytes become the text, and the pointer then stands on
                // the next length.
                const uint64_t n = protozero::decode_varint(&at, end);
                texts.emplace_back(at, uint32(n));
                at += n;
            }
            break;
        }
        // The reader needs the value of each field consumed before it can go on to the next, so
        // unknown tags are skipped explicitly.
        default: item.skip();
        }
    }
    if (p) {
        // The predecessor's position is already absolute, so one addition is enough: 3200000 and a
        // change of -50 give 3199950. Adding as unsigned lets an overflow wrap instead of being
        // undefined.
        r.m_Pos.x = int(uint32_t(r.m_Pos.x) + uint32_t(p->m_Pos.x));
        r.m_Pos.y = int(uint32_t(r.m_Pos.y) + uint32_t(p->m_Pos.y));
        // Replaces even a version the item sent itself, so the first item's version holds for the
        // whole reply.
        r.m_mapVersion = p->m_mapVersion;
        if (r.m_Name.IsEmpty())
            r.m_Name = p->m_Name;
        if (same) {
            r.m_boundingBox = p->m_boundingBox;
            r.m_auxBoundingBox = p->m_auxBoundingBox;
            r.m_contourIds = p->m_contourIds;
        }
    }
    // Sent in hundredths: item 25 carries 125 and gets 1.25. Without the field the factor is 0,
    // not the predecessor's.
    r.m_importanceFactor = importance / 100.0;
    // Stops at the shortest of count, keys and texts, so a key without a text is dropped.
    for (size_t i = 0; i < r.m_attributeCount && i < keys.size() && i < texts.size(); ++i)
        r.m_attributes.push_back(pz::pair<uint32, pz::StringW>(keys[i], texts[i]));
}

void ReadContour(protozero::pbf_reader m, TContour& contour)
{
    contour.m_Parts.clear();
    contour.m_Points.clear();
    // The x and y changes come as two separate lists, so points can be made only when both are
    // complete.
    std::vector<int32_t> xs, ys;
    while (m.next()) {
        switch (m.tag()) {
        case 1:
            for (uint32_t v : m.get_packed_uint32())
                contour.m_Parts.push_back(v);
            break;
        case 2:
            for (int32_t v : m.get_packed_sint32())
                xs.push_back(v);
            break;
        case 3:
            for (int32_t v : m.get_packed_sint32())
                ys.push_back(v);
            break;
        default: m.skip();
        }
    }
    // Sizes turn into ends in place: 100, 100, 200 become 100, 200, 400. The sum is kept in 64
    // bits so that large sizes cannot wrap round to a matching total.
    uint64_t end = 0;
    for (unsigned int& part : contour.m_Parts)
        part = unsigned(end += part);
    // On a mismatch the contour keeps its part ends but has no points.
    if (xs.size() != ys.size() || end != xs.size())
        return;
    contour.m_Points.resize(xs.size());
    uint32_t x = 0, y = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        x = i == 0 ? uint32_t(xs[i]) : x + uint32_t(xs[i]);
        y = i == 0 ? uint32_t(ys[i]) : y + uint32_t(ys[i]);
        contour.m_Points[i] = pz::Vec2<int>(int(x), int(y));
    }
}

void ReplyProtozero(benchmark::State& state)
{
    const std::string& bytes = ReplyBytes();
    // Between the group keys 03 and 04 the reply is a plain message.
    const std::string body = bytes.substr(1, bytes.size() - 2);
    pz::deque<TLocationData> results;
    TContour contour;
    TAlgErrors error = 0;
    TAlgHints hint = 0;
    for (auto _ : state) {
        // ReadItem takes the last record as predecessor, so with old records left in, the first
        // item's full position would be added to the last one of the pass before.
        results.clear();
        protozero::pbf_reader reply(body);
        while (reply.next()) {
            switch (reply.tag()) {
            case 1: error = TAlgErrors(reply.get_uint32()); break;
            case 2: hint = reply.get_uint32(); break;
            case 4: ReadItem(reply.get_message(), results); break;
            case 5: ReadContour(reply.get_message(), contour); break;
            default: reply.skip();
            }
        }
        if (results.size() != size_t(kItems)) {
            state.SkipWithError("decoding failed");
            break;
        }
        benchmark::DoNotOptimize(contour.m_Points.data());
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(hint);
    }
    // Counts the full reply, including the two group bytes left out of the body, so both sides'
    // rates refer to the same size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void RegisterAll()
{
    // Asking for the size here also builds the reply before any benchmark runs, which keeps that
    // work out of the timings.
    const std::string detail = std::to_string(kItems) + "items/" + std::to_string(ReplyBytes().size()) + "B";
    benchmark::RegisterBenchmark(("SearchReply/protozero/" + detail).c_str(), ReplyProtozero)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("SearchReply/ours/" + detail).c_str(), ReplyOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero", "ours", RegisterAll, true);
}
