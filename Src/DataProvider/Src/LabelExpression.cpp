#include <DataProvider/LabelExpression.h>

#include <TileBuilder/GeoJson/JsonParser.h>

#include <cstring>

namespace dp {

namespace {

const char kMissing[] = "n.a.";

struct TOpName {
    const char* name;
    CLabelExpression::ETextExprOp op;
    bool takesArray;
};

const TOpName kOps[] = {
    {"any", CLabelExpression::eOpAny, true},       {"concat", CLabelExpression::eOpConcat, true},
    {"get_v", CLabelExpression::eOpGetV, false},   {"get_kv", CLabelExpression::eOpGetKV, false},
    {"text", CLabelExpression::eOpText, false},    {"number", CLabelExpression::eOpNumber, false},
    {"+", CLabelExpression::eOpAdd, true},         {"-", CLabelExpression::eOpSub, true},
    {"*", CLabelExpression::eOpMul, true},         {"/", CLabelExpression::eOpDiv, true},
};

float ReadNumber(const pz::StringA& text) { return float(text.ToFloat()); }

pz::StringA EntityText(const tb::TJsonEntity* entity)
{
    pz::StringA text;
    if (entity && entity->text)
        text.Append(entity->text, int32(entity->count));
    return text;
}

bool IsString(const tb::TJsonEntity* entity) { return entity && entity->type == tb::JsonString; }
bool IsArray(const tb::TJsonEntity* entity) { return entity && entity->type == tb::JsonArray; }

// One open array of the evaluation: nesting comes from style files and servers and has no bound,
// so the walk keeps its own stack rather than the machine's.
struct TOpenArray {
    tb::TJsonEntity* array;
    CLabelExpression::ETextExprOp op;
    uint64 element;
    uint64 member;
    uint64 count;
    bool missing;
};

void AppendResult(CLabelExpression::TOperands& operands, const pz::StringA& text, float number)
{
    operands.push_back(pz::pair<pz::StringA, float>(text.IsEmpty() ? pz::StringA(kMissing) : text, number));
}

} // namespace

CLabelExpression::ETextExprOp CLabelExpression::GetOpType(const pz::StringA& name, bool* takesArray)
{
    for (const TOpName& entry : kOps) {
        if (name.CompareNoCase(entry.name) == 0) {
            if (takesArray)
                *takesArray = entry.takesArray;
            return entry.op;
        }
    }
    if (takesArray)
        *takesArray = false;
    return eOpNone;
}

void CLabelExpression::DoUnaryOp(pz::StringA& text, float& number, ETextExprOp op, const pz::StringA& operand,
                                 const TResolver& getter)
{
    switch (op) {
    case eOpGetV:
    case eOpGetKV: {
        pz::StringA value;
        if (getter)
            getter(value, operand);
        if (value.IsEmpty())
            return;
        if (op == eOpGetV) {
            text = value;
        } else {
            text = operand;
            text += ": ";
            text += value.GetPtr();
        }
        number = ReadNumber(value);
        return;
    }
    case eOpText:
        text = operand;
        return;
    case eOpNumber:
        text = operand;
        number = ReadNumber(operand);
        return;
    default:
        text.Empty();
        number = 0;
        return;
    }
}

void CLabelExpression::DoMultiaryOp(pz::StringA& text, float& number, ETextExprOp op, const TOperands& operands)
{
    if (operands.empty())
        return;
    switch (op) {
    case eOpAny:
        for (const auto& operand : operands) {
            if (strcmp(operand.first.GetPtr(), kMissing) != 0) {
                text += operand.first.GetPtr();
                break;
            }
        }
        return;
    case eOpConcat:
        for (const auto& operand : operands)
            text += operand.first.GetPtr();
        return;
    case eOpAdd:
    case eOpSub:
    case eOpMul:
    case eOpDiv: {
        float value = op == eOpMul ? 1.0f : 0.0f;
        bool first = true;
        for (const auto& operand : operands) {
            const float n = operand.second;
            if (op == eOpAdd) {
                value += n;
            } else if (op == eOpSub) {
                value = first ? n : value - n;
            } else if (op == eOpMul) {
                // A missing number must not zero the product.
                if (n != 0)
                    value *= n;
            } else if (first) {
                value = n;
            } else if (n != 0) {
                // Zero divisors are left out: no division by zero.
                value /= n;
            }
            first = false;
        }
        text.FormatAppend_("%.2f", double(value));
        number = value;
        return;
    }
    default:
        return;
    }
}

void CLabelExpression::ParseMultiaryOpArray(pz::StringA& /*result*/, TOperands& operands, ETextExprOp op,
                                            const TResolver& getter, tb::TJsonParser* /*parser*/,
                                            tb::TJsonEntity* array)
{
    if (!IsArray(array) || array->count == 0)
        return;
    pz::vector<TOpenArray> open;
    open.push_back(TOpenArray{array, op, 0, 0, 0, false});
    while (!open.empty()) {
        TOpenArray& top = open.back();
        if (top.element >= top.array->count) {
            // The array is read: its operands are the last `count` entries of the list.
            const TOpenArray done = top;
            open.pop_back();
            if (done.count == 0)
                continue;
            const size_t take = done.count < operands.size() ? size_t(done.count) : operands.size();
            TOperands own;
            own.reserve(take);
            for (size_t i = operands.size() - take; i < operands.size(); ++i)
                own.push_back(std::move(operands[i]));
            operands.resize(operands.size() - take);
            pz::StringA text;
            float number = 0;
            if (!done.missing)
                DoMultiaryOp(text, number, done.op, own);
            AppendResult(operands, text, number);
            continue;
        }
        tb::TJsonEntity* element = top.array->elements[top.element];
        if (!element || element->type != tb::JsonHash || top.member >= element->count) {
            ++top.element;
            top.member = 0;
            continue;
        }
        const tb::TJsonEntity* key = element->keys[top.member];
        tb::TJsonEntity* value = element->values[top.member];
        ++top.member;
        const pz::StringA name = EntityText(key);
        const ETextExprOp memberOp = GetOpType(name);
        if (IsArray(value)) {
            ++top.count;
            if (value->count > 0)
                open.push_back(TOpenArray{value, memberOp, 0, 0, 0, false}); // top is stale from here
            continue;
        }
        if (!IsString(value))
            continue;
        const pz::StringA operand = EntityText(value);
        if (name.IsEmpty() || operand.IsEmpty())
            continue;
        pz::StringA text;
        float number = 0;
        DoUnaryOp(text, number, memberOp, operand, getter);
        if (text.IsEmpty())
            top.missing = true;
        AppendResult(operands, text, number);
        ++top.count;
    }
}

bool CLabelExpression::ParseLabelExpression(pz::StringA& result, const pz::StringA& expression, const TResolver& getter)
{
    TEvaluator replacement;
    {
        std::lock_guard<std::mutex> lock(Sync());
        replacement = Evaluator();
    }
    if (replacement)
        return replacement(result, expression, getter);
    return Evaluate(result, expression, getter);
}

bool CLabelExpression::Evaluate(pz::StringA& result, const pz::StringA& expression, const TResolver& getter)
{
    result.Empty();
    tb::TJsonParser* parser = tb::JsonStartString(expression.GetPtr());
    if (!parser)
        return false;
    TOperands results;
    ETextExprOp topOp = eOpNone;
    bool topSet = false;

    // The operation being read: its operator, its name and the object it is a member of (null
    // when the name stands outside every object, in which case any object with that member does).
    ETextExprOp pendingOp = eOpNone;
    bool pendingArray = false;
    pz::StringA pendingName;
    tb::TJsonEntity* pendingObject = nullptr;
    bool pending = false;

    while (tb::TJsonEntity* entity = tb::JsonRead(parser)) {
        if (pending) {
            // Everything up to the operation's object belongs to it.
            if (entity->type != tb::JsonHash || (pendingObject && entity != pendingObject))
                continue;
            tb::TJsonEntity* operand = tb::JsonGetHash(entity, pendingName.GetPtr());
            const bool fits = pendingArray ? IsArray(operand) : IsString(operand);
            if (!fits) {
                if (pendingObject)
                    pending = false; // its own object had no operand of the right kind
                continue;
            }
            pending = false;
            if (pendingArray) {
                ParseMultiaryOpArray(result, results, pendingOp, getter, parser, operand);
            } else {
                pz::StringA text;
                float number = 0;
                DoUnaryOp(text, number, pendingOp, EntityText(operand), getter);
                if (!text.IsEmpty())
                    results.push_back(pz::pair<pz::StringA, float>(text, number));
            }
            continue;
        }
        if (entity->type != tb::JsonString)
            continue;
        bool takesArray = false;
        const pz::StringA name = EntityText(entity);
        const ETextExprOp op = GetOpType(name, &takesArray);
        if (op == eOpNone)
            continue;
        if (!topSet) {
            topOp = op;
            topSet = true;
        }
        pending = true;
        pendingOp = op;
        pendingArray = takesArray;
        pendingName = name;
        pendingObject = entity->parent && entity->parent->type == tb::JsonHash ? entity->parent : nullptr;
    }
    tb::JsonEnd(parser);

    if (results.size() == 1) {
        result = results[0].first;
    } else if (results.size() > 1) {
        float number = 0;
        DoMultiaryOp(result, number, topOp, results);
    }
    return !result.IsEmpty();
}

} // namespace dp
