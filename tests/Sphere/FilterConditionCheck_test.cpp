// Style filters into filter records: the word table, the combine word, the order and append of
// the expressions, the negation under "none", and the value texts with their numbers; the filter
// styles come from the style writer.
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/StyleContainer.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FilterConditionCheck_test {

std::string Text(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

class FilterConditionCheckTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Made on the running platform's heap.
        m_pCheck.reset(new FilterConditionCheck());
        m_pCheck->InitConditions();
    }
    void TearDown() override
    {
        m_Holder.reset();
        m_pCheck.reset();
        qortest::PlatformTest::TearDown();
    }
    // The filter style (child 73) of layer 3 whose filter holds the members given.
    IStyleContainer* Load(const std::string& filter)
    {
        const std::string json = R"({"root": {"5:nested": [{"7:nested": [{"1:uint32": 1, "8:nested": [{"9:nested": [)"
                                 R"({"1:uint32": 3, "73:nested": [{)" +
                                 filter + "}]}]}]}]}]}}";
        return qortest::LoadStyleAt(json, m_Holder, {5, 1, 8, 3, 73});
    }
    const FilterConditionCheck& Check() const { return *m_pCheck; }
    std::unique_ptr<FilterConditionCheck> m_pCheck;
    pz::shared_ptr<CStyleContainer> m_Holder;
};

TEST_F(FilterConditionCheckTest, TheThirteenWords)
{
    const std::vector<std::pair<const char16_t*, int>> words = {
        {u"all", 0}, {u"any", 1}, {u"none", 2}, {u"in", 3},  {u"notin", 4},  {u"==", 5},     {u"!=", 6},
        {u">", 7},   {u">=", 8},  {u"<", 9},    {u"<=", 10}, {u"has", 11}, {u"hasnot", 12},
    };
    ASSERT_EQ(Check().GetConditions().size(), words.size());
    for (const auto& w : words) {
        const auto pos = Check().GetConditions().find(pz::StringW(w.first));
        ASSERT_NE(pos, Check().GetConditions().end()) << Text(pz::StringW(w.first));
        EXPECT_EQ(pos->second, w.second) << Text(pz::StringW(w.first));
    }
    // Case-sensitive.
    EXPECT_EQ(Check().GetConditions().find(pz::StringW(u"ALL")), Check().GetConditions().end());
}

TEST_F(FilterConditionCheckTest, CombineWordSetsTheModeOrKeepsIt)
{
    struct Case {
        const char* word; // null: no string 63
        FilterCondition before;
        int after;
    } cases[] = {
        {nullptr, eFilterAny, 1}, {nullptr, eFilterNone, 2}, {"any", eFilterAll, 1}, {"none", eFilterAll, 2},
        {"all", eFilterAny, 0},   {"in", eFilterAll, 3},     {"xyz", eFilterAny, 1}, {"", eFilterNone, 2},
        {"Any", eFilterAll, 0},
    };
    for (const Case& c : cases) {
        IStyleContainer* filter = Load(c.word ? std::string(R"("63:string": ")") + c.word + "\"" : R"("74:nested": [])");
        MasterFilter out;
        out.m_condition = c.before;
        EXPECT_TRUE(Check().ExtractFilters(filter, out));
        EXPECT_EQ(out.m_condition, c.after) << (c.word ? c.word : "(none)");
        EXPECT_TRUE(out.m_expressions.empty());
    }
}

TEST_F(FilterConditionCheckTest, ExpressionsInIdOrderAppended)
{
    IStyleContainer* filter = Load(R"("63:string": "any", "74:nested": [
        {"1:uint32": 9, "63:string": "has", "64:string": "Name"},
        {"1:uint32": 2, "63:string": "in", "64:string": "Class", "65:strings": ["1", "2"]},
        {"1:uint32": 5, "63:string": "bogus", "64:string": ""}])");
    MasterFilter out;
    out.m_expressions.emplace_back();
    out.m_expressions.back().m_key = u"kept";
    ASSERT_TRUE(Check().ExtractFilters(filter, out));
    ASSERT_EQ(out.m_expressions.size(), 4u);
    const struct {
        const char* key;
        int condition;
        size_t values;
    } expected[] = {{"kept", 0, 0}, {"Class", 3, 2}, {"", 0, 0}, {"Name", 11, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Text(out.m_expressions[i].m_key), expected[i].key) << i;
        EXPECT_EQ(out.m_expressions[i].m_condition, expected[i].condition) << i;
        EXPECT_EQ(out.m_expressions[i].m_values.size(), expected[i].values) << i;
    }
}

