// Style filters into filter records: the word table, the combine word, the order and append of
// the expressions, the negation under "none", and the value texts with their numbers; the filter
// styles come from the style writer. Then map objects' attributes against filters: the combine
// rules, absent keys and empty values, 32-bit integers, the case rules of each text kind, the
// early end after a failed "notin", and the cached attribute names.
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/StyleContainer.h>
#include <support/FilterExpressions.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FilterConditionCheck_test {

// Checks the filter code from two ends. Style JSON goes through Load into a style container,
// ExtractFilters turns that into a MasterFilter, and the tests read its mode, expressions and
// numbers. For evaluation, Expr and Master build filters by hand and Attrs builds the attribute
// record, and CheckFilter weighs one against the other; the rule tables also call the Check
// overloads directly for each kind of attribute. NoneFilterFromStyle joins both ends. Every test
// gets a fresh checker from the fixture, with InitConditions already run.
std::string Text(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

class FilterConditionCheckTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Made on the running platform's heap.
        m_pCheck.reset(new FilterConditionCheck());
        // Runs before any test body, because the tests look words up in GetConditions and load
        // styles whose condition words must turn into numbers.
        m_pCheck->InitConditions();
    }
    void TearDown() override
    {
        // The style tree and the checker go before the base TearDown, the reverse of SetUp: they
        // were made after the platform was set up and have to be released while it still runs.
        m_Holder.reset();
        m_pCheck.reset();
        qortest::PlatformTest::TearDown();
    }
    // The filter style (child 73) of layer 3 whose filter holds the members given.
    IStyleContainer* Load(const std::string& filter)
    {
        // The numbers in the keys are property ids. Elements of a nested list are reached by their
        // own "1:uint32" value, not by the id of the list, so the path below goes 5, 1, 8, 3, 73
        // and never names 7 or 9. The same holds for the conditions in list 74: each becomes a
        // child of the filter under its id.
        const std::string json = R"({"root": {"5:nested": [{"7:nested": [{"1:uint32": 1, "8:nested": [{"9:nested": [)"
                                 R"({"1:uint32": 3, "73:nested": [{)" +
                                 filter + "}]}]}]}]}]}}";
        // The result is a bare pointer into the tree that m_Holder keeps. Tests that load in a
        // loop pass the same holder again, so a filter pointer should be used only until the next
        // Load.
        return qortest::LoadStyleAt(json, m_Holder, {5, 1, 8, 3, 73});
    }
    // Extraction and evaluation are called through this const reference, so ExtractFilters,
    // CheckFilter, GetConditions and the Check overloads have to stay const members for the tests
    // to compile.
    const FilterConditionCheck& Check() const { return *m_pCheck; }
    FilterConditionCheck& Checker() { return *m_pCheck; }
    std::unique_ptr<FilterConditionCheck> m_pCheck;
    pz::shared_ptr<CStyleContainer> m_Holder;
};

TEST_F(FilterConditionCheckTest, TheThirteenWords)
{
    // The expected numbers are the values that later tests see in m_condition, so renumbering the
    // enum or the table shows up here first.
    const std::vector<std::pair<const char16_t*, int>> words = {
        {u"all", 0}, {u"any", 1}, {u"none", 2}, {u"in", 3},  {u"notin", 4},  {u"==", 5},     {u"!=", 6},
        {u">", 7},   {u">=", 8},  {u"<", 9},    {u"<=", 10}, {u"has", 11}, {u"hasnot", 12},
    };
    // The size check finds a word too many; the loop after it finds a missing or misnumbered one.
    ASSERT_EQ(Check().GetConditions().size(), words.size());
    for (const auto& w : words) {
        const auto pos = Check().GetConditions().find(pz::StringW(w.first));
        // Fatal on purpose: the next line reads through pos, which must not be the end iterator.
        ASSERT_NE(pos, Check().GetConditions().end()) << Text(pz::StringW(w.first));
        EXPECT_EQ(pos->second, w.second) << Text(pz::StringW(w.first));
    }
    // Case-sensitive.
    EXPECT_EQ(Check().GetConditions().find(pz::StringW(u"ALL")), Check().GetConditions().end());
}

