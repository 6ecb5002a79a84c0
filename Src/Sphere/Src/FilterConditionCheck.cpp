#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/StyleContainer.h>

namespace filter_condition_detail {

constexpr long kWord = 63;
constexpr long kKey = 64;
constexpr long kValues = 65;

// What a condition means under "none": its opposite.
FilterCondition Negated(FilterCondition c)
{
    switch (c) {
    case eFilterIn: return eFilterNotIn;
    case eFilterNotIn: return eFilterIn;
    case eFilterEqual: return eFilterNotEqual;
    case eFilterNotEqual: return eFilterEqual;
    case eFilterGreater: return eFilterLessOrEqual;
    case eFilterLessOrEqual: return eFilterGreater;
    case eFilterGreaterOrEqual: return eFilterLess;
    case eFilterLess: return eFilterGreaterOrEqual;
    case eFilterHas: return eFilterHasNot;
    case eFilterHasNot: return eFilterHas;
    default: return c;
    }
}

} // namespace filter_condition_detail

using namespace filter_condition_detail;

void FilterConditionCheck::InitConditions()
{
    static const struct {
        const char16_t* word;
        FilterCondition value;
    } kWords[] = {
        {u"all", eFilterAll},     {u"any", eFilterAny},        {u"none", eFilterNone},
        {u"in", eFilterIn},       {u"notin", eFilterNotIn},    {u"==", eFilterEqual},
        {u"!=", eFilterNotEqual}, {u">", eFilterGreater},      {u">=", eFilterGreaterOrEqual},
        {u"<", eFilterLess},      {u"<=", eFilterLessOrEqual}, {u"has", eFilterHas},
        {u"hasnot", eFilterHasNot},
    };
    for (const auto& w : kWords)
        m_conditions[pz::StringW(w.word)] = w.value;
}

bool FilterConditionCheck::ExtractFilters(IStyleContainer* filter, MasterFilter& out) const
{
    if (!filter)
        return true;
    pz::StringW word;
    filter->GetStringValue(kWord, word);
    const auto mode = m_conditions.find(word);
    if (mode != m_conditions.end())
        out.m_condition = mode->second;
    const bool negate = out.m_condition == eFilterNone;
    for (const auto& child : filter->GetStyleContainers()) {
        IStyleContainer* condition = child.second.get();
        pz::StringW key;
        if (!condition || !condition->GetStringValue(kKey, key))
            continue;
        const size_t before = out.m_expressions.size();
        out.m_expressions.emplace_back();
        if (out.m_expressions.size() == before)
            continue; // no room: the expression is dropped, the vector's flag tells
        ExpressionFilter& e = out.m_expressions.back();
        e.m_key = key;
        word = pz::StringW();
        condition->GetStringValue(kWord, word);
        const auto found = m_conditions.find(word);
        // A word outside the table gives 0, which no checker takes for a condition.
        e.m_condition = found != m_conditions.end() ? found->second : eFilterAll;
        if (negate && e.m_condition >= eFilterIn && e.m_condition <= eFilterHasNot)
            e.m_condition = Negated(e.m_condition);
        condition->GetStringArray(kValues, e.m_values);
        for (const pz::StringW& value : e.m_values)
            e.m_numbers.push_back(static_cast<long>(value.ToLargeInt()));
    }
    return true;
}