TEST_F(FilterConditionCheckTest, NoneStoresTheNegations)
{
    const struct {
        const char* word;
        int plain;
        int negated;
    } cases[] = {
        {"in", 3, 4},   {"notin", 4, 3}, {"==", 5, 6},      {"!=", 6, 5},       {">", 7, 10}, {">=", 8, 9},
        {"<", 9, 8},    {"<=", 10, 7},   {"has", 11, 12},   {"hasnot", 12, 11}, {"=", 0, 0},  {"all", 0, 0},
        {"none", 2, 2},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"all", "none"}) {
            IStyleContainer* filter = Load(std::string(R"("63:string": ")") + mode +
                                           R"(", "74:nested": [{"1:uint32": 1, "64:string": "k", "63:string": ")" +
                                           c.word + "\"}]");
            MasterFilter out;
            Check().ExtractFilters(filter, out);
            ASSERT_EQ(out.m_expressions.size(), 1u);
            EXPECT_EQ(out.m_expressions[0].m_condition, std::string(mode) == "none" ? c.negated : c.plain)
                << mode << " " << c.word;
        }
    }
    // A caller's "none" negates too when the filter names no mode.
    IStyleContainer* filter = Load(R"("74:nested": [{"1:uint32": 1, "64:string": "k", "63:string": ">="}])");
    MasterFilter out;
    out.m_condition = eFilterNone;
    Check().ExtractFilters(filter, out);
    ASSERT_EQ(out.m_expressions.size(), 1u);
    EXPECT_EQ(out.m_expressions[0].m_condition, eFilterLess);
}

TEST_F(FilterConditionCheckTest, EveryValueTextKeptWithItsNumber)
{
    IStyleContainer* filter =
        Load(R"("74:nested": [{"1:uint32": 1, "63:string": "in", "64:string": "Lanes count",
                "65:strings": ["12a", "-7", "5", "", "9223372036854775807", "x"]}])");
    MasterFilter out;
    Check().ExtractFilters(filter, out);
    ASSERT_EQ(out.m_expressions.size(), 1u);
    const ExpressionFilter& e = out.m_expressions[0];
    const std::vector<std::string> texts = {"12a", "-7", "5", "", "9223372036854775807", "x"};
    const std::vector<long> numbers = {0, -7, 5, 0, 9223372036854775807L, 0};
    ASSERT_EQ(e.m_values.size(), texts.size());
    ASSERT_EQ(e.m_numbers.size(), numbers.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(Text(e.m_values[i]), texts[i]) << i;
        EXPECT_EQ(e.m_numbers[i], numbers[i]) << i;
    }
}

// A condition without a key (not made by the decoder, which declares every component) gives no
// expression; no filter style gives nothing.
TEST_F(FilterConditionCheckTest, ConditionsWithoutKeyAndMissingFilter)
{
    pz::shared_ptr<CStyleContainer> filter = pz::make_shared<CStyleContainer>();
    pz::shared_ptr<CStyleContainer> condition = pz::make_shared<CStyleContainer>();
    const pz::StringW has(u"has");
    condition->InsertKeyValue(63, &has);
    pz::shared_ptr<IStyleContainer> child = condition;
    filter->InsertKeyValue(1, child);
    MasterFilter out;
    out.m_condition = eFilterAny;
    EXPECT_TRUE(Check().ExtractFilters(filter.get(), out));
    EXPECT_TRUE(out.m_expressions.empty());
    EXPECT_TRUE(Check().ExtractFilters(nullptr, out));
    EXPECT_EQ(out.m_condition, eFilterAny);
}

} // namespace FilterConditionCheck_test
} // namespace
