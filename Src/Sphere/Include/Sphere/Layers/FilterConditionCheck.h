#pragma once
// The style filter language of the layers: a filter is a list of expressions on a map object's
// attributes (a key, a condition word, value texts) combined by "all", "any" or "none".
// FilterConditionCheck knows the words and builds a layer's MasterFilter from its filter style
// (the layer's child 73) and tests a map object's attributes against it.
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>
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
    pz::vector<long> m_numbers;                // each value text as an integer (0 when it is none);
                                               // compared as its low 32 bits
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

    // Whether the attributes pass the filter: "all" and "none" need every expression, "any" one;
    // an empty filter passes "all" and "none" and fails "any". An absent key satisfies only
    // "hasnot"; an attribute of an unknown kind satisfies its expression. Under any master, a
    // "notin" that fails ends the walk, so that the expressions after it are never satisfied.
    // Only reads the checker: safe from several threads.
    bool CheckFilter(const TFilterAttributes& attributes, const MasterFilter& filter) const;

    // One attribute against an expression's values: an integer against integerValue (its low 32
    // bits), texts and text lists against values; true for an attribute of an unknown kind.
    bool Check(const KeyContainer& attribute, const pz::vector<pz::StringW>& values, const long& integerValue,
               const FilterCondition& condition) const;
    // Signed 32-bit comparison; false for a condition outside "in".."hasnot".
    bool Check(int attribute, int value, const FilterCondition& condition) const;
    // A text, compared without regard to case; "==" and "!=" take the first value, and a
    // condition that means nothing for a text holds.
    bool Check(const pz::StringW& attribute, const pz::vector<pz::StringW>& values,
               const FilterCondition& condition) const;
    // A list of texts: membership ("in", "notin") exact, "==" and "!=" against the first value
    // without regard to case and false for an empty list; other conditions fail.
    bool Check(const pz::vector<pz::StringW>& attribute, const pz::vector<pz::StringW>& values,
               const FilterCondition& condition) const;
    bool Check(const pz::vector<pz::StringW*>& attribute, const pz::vector<pz::StringW>& values,
               const FilterCondition& condition) const;

    // The attribute name kept under id: the first call stores text (null: empty), later calls
    // answer the same string whatever text they give. The string lives as long as the checker.
    // Workers call this while others read, so look-ups and first inserts take a lock.
    pz::StringW* GetCachedString(unsigned id, const char16_t* text);

    const TConditions& GetConditions() const { return m_conditions; }

private:
    TConditions m_conditions;
    // Map nodes never move, so the strings handed out stay valid while the map grows.
    pz::map<unsigned, pz::StringW> m_cachedStrings;
    pz::ThreadSync m_cachedStringsSync;
};