// The mode is overwritten only when string 63 is in the word table. "xyz", "" and "Any" are not,
// so the caller's mode stays. "in" is in the table and is taken as it is, giving 3, although it is
// no combine word.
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
        // Without a word the filter gets an empty list 74 instead, so the style still exists and
        // only its string 63 is absent.
        IStyleContainer* filter = Load(c.word ? std::string(R"("63:string": ")") + c.word + "\"" : R"("74:nested": [])");
        MasterFilter out;
        // Set to something other than the expected result wherever a word should win, so that a
        // mode left untouched cannot pass for one that was read.
        out.m_condition = c.before;
        EXPECT_TRUE(Check().ExtractFilters(filter, out));
        EXPECT_EQ(out.m_condition, c.after) << (c.word ? c.word : "(none)");
        EXPECT_TRUE(out.m_expressions.empty());
    }
}

// The conditions are written with ids 9, 2, 5 and must come out as 2, 5, 9, behind the expression
// that was already there. The unknown word "bogus" and the empty key still give an expression,
// with condition 0; an empty key is not the same as a missing one.
TEST_F(FilterConditionCheckTest, ExpressionsInIdOrderAppended)
{
    IStyleContainer* filter = Load(R"("63:string": "any", "74:nested": [
        {"1:uint32": 9, "63:string": "has", "64:string": "Name"},
        {"1:uint32": 2, "63:string": "in", "64:string": "Class", "65:strings": ["1", "2"]},
        {"1:uint32": 5, "63:string": "bogus", "64:string": ""}])");
    MasterFilter out;
    // An expression put in beforehand shows that ExtractFilters appends and does not clear the
    // vector.
    out.m_expressions.emplace_back();
    out.m_expressions.back().m_key = u"kept";
    ASSERT_TRUE(Check().ExtractFilters(filter, out));
    // Fatal, since the loop below indexes four elements.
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

// Under "none" each condition is stored as its opposite, so evaluation can later demand that all
// of them hold. The pairs are 3/4, 5/6, 7/10, 8/9 and 11/12. Words without an opposite keep their
// number: the unknown "=" and "all" stay 0, and "none" stays 2.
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
        // Each word is loaded under both modes, so the same style text shows the plain number and
        // the negated one.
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
    // The negation follows the mode in the output record, not only a word in the style: ">=" is 8
    // and is stored as 9, eFilterLess.
    out.m_condition = eFilterNone;
    Check().ExtractFilters(filter, out);
    ASSERT_EQ(out.m_expressions.size(), 1u);
    EXPECT_EQ(out.m_expressions[0].m_condition, eFilterLess);
}

// m_values and m_numbers run in parallel, one number per text, even for texts that are no number.
// A text counts as a number only as a whole: "12a" gives 0, not 12, just as "" and "x" do.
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
    // The fifth number is the largest 64-bit value, so the parse must neither narrow it nor
    // overflow.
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
    // Built by hand, since Load cannot leave the key out: the condition has only its word, string
    // 63, and no string 64.
    pz::shared_ptr<CStyleContainer> filter = pz::make_shared<CStyleContainer>();
    pz::shared_ptr<CStyleContainer> condition = pz::make_shared<CStyleContainer>();
    const pz::StringW has(u"has");
    condition->InsertKeyValue(63, &has);
    pz::shared_ptr<IStyleContainer> child = condition;
    // The condition goes straight into the filter under its id 1, the same shape that the decoder
    // gives the elements of list 74.
    filter->InsertKeyValue(1, child);
    MasterFilter out;
    // A mode other than 0, so that a call which reset it to eFilterAll would show at the end.
    out.m_condition = eFilterAny;
    // A condition that is passed over is no failure: the call still returns true and adds nothing.
    EXPECT_TRUE(Check().ExtractFilters(filter.get(), out));
    EXPECT_TRUE(out.m_expressions.empty());
    EXPECT_TRUE(Check().ExtractFilters(nullptr, out));
    EXPECT_EQ(out.m_condition, eFilterAny);
}

// ---- Evaluation ----

ExpressionFilter Expr(const char16_t* key, FilterCondition condition, std::initializer_list<const char16_t*> values = {})
{
    // The numbers are filled in as well as the texts; NumbersTruncatedAndMissingOnesRead relies on
    // it when it overwrites the first number and drops the last.
    return qortest::MakeExpression(key, condition, values);
}

