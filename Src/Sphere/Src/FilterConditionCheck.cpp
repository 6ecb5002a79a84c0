/*
 * Turns the filter part of a style into a MasterFilter and tests an object's attributes against
 * it. ExtractFilters maps condition words through the table that InitConditions fills, so the
 * table has to be filled first, and it folds a "none" filter into negated expressions. CheckFilter
 * looks up the expression keys in turn and hands the attribute to the Check overload for its kind:
 * integers go one value at a time, texts with the whole value list. GetCachedString stands apart
 * and keeps one string per id under a lock.
 */
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/StyleContainer.h>
#include <Platform/Strings/StrOps.h>

namespace filter_condition_detail {

// Property ids inside a style container. The word id is read from the filter itself and from its
// child conditions; key and values are read from the children alone.
constexpr long kWord = 63;
constexpr long kKey = 64;
constexpr long kValues = 65;

// What a condition means under "none": its opposite.
FilterCondition Negated(FilterCondition c)
{
    // For integers each pair splits all cases: 5 > 3 holds, so 5 <= 3 does not. For lists the
    // pairs are no strict opposites: with an empty list both eFilterEqual and eFilterNotEqual give
    // false in CheckList.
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

// Ignores case and serves single texts as well as equal and notequal on lists; in and notin on
// lists use the exact Same below.
bool SameNoCase(const pz::StringW& a, const pz::StringW& b) { return pz::wcscmp_nocase(a.GetPtr(), b.GetPtr()) == 0; }

bool Same(const pz::StringW& a, const pz::StringW& b) { return pz::wcscmp(a.GetPtr(), b.GetPtr()) == 0; }

// The overloads of Text and Null let CheckList treat texts and references alike. Text dereferences
// its pointer, so Null has to be asked first.
const pz::StringW& Text(const pz::StringW& s) { return s; }
const pz::StringW& Text(const pz::StringW* s) { return *s; }

bool Null(const pz::StringW&) { return false; }
bool Null(const pz::StringW* s) { return s == nullptr; }

// The rules of both list kinds, which differ only in how they hold their texts (a reference
// that is null is no element).
template <class List> bool CheckList(const List& list, const pz::vector<pz::StringW>& values, FilterCondition c)
{
    const auto contains = [&list](const pz::StringW& value) {
        for (const auto& element : list)
            if (!Null(element) && Same(Text(element), value))
                return true;
        return false;
    };
    switch (c) {
    case eFilterIn:
        for (const pz::StringW& value : values)
            if (contains(value))
                return true;
        return false;
    case eFilterNotIn:
        // With no values notin is false here rather than trivially true. CheckFilter settles an
        // empty value list itself, so this concerns direct calls of Check.
        if (values.empty())
            return false;
        for (const pz::StringW& value : values)
            if (contains(value))
                return false;
        return true;
    case eFilterEqual:
    case eFilterNotEqual: {
        if (list.empty() || values.empty())
            return false;
        // Only values[0] counts, and one fitting element is enough. The list {"a", "b"} against
        // "a" therefore satisfies both equal, through "a", and notequal, through "b".
        const bool wantEqual = c == eFilterEqual;
        for (const auto& element : list)
            if (!Null(element) && SameNoCase(Text(element), values[0]) == wantEqual)
                return true;
        return false;
    }
    // Only the size counts here, so a list holding nothing but null references still "has"
    // something.
    case eFilterHas: return !list.empty();
    case eFilterHasNot: return list.empty();
    default: return false;
    }
}

// The expression's operand i as an integer: its stored number, or the text's own when a filter
// was made with fewer numbers than values.
long NumberAt(const ExpressionFilter& e, size_t i)
{
    // i must be below m_values.size(). The text is converted the way ExtractFilters does it, so
    // both paths give the same number for the same text.
    return i < e.m_numbers.size() ? e.m_numbers[i] : static_cast<long>(e.m_values[i].ToLargeInt());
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
    // Assigning through operator[] makes a second call harmless: it writes the same values again.
    for (const auto& w : kWords)
        m_conditions[pz::StringW(w.word)] = w.value;
}

bool FilterConditionCheck::ExtractFilters(IStyleContainer* filter, MasterFilter& out) const
{
    // No filter is no failure. out stays as the caller gave it, and a MasterFilter without
    // expressions passes CheckFilter under every condition but eFilterAny.
    if (!filter)
        return true;
    pz::StringW word;
    filter->GetStringValue(kWord, word);
    const auto mode = m_conditions.find(word);
    if (mode != m_conditions.end())
        out.m_condition = mode->second;
    // "None of them" becomes "each opposite holds": none of (> 3, == 7) is stored as <= 3 and !=
    // 7. CheckFilter then counts such a filter like "all" and needs no case of its own for it.
    const bool negate = out.m_condition == eFilterNone;
    for (const auto& child : filter->GetStyleContainers()) {
        IStyleContainer* condition = child.second.get();
        pz::StringW key;
        if (!condition || !condition->GetStringValue(kKey, key))
            continue;
        // The size is compared because a failed emplace_back would leave back() on the previous
        // expression, which would then be overwritten.
        const size_t before = out.m_expressions.size();
        out.m_expressions.emplace_back();
        if (out.m_expressions.size() == before)
            continue; // no room: the expression is dropped, the vector's flag tells
        ExpressionFilter& e = out.m_expressions.back();
        e.m_key = key;
        // Cleared first, so that the word of the filter or of the previous child cannot carry over
        // if the call leaves it unwritten.
        word = pz::StringW();
        condition->GetStringValue(kWord, word);
        const auto found = m_conditions.find(word);
        // A word outside the table gives 0, which no checker takes for a condition.
        e.m_condition = found != m_conditions.end() ? found->second : eFilterAll;
        // The range test relies on the enum keeping the ten comparing conditions together between
        // eFilterIn and eFilterHasNot. A new condition has to respect that order and get its pair
        // in Negated.
        if (negate && e.m_condition >= eFilterIn && e.m_condition <= eFilterHasNot)
            e.m_condition = Negated(e.m_condition);
        condition->GetStringArray(kValues, e.m_values);
        // Keeps m_numbers parallel to m_values, since NumberAt reads both with the same index.
        for (const pz::StringW& value : e.m_values)
            e.m_numbers.push_back(static_cast<long>(value.ToLargeInt()));
    }
    return true;
}

bool FilterConditionCheck::Check(int attribute, int value, const FilterCondition& condition) const
{
    // One value per call, so in means equal and notin means not equal; the loop over several
    // values is in CheckFilter. An attribute of 0 counts as not there for has and hasnot.
    switch (condition) {
    case eFilterIn:
    case eFilterEqual: return attribute == value;
    case eFilterNotIn:
    case eFilterNotEqual: return attribute != value;
    case eFilterGreater: return attribute > value;
    case eFilterGreaterOrEqual: return attribute >= value;
    case eFilterLess: return attribute < value;
    case eFilterLessOrEqual: return attribute <= value;
    case eFilterHas: return attribute != 0;
    case eFilterHasNot: return attribute == 0;
    default: return false;
    }
}

bool FilterConditionCheck::Check(const pz::StringW& attribute, const pz::vector<pz::StringW>& values,
                                 const FilterCondition& condition) const
{
    // A single text differs from a list in its edge cases: in with no values is true, and the
    // conditions that have no case here, such as greater, pass instead of failing.
    switch (condition) {
    case eFilterIn:
        if (values.empty())
            return true;
        for (const pz::StringW& value : values)
            if (SameNoCase(attribute, value))
                return true;
        return false;
    case eFilterNotIn:
        for (const pz::StringW& value : values)
            if (SameNoCase(attribute, value))
                return false;
        return true;
    case eFilterEqual: return !values.empty() && SameNoCase(attribute, values[0]);
    case eFilterNotEqual: return !values.empty() && !SameNoCase(attribute, values[0]);
    case eFilterHas: return !attribute.IsEmpty();
    case eFilterHasNot: return attribute.IsEmpty();
    default: return true;
    }
}

bool FilterConditionCheck::Check(const pz::vector<pz::StringW>& attribute, const pz::vector<pz::StringW>& values,
                                 const FilterCondition& condition) const
{
    return CheckList(attribute, values, condition);
}

bool FilterConditionCheck::Check(const pz::vector<pz::StringW*>& attribute, const pz::vector<pz::StringW>& values,
                                 const FilterCondition& condition) const
{
    return CheckList(attribute, values, condition);
}

bool FilterConditionCheck::Check(const KeyContainer& attribute, const pz::vector<pz::StringW>& values,
                                 const long& integerValue, const FilterCondition& condition) const
{
    // integerValue matters to the integer kind alone; the text kinds look only at values. Where
    // long has 64 bits, 4294967301 (2^32 + 5) is compared as 5.
    switch (attribute.GetKind()) {
    // Style values are written for 32-bit attributes: only the low half of the number counts.
    case KeyContainer::eInteger: return Check(attribute.GetInteger(), static_cast<int32>(integerValue), condition);
    case KeyContainer::eStrings: return Check(attribute.GetTexts(), values, condition);
    case KeyContainer::eString: return Check(attribute.GetText(), values, condition);
    case KeyContainer::eStringRefs: return Check(attribute.GetTextRefs(), values, condition);
    default: return true; // an attribute of another kind never blocks an object
    }
}

bool FilterConditionCheck::CheckFilter(const TFilterAttributes& attributes, const MasterFilter& filter) const
{
    const bool any = filter.m_condition == eFilterAny;
    size_t satisfied = 0;
    for (const ExpressionFilter& e : filter.m_expressions) {
        bool holds = false;
        // A missing key satisfies hasnot and nothing else, so notin fails on it too. For a key
        // that is there with no values listed, has looks at presence alone and even an integer 0
        // passes.
        const auto found = attributes.find(e.m_key);
        if (found == attributes.end())
            holds = e.m_condition == eFilterHasNot;
        else if (e.m_values.empty())
            holds = e.m_condition == eFilterHas || e.m_condition == eFilterNotIn;
        else if (found->second.GetKind() == KeyContainer::eInteger) {
            // "notin" needs every value to hold, the others one.
            const bool every = e.m_condition == eFilterNotIn;
            // Starts with the answer that stands if no value decides. Attribute 5 with values 3
            // and 5: notin starts true and turns false at 5, in starts false and turns true at 5.
            holds = every;
            for (size_t i = 0; i < e.m_values.size(); ++i) {
                const long number = NumberAt(e, i);
                if (Check(found->second, e.m_values, number, e.m_condition) != every) {
                    holds = !every;
                    break;
                }
            }
        } else {
            // The text kinds weigh all values at once, so one call gives the answer of each.
            holds = Check(found->second, e.m_values, 0L, e.m_condition);
        }
        if (holds) {
            ++satisfied;
            if (any)
                return true;
        } else if (e.m_condition == eFilterNotIn) {
            break; // kept: style files are written against this early end
        }
    }
    // Under "any" the first hit has already returned, so reaching this line gives false. Otherwise
    // a notin that broke out leaves satisfied below the number of expressions, which also gives
    // false.
    return any ? satisfied > 0 : satisfied == filter.m_expressions.size();
}

pz::StringW* FilterConditionCheck::GetCachedString(unsigned id, const char16_t* text)
{
    // Covers lookup and insertion together, so two threads asking for one id get the same entry.
    // It does not cover what callers later do with the returned pointer.
    pz::ThreadSyncLock lock(m_cachedStringsSync);
    auto found = m_cachedStrings.find(id);
    if (found == m_cachedStrings.end()) {
        const auto made = m_cachedStrings.emplace(id, pz::StringW());
        if (!made.second)
            return nullptr; // no room for the entry
        found = made.first;
        // The text counts only when the entry is made. A first call with null stores an empty
        // string, and a later text for that id does not replace it.
        if (text)
            found->second.SetString(text);
    }
    return &found->second;
}
