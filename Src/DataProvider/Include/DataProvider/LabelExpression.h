#pragma once
// A label expression, a small JSON language of operations, evaluated into the label text of a
// feature; every value it names is asked of the caller's getter. Each operation yields a text and
// a number, a missing value being the text "n.a.". The class holds no data: one instance per call.
#include <Platform/Strings/DString.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

#include <functional>
#include <mutex>
#include <utility>

namespace tb {
struct TJsonParser;
struct TJsonEntity;
} // namespace tb

namespace dp {

class CLabelExpression {
public:
    // getter(value, key) puts the key's value into value; an empty value is a missing one, and the
    // result is not looked at.
    using TResolver = std::function<bool(pz::StringA& value, const pz::StringA& key)>;
    using TEvaluator = std::function<bool(pz::StringA& out, const pz::StringA& expression, const TResolver& resolver)>;
    using TOperands = pz::vector<pz::pair<pz::StringA, float>>;

    enum ETextExprOp : uint32 {
        eOpNone = 0,
        eOpAny = 1,
        eOpConcat = 2,
        eOpGetV = 3,
        eOpGetKV = 4,
        eOpText = 5,
        eOpNumber = 6,
        eOpAdd = 7,
        eOpSub = 8,
        eOpMul = 9,
        eOpDiv = 10
    };

    // Replaces the evaluator below for every instance (null restores it); for callers that must
    // control the label texts.
    static void SetEvaluator(TEvaluator evaluator)
    {
        std::lock_guard<std::mutex> lock(Sync());
        Evaluator() = std::move(evaluator);
    }

    // Evaluates expression (UTF-8 JSON) into result (UTF-8); false when result is empty.
    bool ParseLabelExpression(pz::StringA& result, const pz::StringA& expression, const TResolver& getter);

    // The operator named name (any case), eOpNone for any other name; takesArray, when given, says
    // whether its operand is an array.
    static ETextExprOp GetOpType(const pz::StringA& name, bool* takesArray = nullptr);
    // A unary operator on its string operand; text and number come in empty and 0.
    static void DoUnaryOp(pz::StringA& text, float& number, ETextExprOp op, const pz::StringA& operand,
                          const TResolver& getter);
    // Combines the operands of an array operator, appending to text; unary operators do nothing.
    static void DoMultiaryOp(pz::StringA& text, float& number, ETextExprOp op, const TOperands& operands);
    // Evaluates one array operand (nested to any depth) and appends its one result to operands;
    // nothing for an empty array or one without operations.
    void ParseMultiaryOpArray(pz::StringA& result, TOperands& operands, ETextExprOp op, const TResolver& getter,
                              tb::TJsonParser* parser, tb::TJsonEntity* array);

private:
    bool Evaluate(pz::StringA& result, const pz::StringA& expression, const TResolver& getter);

    static std::mutex& Sync()
    {
        static std::mutex sync;
        return sync;
    }
    static TEvaluator& Evaluator()
    {
        static TEvaluator evaluator;
        return evaluator;
    }
};

} // namespace dp
