#pragma once
// The style filter language of the layers: a filter is a list of expressions on a map object's
// attributes (a key, a condition word, value texts) combined by "all", "any" or "none".
// FilterConditionCheck knows the words and builds a layer's MasterFilter from its filter style
// (the layer's child 73); the layer framework tests objects against it.
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Labels/LabelRecords.h>

class IStyleContainer;

// The words' values; 0 to 2 combine the expressions of a filter, 3 to 12 are the conditions.
enum FilterCondition : int32 {
    eFilterAll = 0,
    eFilterAny = 1,
    eFilterNone = 2, // expressions stored negated, then all must hold
    eFilterIn = 3,
    eFilterNotIn = 4,
    eFilterEqual = 5,
    eFilterNotEqual = 6,
    eFilterGreater = 7,
    eFilterGreaterOrEqual = 8,
    eFilterLess = 9,
    eFilterLessOrEqual = 10,
    eFilterHas = 11,
    eFilterHasNot = 12,
};

struct ExpressionFilter {
    FilterCondition m_condition = eFilterAll; // 3 to 12; 0 for a word the table lacks
    pz::StringW m_key;                         // the attribute name
    pz::vector<pz::StringW> m_values;          // in their stored order
    pz::vector<long> m_numbers;                // each value text as an integer (0 when it is none)
};

struct MasterFilter {
    FilterCondition m_condition = eFilterAll; // 0, 1 or 2
    pz::vector<ExpressionFilter> m_expressions;
};

class FilterConditionCheck {
public:
    using TConditions = pz::map<pz::StringW, FilterCondition, TFilterKeyLess>;

    // Fills the word table (its 13 words); the table is only read afterwards.
    void InitConditions();
    // Appends the expressions of filter (a filter style, type 73) to out, in the order of their
    // ids, and sets out's combine condition from its word (kept when the word is missing or
    // unknown). out should be fresh: expressions are appended, never replaced. Always true.
    bool ExtractFilters(IStyleContainer* filter, MasterFilter& out) const;

    const TConditions& GetConditions() const { return m_conditions; }

private:
    TConditions m_conditions;
};
