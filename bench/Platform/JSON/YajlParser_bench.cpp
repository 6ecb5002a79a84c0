// The JSON event parser on a 10 MB GeoJSON-like document, against raw yajl and rapidjson's SAX
// reader, in place and copied. In place: pz::YajlParser::Parse over a stream that lends its bytes,
// yajl_parse over the buffer in one call, rapidjson over a StringStream. Copied: the same source
// read in 64 KiB pieces into a buffer (the parser's own read loop; yajl fed piece by piece; a
// rapidjson stream that refills its buffer the same way). Every side counts the events and sums
// the string lengths and numbers it saw, checked equal before timing. rapidjson validates UTF-8
// and parses doubles at full precision, as yajl does.
//
// Runs are paired by name: ".../peer/yajl" and ".../pz/yajl" give the ratio to raw yajl,
// ".../peer/rapidjson" and ".../pz/rapidjson" the ratio to rapidjson (the pz run is the same).
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/YajlParser.h>
#include "Platform/JSON/TextStream.h"
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <yajl/yajl_parse.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr size_t kDocumentSize = 10 * 1024 * 1024;
constexpr unsigned long kPiece = 65536;

const std::string& Document()
{
    static std::string doc;
    if (!doc.empty())
        return doc;
    unsigned x = 88172645u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* const names[] = {"Main Street", "A7", "Rue de la Paix", "Stra\\u00dfe", "Pier 39"};
    doc.reserve(kDocumentSize + 4096);
    doc = "{\"type\":\"FeatureCollection\",\"features\":[";
    char number[64];
    for (int i = 0; doc.size() < kDocumentSize; ++i) {
        doc += i ? ",{" : "{";
        doc += "\"type\":\"Feature\",\"id\":" + std::to_string(next() % 1000000);
        doc += ",\"properties\":{\"name\":\"" + std::string(names[next() % 5]) + "\",\"lanes\":" +
               std::to_string(next() % 6) + ",\"oneway\":" + (next() & 1 ? "true" : "false") + ",\"ref\":null}";
        doc += ",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        const unsigned points = 2 + next() % 8;
        for (unsigned p = 0; p < points; ++p) {
            std::snprintf(number, sizeof number, "%s[%.6f,%.6f]", p ? "," : "", (next() % 360000000) / 1e6 - 180,
                          (next() % 180000000) / 1e6 - 90);
            doc += number;
        }
        doc += "]}}";
    }
    doc += "]}";
    return doc;
}

// What every side accumulates.
struct Tally {
    unsigned long events = 0;
    unsigned long textBytes = 0;
    double numbers = 0;
    bool operator==(const Tally& o) const { return events == o.events && textBytes == o.textBytes && numbers == o.numbers; }
};

class TallyListener : public pz::YajlParser::IYajlListener {
public:
    Tally t;
    bool NullVal() override { return ++t.events, true; }
    bool BoolVal(bool) override { return ++t.events, true; }
    bool IntVal(long v) override { return ++t.events, t.numbers += static_cast<double>(v), true; }
    bool DoubleVal(double v) override { return ++t.events, t.numbers += v, true; }
    bool StringVal(const char*, unsigned long n) override { return ++t.events, t.textBytes += n, true; }
    bool StartMap() override { return ++t.events, true; }
    bool MapKey(const char*, unsigned long n) override { return ++t.events, t.textBytes += n, true; }
    bool EndMap() override { return ++t.events, true; }
    bool StartArray() override { return ++t.events, true; }
    bool EndArray() override { return ++t.events, true; }
};

// The source of the copied runs lends nothing (a view size of 0), so every byte is read into a
// buffer; made once, rewound for each run.
qortest::TextStream& CopyingSource()
{
    static qortest::TextStream source(Document(), 0);
    source.SeekStart();
    return source;
}

// ---- raw yajl ----

Tally& YajlTally(void* ctx) { return *static_cast<Tally*>(ctx); }
const yajl_callbacks kYajlCallbacks = {
    [](void* c) { return ++YajlTally(c).events, 1; },
    [](void* c, int) { return ++YajlTally(c).events, 1; },
    [](void* c, long long v) { return ++YajlTally(c).events, YajlTally(c).numbers += static_cast<double>(v), 1; },
    [](void* c, double v) { return ++YajlTally(c).events, YajlTally(c).numbers += v, 1; },
    nullptr,
    [](void* c, const unsigned char*, size_t n) { return ++YajlTally(c).events, YajlTally(c).textBytes += n, 1; },
    [](void* c) { return ++YajlTally(c).events, 1; },
    [](void* c, const unsigned char*, size_t n) { return ++YajlTally(c).events, YajlTally(c).textBytes += n, 1; },
    [](void* c) { return ++YajlTally(c).events, 1; },
    [](void* c) { return ++YajlTally(c).events, 1; },
    [](void* c) { return ++YajlTally(c).events, 1; },
};

