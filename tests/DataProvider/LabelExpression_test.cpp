/*
 * Evaluates label expressions, which are JSON texts of nested operators, and compares the
 * resulting label. Evaluate supplies the values of one fixed feature through a resolver, and most
 * tests go through it. The table covers the operators, missing values and malformed input; the
 * other tests pin the product with a zero factor, the lookup of operator names, very deep nesting
 * and the replacement of the evaluator. That replacement is shared state, so the test that sets it
 * must also take it away again.
 */
#include <DataProvider/LabelExpression.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The feature of every case: name = Main St, ref = 12, width = 3.5, height = 2; no colour.
std::string Evaluate(const std::string& expression)
{
    static const std::map<std::string, std::string> pairs = {
        {"name", "Main St"}, {"ref", "12"}, {"width", "3.5"}, {"height", "2"}};
    // Returning false marks the key as missing. A lone get_v then gives an empty label, while a
    // concat around it gives "n.a.".
    const dp::CLabelExpression::TResolver getter = [](pz::StringA& value, const pz::StringA& key) {
        const auto found = pairs.find(key.GetPtr());
        if (found == pairs.end())
            return false;
        value = pz::StringA(found->second.c_str());
        return true;
    };
    pz::StringA result;
    // A new evaluator object is made for each call, so nothing carries over between cases except a
    // replacement set through SetEvaluator.
    dp::CLabelExpression().ParseLabelExpression(result, pz::StringA(expression.c_str()), getter);
    return result.GetPtr();
}

class LabelExpressionTest : public qortest::PlatformTest {};

struct TCase {
    const char* what;
    const char* expression;
    const char* label;
};

