#pragma once
// What the two map datasets share of their result sets: one record of the engine's list filled
// into a landmark through the converter. The assertion texts name each model's own members.
#include <Engine/Searching/SearchModelHelper.h>
#include <Platform/Utils/System.h>
#include <Search/LocationEngine.h>

namespace map_model {

constexpr uint32 kNoDistance = 0xFFFFFFFF;

struct TMembers {
    CLocationEngine* engine;
    CSearchModelHelper* helper;
    const char* engineAssertion; // "nullptr != <engine member>"
    const char* function;        // the caller, for the assertion report
};

inline bool Check(bool condition, const char* expression, const char* function)
{
    if (!condition)
        pz::System::Assert(false, expression, function, __FILE__, __LINE__);
    return condition;
}

inline void Convert(const TMembers& m, const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 fields)
{
    if (Check(m.helper != nullptr, "nullptr != m_pSearchModelHelper", m.function))
        m.helper->FillLandmarkFromPOI(item, landmark, fields);
}

// The record at index into landmark; distance its metres, kNoDistance without an engine or for
// an index beyond the list.
inline void FillItem(const TMembers& m, uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance)
{
    distance = kNoDistance;
    if (!Check(m.engine != nullptr, m.engineAssertion, m.function))
        return;
    CSearchResults* results = m.engine->GetSearchPoiResults();
    if (!Check(index < results->GetCount(), "index < GetCount()", m.function))
        return;
    const CSearchResults::ItemPOI& item = results->GetItem(index);
    distance = uint32(item.m_pLocation->m_distance);
    Convert(m, item, &landmark, fields);
}

} // namespace map_model
