// Folding result records together: the combination table that the join and the merges share,
// the group record of a join and the rule that places a group.
#include <Search/SSearchResults.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Envelope.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <algorithm>

// Columns: join, by id, by encyclopaedia info, by shield, distant objects.
const CSSearchResults::TFoldRow CSSearchResults::kFoldTable[kFoldFieldCount] = {
    {eFieldProvinceMatch, {eFoldMin, eFoldMax, eFoldMax, eFoldMin, eFoldKeep}},
    {eFieldOtherLanguageName, {eFoldSetWhenSet, eFoldClearWhenClear, eFoldClearWhenClear, eFoldClearWhenClear, eFoldKeep}},
    {eFieldPoiCategory,
     {eFoldZeroWhenDifferent, eFoldZeroWhenDifferent, eFoldZeroWhenDifferent, eFoldZeroWhenDifferent,
      eFoldZeroWhenDifferent}},
    {eFieldProviderId,
     {eFoldMemberWhenDifferent, eFoldMemberWhenDifferent, eFoldMemberWhenDifferent, eFoldMemberWhenDifferent,
      eFoldKeep}},
    {eFieldWikiInfo, {eFoldFill, eFoldFill, eFoldFill, eFoldKeep, eFoldFill}},
    {eFieldWikiNativeName, {eFoldFill, eFoldFill, eFoldFill, eFoldKeep, eFoldFill}},
    {eFieldWikiEnglishName, {eFoldFill, eFoldFill, eFoldFill, eFoldKeep, eFoldFill}},
    {eFieldImportance, {eFoldMin, eFoldMax, eFoldMax, eFoldMin, eFoldMax}},
    {eFieldMatchedComponents, {eFoldMax, eFoldMax, eFoldMax, eFoldMax, eFoldMax}},
    {eFieldComponentMatchFlags, {eFoldOr, eFoldOr, eFoldOr, eFoldOr, eFoldOr}},
    {eFieldAllTokensMatched, {eFoldOr, eFoldOr, eFoldOr, eFoldOr, eFoldOr}},
    {eFieldTokenHits, {eFoldOr, eFoldOr, eFoldOr, eFoldOr, eFoldOr}},
    {eFieldNameTokenHits, {eFoldOr, eFoldOr, eFoldOr, eFoldOr, eFoldOr}},
    {eFieldContours, {eFoldAddIds, eFoldAddIds, eFoldAddIds, eFoldAddIds, eFoldAddIds}},
    {eFieldPopularity, {eFoldMax, eFoldMax, eFoldMax, eFoldSum, eFoldMax}},
    {eFieldCategory, {eFoldMaxByCategoryRule, eFoldKeep, eFoldKeep, eFoldKeep, eFoldKeep}},
};

// The shield and distant-object merges leave a head alone that took nobody in.
const uint8 CSSearchResults::kFoldPositionMembers[kFoldCount] = {1, 1, 1, 2, 2};