// Keeps the expressions in the order given and stores their conditions as they are. Unlike
// ExtractFilters it negates nothing, so a filter with eFilterNone has to be given conditions that
// are already negated.
MasterFilter Master(FilterCondition condition, std::vector<ExpressionFilter> expressions)
{
    MasterFilter f;
    f.m_condition = condition;
    for (ExpressionFilter& e : expressions)
        f.m_expressions.push_back(e);
    return f;
}

using TAttrs = std::vector<std::pair<const char16_t*, KeyContainer>>;

TFilterAttributes Attrs(const TAttrs& list)
{
    TFilterAttributes out;
    for (const auto& a : list)
        out.insert(TFilterAttributes::value_type(pz::StringW(a.first), a.second));
    return out;
}

// Gives the vector type that the checker takes for values and for text lists. Texts further down
// makes a std::vector instead, used as the owner of strings that are passed by address.
pz::vector<pz::StringW> PzTexts(std::vector<const char16_t*> list)
{
    pz::vector<pz::StringW> out;
    for (const char16_t* s : list)
        out.push_back(pz::StringW(s));
    return out;
}

KeyContainer Int(int32 v) { return KeyContainer(v); }
KeyContainer Str(const char16_t* s) { return KeyContainer(pz::StringW(s)); }

// "all" and "none" both need every expression to hold, and so hold when empty; "any" needs one,
// and so fails when empty. Within one expression a single matching value is enough, except for
// "notin": for "<" with 1 and 9, the attribute 5 is not below 1 but is below 9, so the expression
// holds.
TEST_F(FilterConditionCheckTest, FiltersAgainstAttributes)
{
    // The order of expressions and values matters in several rows, as the walk can end early; keep
    // it when adding cases.
    const struct {
        const char* what;
        MasterFilter filter;
        TAttrs attributes;
        bool expected;
    } cases[] = {
        {"all in, Class 4", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"3", u"4"})}), {{u"Class", Int(4)}}, true},
        {"all in, Class 5", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"3", u"4"})}), {{u"Class", Int(5)}}, false},
        {"all in, no Class", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"3", u"4"})}), {{u"Name", Str(u"a")}}, false},
        {"all, both hold", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"3"}), Expr(u"Lanes", eFilterGreaterOrEqual, {u"2"})}),
         {{u"Class", Int(3)}, {u"Lanes", Int(2)}}, true},
        {"all, second fails", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"3"}), Expr(u"Lanes", eFilterGreater, {u"2"})}),
         {{u"Class", Int(3)}, {u"Lanes", Int(2)}}, false},
        // "none" keeps its expressions negated: Tunnel == 1 is stored as !=.
        {"none, Tunnel 0", Master(eFilterNone, {Expr(u"Tunnel", eFilterNotEqual, {u"1"})}), {{u"Tunnel", Int(0)}}, true},
        {"none, Tunnel 1", Master(eFilterNone, {Expr(u"Tunnel", eFilterNotEqual, {u"1"})}), {{u"Tunnel", Int(1)}}, false},
        {"any, a Name, Class 7", Master(eFilterAny, {Expr(u"Name", eFilterHas), Expr(u"Class", eFilterEqual, {u"2"})}),
         {{u"Name", Str(u"Main")}, {u"Class", Int(7)}}, true},
        {"any, no Name, Class 2", Master(eFilterAny, {Expr(u"Name", eFilterHas), Expr(u"Class", eFilterEqual, {u"2"})}),
         {{u"Class", Int(2)}}, true},
        {"any, no Name, Class 3", Master(eFilterAny, {Expr(u"Name", eFilterHas), Expr(u"Class", eFilterEqual, {u"2"})}),
         {{u"Class", Int(3)}}, false},
        {"empty all", Master(eFilterAll, {}), {}, true},
        {"empty none", Master(eFilterNone, {}), {}, true},
        {"empty any", Master(eFilterAny, {}), {{u"Class", Int(1)}}, false},
        // Keys are compared exactly.
        {"key case", Master(eFilterAll, {Expr(u"class", eFilterIn, {u"4"})}), {{u"Class", Int(4)}}, false},
        // "has" with values is weighed like the others: an integer has a value when it is not 0.
        {"has with values, 3", Master(eFilterAll, {Expr(u"Class", eFilterHas, {u"5"})}), {{u"Class", Int(3)}}, true},
        {"has with values, 0", Master(eFilterAll, {Expr(u"Class", eFilterHas, {u"5"})}), {{u"Class", Int(0)}}, false},
        {"has without values, 0", Master(eFilterAll, {Expr(u"Class", eFilterHas)}), {{u"Class", Int(0)}}, true},
        {"hasnot with values, 0", Master(eFilterAll, {Expr(u"Class", eFilterHasNot, {u"5"})}), {{u"Class", Int(0)}}, true},
        // Without values only "has" and "notin" hold for a present key.
        {"== without values", Master(eFilterAll, {Expr(u"Class", eFilterEqual)}), {{u"Class", Int(0)}}, false},
        {"hasnot without values", Master(eFilterAll, {Expr(u"Class", eFilterHasNot)}), {{u"Class", Int(0)}}, false},
        {"notin without values", Master(eFilterAll, {Expr(u"Class", eFilterNotIn)}), {{u"Class", Int(0)}}, true},
        {"in without values, text", Master(eFilterAll, {Expr(u"Name", eFilterIn)}), {{u"Name", Str(u"x")}}, false},
        // "notin" needs every value, the others one.
        {"notin, none equal", Master(eFilterAll, {Expr(u"Class", eFilterNotIn, {u"1", u"2"})}), {{u"Class", Int(3)}}, true},
        {"notin, last equal", Master(eFilterAll, {Expr(u"Class", eFilterNotIn, {u"1", u"2"})}), {{u"Class", Int(2)}}, false},
        {"!=, one differs", Master(eFilterAll, {Expr(u"Class", eFilterNotEqual, {u"2", u"3"})}), {{u"Class", Int(2)}}, true},
        {"<, one below", Master(eFilterAll, {Expr(u"Class", eFilterLess, {u"1", u"9"})}), {{u"Class", Int(5)}}, true},
        {"<=, equal", Master(eFilterAll, {Expr(u"Class", eFilterLessOrEqual, {u"5"})}), {{u"Class", Int(5)}}, true},
        {">, equal", Master(eFilterAll, {Expr(u"Class", eFilterGreater, {u"5"})}), {{u"Class", Int(5)}}, false},
        {"negative", Master(eFilterAll, {Expr(u"Level", eFilterEqual, {u"-3"})}), {{u"Level", Int(-3)}}, true},
        // Numbers count by their low 32 bits: 2^32 + 4 is 4, 2^31 is INT32_MIN.
        {"2^32 + 4 is 4", Master(eFilterAll, {Expr(u"Class", eFilterIn, {u"4294967300"})}), {{u"Class", Int(4)}}, true},
        {"2^31 below 0", Master(eFilterAll, {Expr(u"Class", eFilterGreater, {u"2147483648"})}), {{u"Class", Int(0)}}, true},
        // Texts through the filter: case-insensitive.
        {"text ==", Master(eFilterAll, {Expr(u"Name", eFilterEqual, {u"MAIN street"})}), {{u"Name", Str(u"Main Street")}}, true},
        {"text notin", Master(eFilterAll, {Expr(u"Name", eFilterNotIn, {u"a", u"MAIN"})}), {{u"Name", Str(u"main")}}, false},
        {"text list in", Master(eFilterAll, {Expr(u"Names", eFilterIn, {u"main"})}),
         {{u"Names", KeyContainer(PzTexts({u"Main"}))}}, false},
    };
    // The label is printed on failure, as the filter itself has no readable form.
    for (const auto& c : cases)
        EXPECT_EQ(Check().CheckFilter(Attrs(c.attributes), c.filter), c.expected) << c.what;
}