bool YajlRun(Tally& t, bool copied)
{
    const std::string& doc = Document();
    t = Tally();
    yajl_handle h = yajl_alloc(&kYajlCallbacks, nullptr, &t);
    bool ok = true;
    if (!copied)
        ok = yajl_parse(h, reinterpret_cast<const unsigned char*>(doc.data()), doc.size()) == yajl_status_ok;
    else {
        static unsigned char buffer[kPiece];
        qortest::TextStream& source = CopyingSource();
        unsigned long n;
        while (ok && (n = source.Read(buffer, kPiece)) > 0)
            ok = yajl_parse(h, buffer, n) == yajl_status_ok;
    }
    ok = ok && yajl_complete_parse(h) == yajl_status_ok;
    yajl_free(h);
    return ok;
}

// ---- rapidjson ----

struct RapidHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidHandler> {
    Tally t;
    bool Null() { return ++t.events, true; }
    bool Bool(bool) { return ++t.events, true; }
    bool Int(int v) { return ++t.events, t.numbers += v, true; }
    bool Uint(unsigned v) { return ++t.events, t.numbers += v, true; }
    bool Int64(int64_t v) { return ++t.events, t.numbers += static_cast<double>(v), true; }
    bool Uint64(uint64_t v) { return ++t.events, t.numbers += static_cast<double>(v), true; }
    bool Double(double v) { return ++t.events, t.numbers += v, true; }
    bool String(const char*, rapidjson::SizeType n, bool) { return ++t.events, t.textBytes += n, true; }
    bool Key(const char*, rapidjson::SizeType n, bool) { return ++t.events, t.textBytes += n, true; }
    bool StartObject() { return ++t.events, true; }
    bool EndObject(rapidjson::SizeType) { return ++t.events, true; }
    bool StartArray() { return ++t.events, true; }
    bool EndArray(rapidjson::SizeType) { return ++t.events, true; }
};

// rapidjson's input stream concept over the copying source, refilled 64 KiB at a time.
class RapidCopyStream {
public:
    using Ch = char;
    explicit RapidCopyStream(pz::Stream& source) : m_Source(source) { Fill(); }
    Ch Peek() const { return m_pCur < m_pEnd ? *m_pCur : '\0'; }
    Ch Take()
    {
        const Ch c = Peek();
        if (m_pCur < m_pEnd && ++m_pCur == m_pEnd)
            Fill();
        return c;
    }
    size_t Tell() const { return m_nBefore + static_cast<size_t>(m_pCur - m_Buffer); }
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    void Fill()
    {
        m_nBefore += static_cast<size_t>(m_pEnd - m_Buffer);
        const unsigned long n = m_Source.Read(m_Buffer, kPiece);
        m_pCur = m_Buffer;
        m_pEnd = m_Buffer + n;
    }
    pz::Stream& m_Source;
    Ch m_Buffer[kPiece];
    Ch* m_pCur = m_Buffer;
    Ch* m_pEnd = m_Buffer;
    size_t m_nBefore = 0;
};

constexpr unsigned kRapidFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

bool RapidRun(Tally& t, bool copied)
{
    RapidHandler handler;
    rapidjson::Reader reader;
    bool ok;
    if (!copied) {
        rapidjson::StringStream in(Document().c_str());
        ok = !reader.Parse<kRapidFlags>(in, handler).IsError();
    } else {
        RapidCopyStream stream(CopyingSource());
        ok = !reader.Parse<kRapidFlags>(stream, handler).IsError();
    }
    t = handler.t;
    return ok;
}

// ---- pz ----

bool PzRun(Tally& t, bool copied)
{
    TallyListener listener;
    pz::YajlParser parser(&listener);
    bool ok;
    if (!copied) {
        const std::string& doc = Document();
        pz::BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
        ok = parser.Parse(in);
    } else
        ok = parser.Parse(CopyingSource());
    t = listener.t;
    return ok;
}

template <bool (*Run)(Tally&, bool)> void Bench(benchmark::State& state)
{
    const bool copied = state.range(0) != 0;
    Tally reference, t;
    if (!YajlRun(reference, false) || !Run(t, copied) || !(t == reference)) {
        state.SkipWithError("the sides disagree");
        return;
    }
    for (auto _ : state) {
        Run(t, copied);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
    state.counters["events"] = static_cast<double>(t.events);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "pz", [] {
        Document();
        for (const char* form : {"in_place", "copied"}) {
            const long copied = std::strcmp(form, "copied") == 0;
            const std::string f = form;
            benchmark::RegisterBenchmark((f + "/peer/yajl").c_str(), &Bench<YajlRun>)->Arg(copied)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((f + "/pz/yajl").c_str(), &Bench<PzRun>)->Arg(copied)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((f + "/peer/rapidjson").c_str(), &Bench<RapidRun>)->Arg(copied)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((f + "/pz/rapidjson").c_str(), &Bench<PzRun>)->Arg(copied)->Unit(benchmark::kMillisecond);
        }
    });
}