namespace resultfold {

using F = CSSearchResults;

// The rule on a number field (integers unsigned, as the table reads them).
template <class T> void Combine(F::EFoldRule rule, T& g, T m, bool categoryRule)
{
    // A rule that has no meaning for a number, such as eFoldFill or eFoldAddIds, reaches the
    // default branch and leaves g as it is, so a table row with the wrong kind of rule has no
    // effect instead of failing.
    switch (rule) {
    case F::eFoldMin: g = std::min(g, m); break;
    case F::eFoldMax: g = std::max(g, m); break;
    case F::eFoldMaxByCategoryRule:
        if (categoryRule)
            g = std::max(g, m);
        break;
    // The sum is cut back to T, so one past T's range wraps instead of stopping at the maximum.
    case F::eFoldSum: g = T(g + m); break;
    case F::eFoldOr: g = T(g | m); break;
    case F::eFoldSetWhenSet:
        // One set member is enough to set the group, while under eFoldClearWhenClear one clear
        // member is enough to clear it. A set group that takes in members set, clear, set ends set
        // under this rule and 0 under the other.
        if (m)
            g = m;
        break;
    case F::eFoldClearWhenClear:
        if (!m)
            g = 0;
        break;
    case F::eFoldZeroWhenDifferent:
        // Zero marks disagreement and sticks: 7, 7, 9 gives 0, and a further 9 differs from 0 and
        // leaves 0. The order of folding does not matter.
        if (g != m)
            g = 0;
        break;
    case F::eFoldMemberWhenDifferent:
        // Afterwards g equals m whatever it held before, so the last member folded decides and the
        // order of folding matters here.
        if (g != m)
            g = m;
        break;
    default: break;
    }
}

void Combine(F::EFoldRule rule, double& g, double m)
{
    if (rule == F::eFoldMin)
        g = std::min(g, m);
    else if (rule == F::eFoldMax)
        g = std::max(g, m);
}

void Combine(F::EFoldRule rule, pz::StringW& g, const pz::StringW& m)
{
    // The first non-empty text wins: a later member can fill a gap but does not replace what the
    // group already has.
    if (rule == F::eFoldFill && g.IsEmpty() && !m.IsEmpty())
        g = m;
}

void Combine(F::EFoldRule rule, pz::vector<uint64>& g, const pz::vector<uint64>& m)
{
    if (rule != F::eFoldAddIds)
        return;
    // Never the group's own list: a group folded into itself would read what it appends.
    if (&g == &m)
        return;
    g.reserve(g.size() + m.size());
    for (uint64 id : m)
        g.push_back(id);
}

} // namespace resultfold

// Takes from each row of kFoldTable the rule in the column that fold selects and applies it in
// place, through the references that the field accessors return. A new field needs a row in the
// table and a case here, since a field without a case is skipped silently. Call it once per
// member: sums, id lists and positions grow with every call.
void CSSearchResults::FoldRecord(TLocationData& group, TLocationData& member, EFold fold,
                                 pz::vector<pz::Vec2<int>>& positions, bool categoryRule)
{
    using namespace sresult;
    using resultfold::Combine;
    for (const TFoldRow& row : kFoldTable) {
        const EFoldRule rule = row.m_rule[fold];
        if (rule == eFoldKeep)
            continue;
        switch (row.m_field) {
        case eFieldProvinceMatch: Combine(rule, ProvinceMatch(group), ProvinceMatch(member), categoryRule); break;
        case eFieldOtherLanguageName:
            Combine(rule, OtherLanguageName(group), OtherLanguageName(member), categoryRule);
            break;
        case eFieldPoiCategory: Combine(rule, PoiCategory(group), PoiCategory(member), categoryRule); break;
        case eFieldProviderId: Combine(rule, group.m_providerId, member.m_providerId, categoryRule); break;
        case eFieldWikiInfo: Combine(rule, WikiInfo(group), WikiInfo(member)); break;
        case eFieldWikiNativeName: Combine(rule, WikiNativeName(group), WikiNativeName(member)); break;
        case eFieldWikiEnglishName: Combine(rule, WikiEnglishName(group), WikiEnglishName(member)); break;
        case eFieldImportance: Combine(rule, Importance(group), Importance(member)); break;
        case eFieldMatchedComponents:
            Combine(rule, MatchedComponents(group), MatchedComponents(member), categoryRule);
            break;
        case eFieldComponentMatchFlags:
            Combine(rule, ComponentMatchFlags(group), ComponentMatchFlags(member), categoryRule);
            break;
        case eFieldAllTokensMatched:
            Combine(rule, AllTokensMatched(group), AllTokensMatched(member), categoryRule);
            break;
        case eFieldTokenHits: Combine(rule, TokenHits(group), TokenHits(member), categoryRule); break;
        case eFieldNameTokenHits: Combine(rule, NameTokenHits(group), NameTokenHits(member), categoryRule); break;
        case eFieldContours: Combine(rule, ContourIds(group), ContourIds(member)); break;
        case eFieldPopularity: Combine(rule, Popularity(group), Popularity(member), categoryRule); break;
        case eFieldCategory: Combine(rule, Category(group), Category(member), categoryRule); break;
        default: break;
        }
    }
    // The position is not merged into the group but kept beside it, so that SetGroupPosition can
    // choose among the members' places.
    positions.push_back(member.m_Pos);
}