// An absent key fails "notin" and "!=" too, although one might expect them to hold. Only "hasnot"
// accepts it, with or without values.
TEST_F(FilterConditionCheckTest, AbsentKeySatisfiesOnlyHasNot)
{
    // The record holds another key, so that it is the key which is missing and not the whole
    // record that is empty.
    const TFilterAttributes attributes = Attrs({{u"Other", Int(1)}});
    for (int c = eFilterIn; c <= eFilterHasNot; ++c) {
        for (bool withValues : {false, true}) {
            const FilterCondition condition = FilterCondition(c);
            const MasterFilter f = Master(eFilterAll, {withValues ? Expr(u"Class", condition, {u"1"}) : Expr(u"Class", condition)});
            EXPECT_EQ(Check().CheckFilter(attributes, f), c == eFilterHasNot) << c << " " << withValues;
        }
    }
}

// The numbers ExtractFilters stores are longs; a hand-made filter with fewer numbers than values
// reads the missing ones from the texts.
TEST_F(FilterConditionCheckTest, NumbersTruncatedAndMissingOnesRead)
{
    // The expression starts with the texts "9", "7" and their numbers. The first number becomes
    // 2^32 + 4, which counts as 4, and the second is dropped, so 7 has to come from its text.
    // Attributes 4 and 7 therefore match, while 9 does not: where a number exists, it wins over
    // the text.
    ExpressionFilter e = Expr(u"Class", eFilterIn, {u"9", u"7"});
    e.m_numbers[0] = (1L << 32) + 4;
    e.m_numbers.pop_back();
    const MasterFilter f = Master(eFilterAll, {e});
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Class", Int(4)}}), f));
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Class", Int(7)}}), f));
    EXPECT_FALSE(Check().CheckFilter(Attrs({{u"Class", Int(9)}}), f));
}

