#pragma once
// Filter expressions made in code, with the numbers the style reader would store beside the
// value texts, for tests and benchmarks of the condition checker.
#include <Sphere/Layers/FilterConditionCheck.h>
#include <initializer_list>

namespace qortest {

inline ExpressionFilter MakeExpression(const char16_t* key, FilterCondition condition,
                                       std::initializer_list<const char16_t*> values = {})
{
    ExpressionFilter e;
    e.m_key = pz::StringW(key);
    e.m_condition = condition;
    for (const char16_t* v : values) {
        e.m_values.push_back(pz::StringW(v));
        e.m_numbers.push_back(static_cast<long>(e.m_values.back().ToLargeInt()));
    }
    return e;
}

} // namespace qortest
