// Contour replies of 10^5 points decoded into their parts and points, beside protozero walking the
// same message into plain vectors and summing the differences; and the provider form of a preview
// URL prepared from its template, beside building the same URL with QUrlQuery.
#include "support/BenchMain.h"

#include <Engine/SDK/ContourDecoder.h>
#include <Engine/SDK/UrlTemplate.h>
#include <Engine/Searching/LocationContourReader.h>
#include <PayloadWriter/ContourReplyWriter.h>

#include <QUrl>
#include <QUrlQuery>
#include <benchmark/benchmark.h>
#include <protozero/pbf_reader.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kPoints = 100000;

const std::string& ContourBytes()
{
    static std::string bytes;
    if (!bytes.empty())
        return bytes;
    payloadwriter::ContourRecord record;
    std::mt19937 gen(11);
    std::uniform_int_distribution<int32_t> step(-500, 500);
    for (size_t i = 0; i < kPoints; ++i) {
        record.x.push_back(step(gen));
        record.y.push_back(step(gen));
    }
    record.partSizes = std::vector<uint32_t>(100, uint32_t(kPoints / 100));
    payloadwriter::ContourReply reply;
    reply.contours = {record};
    bytes = payloadwriter::WriteContourReply(reply);
    return bytes;
}

void ContourOurs(benchmark::State& state)
{
    const std::string& bytes = ContourBytes();
    size_t points = 0;
    for (auto _ : state) {
        CLocationContourReader reader;
        if (!reader.Load(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()))) {
            state.SkipWithError("decoding failed");
            break;
        }
        pz::vector<pz::Vec2<int>> out;
        reader.FillResultedContourPoints(out);
        points += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}

struct PlainPoint {
    int x, y;
};

void ContourProtozero(benchmark::State& state)
{
    const std::string& bytes = ContourBytes();
    // Between the group keys 03 and 04 the record is a plain message.
    const std::string body = bytes.substr(1, bytes.size() - 2);
    size_t points = 0;
    for (auto _ : state) {
        std::vector<uint32_t> parts;
        std::vector<int32_t> xs, ys;
        protozero::pbf_reader reply(body);
        while (reply.next()) {
            if (reply.tag() != 5) {
                reply.skip();
                continue;
            }
            protozero::pbf_reader contour = reply.get_message();
            while (contour.next()) {
                switch (contour.tag()) {
                case 1:
                    for (uint32_t v : contour.get_packed_uint32())
                        parts.push_back(v);
                    break;
                case 2:
                    for (int32_t v : contour.get_packed_sint32())
                        xs.push_back(v);
                    break;
                case 3:
                    for (int32_t v : contour.get_packed_sint32())
                        ys.push_back(v);
                    break;
                default:
                    contour.skip();
                }
            }
        }
        for (size_t k = 1; k < parts.size(); ++k)
            parts[k] += parts[k - 1];
        std::vector<PlainPoint> out(xs.size());
        int x = 0, y = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            x += xs[i];
            y += ys[i];
            out[i] = {x, y};
        }
        points += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}

const char* const kTemplate = "https://preview.test/p?app=%%XQ_APP_VAR%%&lang=%%XQ_LANG_CODE%%&units=%%XQ_UNIT_SYSTEM%%"
                              "&dpi=%%XQ_DPI_X%%&scheme=%%XQ_COLOR_SCHEME%%&w=%%XQ_WINDOW_WIDTH%%"
                              "&h=%%XQ_WINDOW_HEIGHT%%&id=%%XQ_PROVIDER_ID%%&param=%%XQ_PARAM_ID%%"
                              "&d=%%XQ_DESCRIPTION%%&h24=XQ_USE24HOUR";

void UrlOurs(benchmark::State& state)
{
    CUrlTemplate t;
    t.Set(pz::StringA(kTemplate));
    const pz::StringW description(u"QmFzZTY0IHByZXZpZXcgZGF0YQ==");
    size_t length = 0;
    for (auto _ : state) {
        pz::StringW out;
        t.PrepareUrl(out, 17, 4, description, qor::SizeType<int>{320, 240});
        length += out.GetLength();
    }
    benchmark::DoNotOptimize(length);
}

void UrlQUrlQuery(benchmark::State& state)
{
    const QString description = QStringLiteral("QmFzZTY0IHByZXZpZXcgZGF0YQ==");
    size_t length = 0;
    for (auto _ : state) {
        QUrl url(QStringLiteral("https://preview.test/p"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("app"), QString::number(-1));
        query.addQueryItem(QStringLiteral("lang"), QString());
        query.addQueryItem(QStringLiteral("units"), QString());
        query.addQueryItem(QStringLiteral("dpi"), QString::number(96));
        query.addQueryItem(QStringLiteral("scheme"), QStringLiteral("N"));
        query.addQueryItem(QStringLiteral("w"), QString::number(320));
        query.addQueryItem(QStringLiteral("h"), QString::number(240));
        query.addQueryItem(QStringLiteral("id"), QString::number(17u));
        query.addQueryItem(QStringLiteral("param"), QString::number(4u));
        query.addQueryItem(QStringLiteral("d"), QString::fromLatin1(QUrl::toPercentEncoding(description)));
        query.addQueryItem(QStringLiteral("h24"), QStringLiteral("1"));
        url.setQuery(query);
        length += url.toString(QUrl::FullyEncoded).size();
    }
    benchmark::DoNotOptimize(length);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("Contour/protozero/1e5", ContourProtozero)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Contour/ours/1e5", ContourOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewUrl/qurlquery/provider", UrlQUrlQuery)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PreviewUrl/ours/provider", UrlOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero,qurlquery", "ours", RegisterAll, true);
}