// Kept because style files are written against it: under "any", a failed "notin" ends the walk,
// so that a later expression which holds is never weighed.
TEST_F(FilterConditionCheckTest, FailedNotInEndsTheWalkUnderAny)
{
    // With Class 1 the "notin" fails and the result is false, though Bridge == 1 would hold. With
    // Class 2 it holds at once, so Bridge does not matter.
    const MasterFilter f =
        Master(eFilterAny, {Expr(u"Class", eFilterNotIn, {u"1"}), Expr(u"Bridge", eFilterEqual, {u"1"})});
    EXPECT_FALSE(Check().CheckFilter(Attrs({{u"Class", Int(1)}, {u"Bridge", Int(1)}}), f));
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Class", Int(2)}, {u"Bridge", Int(0)}}), f));
    // The same two in the other order: the "==" holds first.
    const MasterFilter g =
        Master(eFilterAny, {Expr(u"Bridge", eFilterEqual, {u"1"}), Expr(u"Class", eFilterNotIn, {u"1"})});
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Class", Int(1)}, {u"Bridge", Int(1)}}), g));
}

// A "none" filter as the style writer makes it: Tunnel == 1 stored as its negation.
TEST_F(FilterConditionCheckTest, NoneFilterFromStyle)
{
    // Takes one filter the whole way, from style text through the stored negation to evaluation,
    // without Master or Expr in between.
    IStyleContainer* filter = Load(R"("63:string": "none", "74:nested": [{"1:uint32": 1, "63:string": "==",
                                      "64:string": "Tunnel", "65:strings": ["1"]}])");
    MasterFilter out;
    Check().ExtractFilters(filter, out);
    ASSERT_EQ(out.m_expressions.size(), 1u);
    EXPECT_EQ(out.m_expressions[0].m_condition, eFilterNotEqual);
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Tunnel", Int(0)}}), out));
    EXPECT_FALSE(Check().CheckFilter(Attrs({{u"Tunnel", Int(1)}}), out));
}

// The caller takes the addresses of these strings, so the vector must outlive the references and
// must not grow while they are in use.
std::vector<pz::StringW> Texts(std::vector<const char16_t*> list)
{
    std::vector<pz::StringW> out;
    for (const char16_t* s : list)
        out.emplace_back(s);
    return out;
}

