// Label texts of 100,000 features from one expression, beside jq running the same filter on the
// same features: ours is given each feature's pairs and the expression's text, as the overlay
// provider's label update is; jq gets each feature already parsed and its filter compiled once.
#include "support/BenchMain.h"

#include <DataProvider/LabelExpression.h>

#include <benchmark/benchmark.h>

extern "C" {
#include <jq.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kFeatures = 100000;

// For feature 0 (name "Street 0", ref "0", width "1.5", height "2") the filter below gives "Street
// 0 (0) 3"; the nested "*" node is the product of the two looked-up values.
const char kExpression[] =
    R"({"concat":[{"get_v":"name"},{"text":" ("},{"get_v":"ref"},{"text":") "},{"*":[{"get_v":"width"},{"get_v":"height"}]}]})";
// Every field is a JSON string, so both factors pass through tonumber and the product through
// tostring before it can be joined. The pipe binds loosest in jq, hence the parentheses.
const char kFilter[] = R"(.name + " (" + .ref + ") " + ((.width | tonumber) * (.height | tonumber) | tostring))";

struct TFeature {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string json;
};

// Built on the first call and shared by both sides, which must leave it unchanged.
const std::vector<TFeature>& Features()
{
    static const std::vector<TFeature> features = [] {
        std::vector<TFeature> made(kFeatures);
        for (int i = 0; i < kFeatures; ++i) {
            TFeature& f = made[size_t(i)];
            // Feature 1000 gets "Street 1000", ref "23", width "7.5" and height "2".
            f.pairs = {{"name", "Street " + std::to_string(i)},
                       {"ref", std::to_string(i % 977)},
                       {"width", std::to_string(1 + i % 7) + ".5"},
                       {"height", std::to_string(2 + i % 5)}};
            f.json = "{";
            // A length above 1 means a member already follows the brace, so a comma is due.
            // Nothing is escaped: the generated texts hold no quotes, backslashes or control
            // characters.
            for (const auto& p : f.pairs)
                f.json += (f.json.size() > 1 ? ",\"" : "\"") + p.first + "\":\"" + p.second + "\"";
            f.json += "}";
        }
        return made;
    }();
    return features;
}

void Jq(benchmark::State& state)
{
    jq_state* jq = jq_init();
    if (!jq || !jq_compile(jq, kFilter)) {
        state.SkipWithError("jq filter");
        return;
    }
    std::vector<jv> inputs;
    for (const TFeature& f : Features())
        inputs.push_back(jv_parse(f.json.c_str()));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const jv& input : inputs) {
            // jq_start consumes its input, so the copy adds a reference that keeps the parsed
            // feature for the next iteration. The filter yields one output per input, so one
            // jq_next is enough.
            jq_start(jq, jv_copy(input), 0);
            jv result = jq_next(jq);
            // The length call consumes its argument too; the copy leaves result valid for the
            // jv_free below.
            if (jv_get_kind(result) == JV_KIND_STRING)
                bytes += size_t(jv_string_length_bytes(jv_copy(result)));
            jv_free(result);
        }
    }
    benchmark::DoNotOptimize(bytes);
    for (jv& input : inputs)
        jv_free(input);
    jq_teardown(&jq);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

void Ours(benchmark::State& state)
{
    const pz::StringA expression(kExpression);
    size_t bytes = 0;
    for (auto _ : state) {
        for (const TFeature& f : Features()) {
            // A linear search by exact key; an absent key returns false with value untouched.
            const dp::CLabelExpression::TResolver getter = [&f](pz::StringA& value, const pz::StringA& key) {
                for (const auto& p : f.pairs) {
                    if (std::strcmp(p.first.c_str(), key.GetPtr()) == 0) {
                        value = pz::StringA(p.second.c_str());
                        return true;
                    }
                }
                return false;
            };
            pz::StringA label;
            dp::CLabelExpression().ParseLabelExpression(label, expression, getter);
            bytes += label.GetLength();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kFeatures);
}

void RegisterAll()
{
    // Built here so that the first timed pass of Ours, which calls Features() inside its loop,
    // doesn't pay for it.
    Features();
    benchmark::RegisterBenchmark("LabelExpression/jq/100k", Jq)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LabelExpression/dataprovider/100k", Ours)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "jq", "dataprovider", RegisterAll, true);
}