// group and seed must be different records, because Reset would wipe the seed before it is read.
// Fields not copied below, such as m_Pos and m_distance, keep their reset values until
// SetGroupPosition sets them. The seed's position goes into no list here, so a caller that wants
// it to count must add it.
void CSSearchResults::StartGroupRecord(TLocationData& group, TLocationData& seed, uint16 ordinal)
{
    using namespace sresult;
    group.Reset();
    CityId(group) = CityId(seed);
    RecordId(group) = RecordId(seed);
    group.m_mapVersion = seed.m_mapVersion;
    MapIndex(group) = MapIndex(seed);
    AdminCode(group) = AdminCode(seed);
    HitCount(group) = HitCount(seed);
    ExactHitCount(group) = ExactHitCount(seed);
    MatchedComponents(group) = MatchedComponents(seed);
    ComponentMatchFlags(group) = ComponentMatchFlags(seed);
    AllTokensMatched(group) = AllTokensMatched(seed);
    TokenHits(group) = TokenHits(seed);
    NameTokenHits(group) = NameTokenHits(seed);
    group.m_Name = seed.m_Name;
    WikiNativeName(group) = WikiNativeName(seed);
    WikiEnglishName(group) = WikiEnglishName(seed);
    WikiInfo(group) = WikiInfo(seed);
    Rank(group) = Rank(seed);
    Type(group) = Type(seed);
    ProvinceMatch(group) = ProvinceMatch(seed);
    PriorityFlags(group) = PriorityFlags(seed);
    OtherLanguageName(group) = OtherLanguageName(seed);
    FuzzyMatch(group) = FuzzyMatch(seed);
    FuzzyMatch2(group) = FuzzyMatch2(seed);
    HnMatch(group) = HnMatch(seed);
    Category(group) = Category(seed);
    // Only the low byte: the high byte keeps its reset value 0x7f.
    SubCategory(group) = uint16((SubCategory(group) & 0xff00u) | (SubCategory(seed) & 0x00ffu));
    PoiCategory(group) = PoiCategory(seed);
    group.m_providerId = seed.m_providerId;
    Popularity(group) = Popularity(seed);
    // The seed's ids are in the group from here on; folding the seed with FoldRecord as well would
    // append them a second time.
    ContourIds(group) = ContourIds(seed);
    // Tags are even: ordinal 3 gives 6. They stay distinct up to ordinal 32767; 32768 doubles to
    // 65536 and wraps to 0.
    MergeTag(group) = uint16(2u * ordinal);
}

// Puts the group on a real position of one member, the one nearest the centre of their bounding
// box, and not on the centre itself, where there may be nothing. False means aborted, with m_Pos
// and m_distance untouched; an empty list changes nothing either but counts as success.
bool CSSearchResults::SetGroupPosition(TLocationData& group, const pz::vector<pz::Vec2<int>>& positions)
{
    if (positions.empty())
        return true;
    // One Extend over every position from the empty rectangle: extended point by point, a
    // rectangle that is (0, 0, 0, 0) after a member at (0, 0) would count as empty again and
    // forget that member.
    pz::Envelope<int> box;
    box.Extend(positions.data(), unsigned(positions.size()));
    // 64 bits: the sum of two far coordinates leaves the int range; the halves fit again.
    const pz::Vec2<int> centre(int32((int64(box.left) + box.right) / 2), int32((int64(box.top) + box.bottom) / 2));
    size_t best = 0;
    uint32 bestDistance = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (Aborted())
            return false;
        const uint32 d = CWGS84Utils::GetGlobalDistMWGS84(positions[i], centre);
        // The first position is taken regardless, since bestDistance starts at 0 and no unsigned
        // distance is below that. The strict comparison keeps the earlier position on a tie. For
        // (0, 0), (40000, 0) and (100000, 0) the centre is (50000, 0) and the second position
        // wins.
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    group.m_Pos = positions[best];
    const pz::Vec2<int> reference = m_engine ? m_engine->m_position : pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF);
    group.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(reference, group.m_Pos));
    return true;
}