// Rules for a single text when Check is called directly. "in" and "notin" ignore case, and both
// hold without values; through CheckFilter an "in" without values fails instead. For "==" a match
// further down the list does not help: "x", "Road" gives false, and "!=" gives true. "has" means
// that the text is not empty. Conditions with no rule for texts, such as ">" or "all", come out
// true.
TEST_F(FilterConditionCheckTest, TextRules)
{
    const struct {
        const char16_t* attribute;
        FilterCondition condition;
        std::vector<const char16_t*> values;
        bool expected;
    } cases[] = {
        {u"Road", eFilterIn, {}, true},           {u"Road", eFilterIn, {u"x", u"rOAD"}, true},
        {u"Road", eFilterIn, {u"x"}, false},      {u"Road", eFilterNotIn, {}, true},
        {u"Road", eFilterNotIn, {u"ROAD"}, false}, {u"Road", eFilterNotIn, {u"Rod"}, true},
        {u"Road", eFilterEqual, {u"road"}, true}, {u"Road", eFilterEqual, {u"x", u"Road"}, false},
        {u"Road", eFilterNotEqual, {u"x", u"Road"}, true}, {u"Road", eFilterNotEqual, {u"ROAD"}, false},
        {u"Road", eFilterHas, {}, true},          {u"", eFilterHas, {}, false},
        {u"", eFilterHasNot, {}, true},           {u"Road", eFilterHasNot, {}, false},
        {u"Road", eFilterGreater, {u"zzz"}, true}, {u"Road", eFilterLessOrEqual, {u"a"}, true},
        {u"Road", eFilterAll, {}, true},
        {u"\u00c4rger", eFilterEqual, {u"\u00e4RGER"}, true}, // beyond ASCII too
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check().Check(pz::StringW(c.attribute), PzTexts(c.values), c.condition), c.expected)
            << Text(pz::StringW(c.attribute)) << " " << c.condition;
}

// Both list kinds share one set of rules: membership exact, equality without regard to case.
TEST_F(FilterConditionCheckTest, TextListRules)
{
    // Here "in" and "notin" both fail without values, unlike for a single text. "!=" holds when
    // some element differs: Main and Ring against "main" is true because of Ring, while an empty
    // list satisfies neither "==" nor "!=". Conditions without a list rule give false, where a
    // single text gives true.
    const struct {
        std::vector<const char16_t*> list;
        FilterCondition condition;
        std::vector<const char16_t*> values;
        bool expected;
    } cases[] = {
        {{u"Main", u"Ring"}, eFilterIn, {u"Ring"}, true},    {{u"Main"}, eFilterIn, {u"main"}, false},
        {{u"Main"}, eFilterIn, {}, false},                   {{u"Main"}, eFilterNotIn, {}, false},
        {{u"Main"}, eFilterNotIn, {u"main"}, true},          {{u"Main"}, eFilterNotIn, {u"x", u"Main"}, false},
        {{u"Main", u"Ring"}, eFilterEqual, {u"RING"}, true}, {{u"Main"}, eFilterEqual, {u"x", u"Main"}, false},
        {{}, eFilterEqual, {u"Main"}, false},                {{}, eFilterNotEqual, {u"Main"}, false},
        {{u"Main", u"Ring"}, eFilterNotEqual, {u"main"}, true}, {{u"Main"}, eFilterNotEqual, {u"MAIN"}, false},
        {{u"Main"}, eFilterHas, {}, true},                   {{}, eFilterHas, {}, false},
        {{}, eFilterHasNot, {}, true},                       {{u"Main"}, eFilterHasNot, {}, false},
        {{u"Main"}, eFilterGreater, {u"a"}, false},          {{u"Main"}, eFilterAll, {u"Main"}, false},
    };
    for (const auto& c : cases) {
        const pz::vector<pz::StringW> list = PzTexts(c.list);
        // Owns the strings behind refs. It is complete before the first address is taken, since
        // growing it later would move the strings.
        std::vector<pz::StringW> held = Texts(c.list);
        pz::vector<pz::StringW*> refs;
        for (pz::StringW& s : held)
            refs.push_back(&s);
        const pz::vector<pz::StringW> values = PzTexts(c.values);
        EXPECT_EQ(Check().Check(list, values, c.condition), c.expected) << c.condition << " list";
        EXPECT_EQ(Check().Check(refs, values, c.condition), c.expected) << c.condition << " refs";
        // The same through the attribute record.
        EXPECT_EQ(Check().Check(KeyContainer(list), values, 0L, c.condition), c.expected) << c.condition;
        EXPECT_EQ(Check().Check(KeyContainer(refs), values, 0L, c.condition), c.expected) << c.condition;
    }
}