TEST_F(LabelExpressionTest, EvaluatesEveryOperation)
{
    // Numeric results are written with two decimals: 3.5 * 2 gives "7.00", and adding 1 to that
    // gives "8.00". Operands that cannot be used are left out: "abc" drops out of the sum, leaving
    // 1.50, and the 0 drops out of the quotient, leaving 9 / 3 = 3.00. One missing value turns a
    // whole concat into "n.a.", which any passes over in favour of its next operand. Malformed
    // input gives an empty label and no error.
    const TCase cases[] = {
        {"get_v", R"j({"get_v":"name"})j", "Main St"},
        {"operator in capitals", R"j({"GET_V":"name"})j", "Main St"},
        {"operator in mixed case", R"j({"Get_V":"name"})j", "Main St"},
        {"get_v of a missing key", R"j({"get_v":"colour"})j", ""},
        {"get_kv", R"j({"get_kv":"ref"})j", "ref: 12"},
        {"text", R"j({"text":"plain"})j", "plain"},
        {"concat", R"j({"concat":[{"get_v":"name"},{"text":" ("},{"get_v":"ref"},{"text":")"}]})j", "Main St (12)"},
        {"missing value inside", R"j({"concat":[{"get_v":"name"},{"get_v":"colour"}]})j", "n.a."},
        {"any skips n.a.", R"j({"any":[{"concat":[{"get_v":"colour"}]},{"concat":[{"get_v":"name"}]}]})j", "Main St"},
        {"any of only n.a.", R"j({"any":[{"concat":[{"get_v":"colour"}]}]})j", "n.a."},
        {"product", R"j({"*":[{"get_v":"width"},{"get_v":"height"}]})j", "7.00"},
        {"sum with a non-number", R"j({"+":[{"number":"1.5"},{"number":"abc"}]})j", "1.50"},
        {"quotient leaves zero out", R"j({"/":[{"number":"9"},{"number":"0"},{"number":"3"}]})j", "3.00"},
        {"difference", R"j({"-":[{"number":"5"},{"number":"7"}]})j", "-2.00"},
        {"nested numbers", R"j({"+":[{"*":[{"get_v":"width"},{"get_v":"height"}]},{"number":"1"}]})j", "8.00"},
        {"concat of an empty array", R"j({"concat":[]})j", ""},
        {"concat of an empty text", R"j({"concat":[{"text":""}]})j", ""},
        {"member that is no operator", R"j({"concat":[{"text":"a","foo":"b"}]})j", "n.a."},
        {"array operator on a string", R"j({"concat":"name"})j", ""},
        {"unary operator on an array", R"j({"get_v":[{"text":"a"}]})j", ""},
        {"number operands are not strings", R"j({"concat":[{"text":5}]})j", ""},
        {"only the first member of a top-level object", R"j({"get_v":"name","text":"x"})j", "Main St"},
        {"two top-level results, concat", R"j([{"concat":[{"text":"a"}]},{"get_v":"ref"}])j", "a12"},
        {"two top-level results, unary first", R"j([{"get_v":"name"},{"get_v":"ref"}])j", ""},
        {"top-level unary missing gives none", R"j([{"concat":[{"text":"a"}]},{"get_v":"colour"}])j", "a"},
        {"same operator nested at the top", R"j({"concat":[{"get_v":"name"},{"concat":[{"text":"!"}]}]})j", "Main St!"},
        {"not JSON", R"j({"get_v":)j", ""},
        {"no operation", R"j({"foo":"name"})j", ""},
        {"empty text", "", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.label) << c.what << ": " << c.expression;
}

// Style files are written against a product that leaves zero factors out.
TEST_F(LabelExpressionTest, ProductOfZeroAndFourGivesFour)
{
    // With the 0 skipped only the 4 is left to multiply, so the label is "4.00" and not "0.00".
    EXPECT_EQ(Evaluate(R"j({"*":[{"number":"0"},{"number":"4"}]})j"), "4.00");
}

TEST_F(LabelExpressionTest, OperatorNamesAndKinds)
{
    struct TOp {
        const char* name;
        dp::CLabelExpression::ETextExprOp op;
        // Whether the operator takes an array of operands and not a single string.
        bool array;
    };
    // Names match in any mix of capitals but only as a whole: "get" is no operator although get_v
    // and get_kv begin with it.
    const TOp ops[] = {{"any", dp::CLabelExpression::eOpAny, true},      {"CONCAT", dp::CLabelExpression::eOpConcat, true},
                       {"get_v", dp::CLabelExpression::eOpGetV, false},  {"Get_Kv", dp::CLabelExpression::eOpGetKV, false},
                       {"text", dp::CLabelExpression::eOpText, false},   {"number", dp::CLabelExpression::eOpNumber, false},
                       {"+", dp::CLabelExpression::eOpAdd, true},        {"-", dp::CLabelExpression::eOpSub, true},
                       {"*", dp::CLabelExpression::eOpMul, true},        {"/", dp::CLabelExpression::eOpDiv, true},
                       {"get", dp::CLabelExpression::eOpNone, false},    {"", dp::CLabelExpression::eOpNone, false}};
    for (const TOp& o : ops) {
        // Starts as the opposite of the expected value, so a lookup that leaves the flag unwritten
        // fails the check, also for names that are no operator.
        bool array = !o.array;
        EXPECT_EQ(dp::CLabelExpression::GetOpType(pz::StringA(o.name), &array), o.op) << o.name;
        EXPECT_EQ(array, o.array) << o.name;
    }
}

// Nesting comes from outside and is unbounded: a deep expression must not overflow the stack.
TEST_F(LabelExpressionTest, DeeplyNestedArraysEvaluate)
{
    const int depth = 100000;
    std::string expression;
    // Each level adds 11 characters in front and 2 behind, 13 in all, so 16 per level plus 64 for
    // the innermost part holds the whole text without growing it.
    expression.reserve(size_t(depth) * 16 + 64);
    for (int i = 0; i < depth; ++i)
        expression += R"j({"concat":[)j";
    expression += R"j({"get_v":"name"})j";
    for (int i = 0; i < depth; ++i)
        expression += "]}";
    // A concat of one operand hands its text on unchanged, so the name must come up intact through
    // all the levels.
    EXPECT_EQ(Evaluate(expression), "Main St");

    std::string missing;
    // Each level offers "x" first and the next level second, so the missing value at the bottom
    // must not reach the label.
    for (int i = 0; i < depth; ++i)
        missing += R"j({"any":[{"concat":[{"text":"x"}]},)j";
    missing += R"j({"get_v":"colour"})j";
    for (int i = 0; i < depth; ++i)
        missing += "]}";
    EXPECT_EQ(Evaluate(missing), "x");
}

TEST_F(LabelExpressionTest, ReplacementEvaluatorRunsInstead)
{
    // Set on the class and not on an object: it takes effect in the new object that Evaluate
    // makes.
    dp::CLabelExpression::SetEvaluator([](pz::StringA& out, const pz::StringA&, const dp::CLabelExpression::TResolver&) {
        out = pz::StringA("replaced");
        return true;
    });
    const std::string replaced = Evaluate(R"j({"get_v":"name"})j");
    // A null evaluator brings the built-in one back. This happens before any check, so the
    // replacement cannot leak into other tests.
    dp::CLabelExpression::SetEvaluator(nullptr);
    EXPECT_EQ(replaced, "replaced");
    EXPECT_EQ(Evaluate(R"j({"get_v":"name"})j"), "Main St");
}

} // namespace
