// Style filters against map objects: CheckFilter of three-expression filters (combined by "all",
// "any" and "none") over 10^5 attribute maps, beside mapnik's evaluation of the same filters as
// expressions on mapnik::feature_impl objects holding the same attributes. Both sides count the
// objects that pass, which must agree.
#include <Sphere/Layers/FilterConditionCheck.h>
#include "support/BenchMain.h"
#include <support/FilterExpressions.h>
#include <benchmark/benchmark.h>
#include <mapnik/attribute.hpp>
#include <mapnik/expression.hpp>
#include <mapnik/expression_evaluator.hpp>
#include <mapnik/feature.hpp>
#include <mapnik/value.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the same three attribute tests over the same generated objects in two engines, and reports
// an error instead of a time when a count is wrong. ClassOf, LanesOf and NameOf turn an object
// number into its attributes, and Objects() stores the results once as attribute maps and once as
// mapnik features. Filter and MapnikText phrase one mode for each side, while Expected counts the
// passing objects straight from the generators. Each timed pass walks all objects and compares its
// count with that number.
constexpr int kObjects = 100000;

// Class in (3, 4), Lanes >= 2, Name != "n7"; under "none" stored negated, as the style reader
// stores them.
MasterFilter Filter(FilterCondition mode)
{
    // Object 7 has Class 0, Lanes 1 and Name "n7", so it meets all three negated tests and passes
    // "none".
    const bool none = mode == eFilterNone;
    MasterFilter f;
    f.m_condition = mode;
    f.m_expressions.push_back(qortest::MakeExpression(u"Class", none ? eFilterNotIn : eFilterIn, {u"3", u"4"}));
    f.m_expressions.push_back(qortest::MakeExpression(u"Lanes", none ? eFilterLess : eFilterGreaterOrEqual, {u"2"}));
    f.m_expressions.push_back(qortest::MakeExpression(u"Name", none ? eFilterEqual : eFilterNotEqual, {u"n7"}));
    return f;
}

std::string MapnikText(FilterCondition mode)
{
    // "none" shares the "or" chain with "any", and the outer "not" turns it round. The brackets
    // around the Class pair matter under "all": "and" binds tighter than "or", so without them
    // each object of Class 3 would pass whatever its other attributes.
    const std::string join = mode == eFilterAll ? " and " : " or ";
    const std::string e = "([Class] = 3 or [Class] = 4)" + join + "[Lanes] >= 2" + join + "[Name] != 'n7'";
    return mode == eFilterNone ? "not (" + e + ")" : e;
}

int ClassOf(int i) { return i % 7; }
// Dividing by 7 first changes Lanes only after a full round of classes, so the attributes vary
// independently and all 7 * 4 * 13 = 364 combinations occur. Object 17 gets Class 3, Lanes 2 and
// "n4", which passes "all".
int LanesOf(int i) { return (i / 7) % 4; }
std::string NameOf(int i) { return "n" + std::to_string(i % 13); }

struct TObjects {
    std::vector<TFilterAttributes> ours;
    mapnik::context_ptr context = std::make_shared<mapnik::context_type>();
    std::vector<mapnik::feature_ptr> features;
    TObjects()
    {
        // The names must be in the shared context before a feature is filled, because put() looks
        // the name up there and throws if it is unknown.
        context->push("Class");
        context->push("Lanes");
        context->push("Name");
        ours.resize(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            pz::StringW name;
            name.SetString(NameOf(i).c_str());
            ours[size_t(i)].insert(TFilterAttributes::value_type(pz::StringW(u"Class"), KeyContainer(int32(ClassOf(i)))));
            ours[size_t(i)].insert(TFilterAttributes::value_type(pz::StringW(u"Lanes"), KeyContainer(int32(LanesOf(i)))));
            ours[size_t(i)].insert(TFilterAttributes::value_type(pz::StringW(u"Name"), KeyContainer(name)));
            mapnik::feature_ptr f = std::make_shared<mapnik::feature_impl>(context, i);
            f->put("Class", mapnik::value_integer(ClassOf(i)));
            f->put("Lanes", mapnik::value_integer(LanesOf(i)));
            f->put("Name", mapnik::value_unicode_string(NameOf(i).c_str()));
            features.push_back(f);
        }
    }
};

TObjects& Objects()
{
    static TObjects objects;
    return objects;
}

// What each side must count per pass, worked out from the generators.
int Expected(FilterCondition mode)
{
    // In each run of 364 objects, 2 * 2 * 12 = 48 pass "all", 5 * 2 * 1 = 10 pass "none" and the
    // other 354 pass "any".
    int n = 0;
    for (int i = 0; i < kObjects; ++i) {
        const bool a = ClassOf(i) == 3 || ClassOf(i) == 4, b = LanesOf(i) >= 2, c = NameOf(i) != "n7";
        n += mode == eFilterAll ? (a && b && c) : mode == eFilterAny ? (a || b || c) : !(a || b || c);
    }
    return n;
}

void CheckWithOurs(benchmark::State& state, FilterCondition mode)
{
    const TObjects& objects = Objects();
    FilterConditionCheck check;
    check.InitConditions();
    const MasterFilter filter = Filter(mode);
    const int expected = Expected(mode);
    for (auto _ : state) {
        int passed = 0;
        for (const TFilterAttributes& attributes : objects.ours)
            passed += check.CheckFilter(attributes, filter);
        // SkipWithError does not leave the loop by itself, hence the return.
        if (passed != expected) {
            state.SkipWithError("our count differs");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

void CheckWithMapnik(benchmark::State& state, FilterCondition mode)
{
    const TObjects& objects = Objects();
    // Parsed once before the loop, so that only evaluation is timed.
    const mapnik::expression_ptr expr = mapnik::parse_expression(MapnikText(mode));
    const mapnik::attributes vars;
    const int expected = Expected(mode);
    for (auto _ : state) {
        int passed = 0;
        for (const mapnik::feature_ptr& f : objects.features) {
            const mapnik::value v = mapnik::util::apply_visitor(
                mapnik::evaluate<mapnik::feature_impl, mapnik::value, mapnik::attributes>(*f, vars), *expr);
            passed += v.to_bool();
        }
        if (passed != expected) {
            state.SkipWithError("mapnik's count differs");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        const struct {
            const char* name;
            FilterCondition mode;
        } modes[] = {{"all", eFilterAll}, {"any", eFilterAny}, {"none", eFilterNone}};
        for (const auto& m : modes) {
            // The lambdas run after this loop has ended, so they capture the mode by value.
            const FilterCondition mode = m.mode;
            benchmark::RegisterBenchmark((std::string("CheckFilter/mapnik/") + m.name).c_str(),
                                         [mode](benchmark::State& s) { CheckWithMapnik(s, mode); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((std::string("CheckFilter/ours/") + m.name).c_str(),
                                         [mode](benchmark::State& s) { CheckWithOurs(s, mode); })
                ->Unit(benchmark::kMillisecond);
        }
    }, true, [] {
        // Our attribute maps live on the platform's heap.
        std::vector<TFilterAttributes>().swap(Objects().ours);
    });
}