// A list of references may hold a null one (a text its owner never set): it is no element, and
// the texts beside it still count.
TEST_F(FilterConditionCheckTest, NullTextReferenceIsNoElement)
{
    // Declared before refs and alive until the end of the test, as refs holds only its address.
    pz::StringW main(u"Main");
    pz::vector<pz::StringW*> refs;
    refs.push_back(nullptr);
    refs.push_back(&main);
    EXPECT_TRUE(Check().Check(refs, PzTexts({u"Main"}), eFilterIn));
    EXPECT_TRUE(Check().Check(refs, PzTexts({u"x"}), eFilterNotIn));
    EXPECT_TRUE(Check().Check(refs, PzTexts({u"MAIN"}), eFilterEqual));
    // The telling case: if the null entry counted as an element that differs from "main", this
    // would be true. Only "Main" is weighed, and it equals the value without regard to case.
    EXPECT_FALSE(Check().Check(refs, PzTexts({u"main"}), eFilterNotEqual));
    // The null entry must also survive the way through the attribute record and CheckFilter, not
    // just the direct call.
    EXPECT_TRUE(Check().CheckFilter(Attrs({{u"Names", KeyContainer(refs)}}),
                                    Master(eFilterAll, {Expr(u"Names", eFilterIn, {u"Main"})})));
}

TEST_F(FilterConditionCheckTest, IntegerRules)
{
    // "has" and "hasnot" look at the attribute alone: 0 has no value, whatever number stands
    // beside it. Combine modes and numbers outside the enum, 13 and -1, give false.
    const struct {
        // The condition is kept as a plain int so that the rows can also name numbers which the
        // enum lacks.
        int attribute, value, condition;
        bool expected;
    } cases[] = {
        {4, 4, eFilterIn, true},          {4, 5, eFilterIn, false},          {4, 5, eFilterNotIn, true},
        {4, 4, eFilterEqual, true},       {4, 4, eFilterNotEqual, false},    {5, 4, eFilterGreater, true},
        {4, 4, eFilterGreaterOrEqual, true}, {-5, 4, eFilterLess, true},     {4, 4, eFilterLessOrEqual, true},
        {1, 0, eFilterHas, true},         {0, 9, eFilterHas, false},         {0, 9, eFilterHasNot, true},
        {4, 4, eFilterAll, false},        {4, 4, eFilterNone, false},        {4, 4, 13, false},
        {4, 4, -1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check().Check(c.attribute, c.value, FilterCondition(c.condition)), c.expected)
            << c.attribute << " " << c.condition << " " << c.value;
    // Through the attribute record the number counts by its low 32 bits.
    const pz::vector<pz::StringW> none;
    EXPECT_TRUE(Check().Check(KeyContainer(int32(4)), none, (1L << 32) + 4, eFilterEqual));
    // The low 32 bits of 2^31 read as a signed integer are -2147483648, and 0 is greater than
    // that.
    EXPECT_TRUE(Check().Check(KeyContainer(int32(0)), none, 1L << 31, eFilterGreater));
    EXPECT_FALSE(Check().Check(KeyContainer(int32(4)), none, 4L, FilterCondition(13)));
}

// The first call for an id fixes both the object and its text; later calls return the same pointer
// and ignore the text they bring, even a null one.
TEST_F(FilterConditionCheckTest, CachedStringKeepsItsFirstText)
{
    pz::StringW* first = Checker().GetCachedString(3, u"Oneway");
    ASSERT_NE(first, nullptr);
    pz::StringW* again = Checker().GetCachedString(3, u"other");
    EXPECT_EQ(again, first);
    EXPECT_EQ(Text(*again), "Oneway");
    // Id 0 is asked for after id 3: ids need not arrive in order, and each has a string of its
    // own.
    pz::StringW* other = Checker().GetCachedString(0, u"Class");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(Text(*other), "Class");
    EXPECT_EQ(Checker().GetCachedString(3, nullptr), first);
    // A null text on the first call for an id gives an empty string, not a null pointer, so the
    // result can be used directly.
    EXPECT_TRUE(Checker().GetCachedString(11, nullptr)->IsEmpty());
}

} // namespace FilterConditionCheck_test
} // namespace
