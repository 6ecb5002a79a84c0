// Ordering of free-text results: the full lexicographic order, the weight order of maps without
// the importance data, and the final pass with the important object picker and the demotion of
// the weak tail. Only m_resultRefs is permuted; the records stay where they are.
#include <Search/SSearchResults.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/Normalize.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <cmath>

using namespace sresult;

namespace {

using TRef = pz::deque<TLocationData>::iterator;

constexpr uint8 kRankBigCity = 2;
constexpr uint8 kRankAddress = 50;
constexpr uint8 kRankWeak = 90;
constexpr uint8 kRankPartial = 110;
// Must stay below no lower limit than the one FillLocations passes to RemovePoorResults: that call
// keeps ranks under 120, so setting this rank only marks a record, and its reference leaves the
// list later.
constexpr uint8 kRankDropped = 120;
// Tail records of a short query this near keep their rank.
constexpr int32 kShortQueryKeepDistance = 15000;

// The field accessors are used on non-const records, while comparators receive const ones. The
// functions that call this only read through the result, so sorting leaves the records unchanged.
TLocationData& Mut(const TLocationData& r) { return const_cast<TLocationData&>(r); }

// Rounded half away from zero, as the importance key compares.
long ImportanceKey(const TLocationData& r) { return std::lround(100.0 * r.m_importanceFactor); }

// Decides which tail records of a longer query keep their rank. Both flag bits are needed: 0x50
// passes, while 0x40 or 0x10 alone does not, however many components matched.
bool StrongMatch(TLocationData& r)
{
    return AllTokensMatched(r) && MatchedComponents(r) >= 2 && (ComponentMatchFlags(r) & 0x40) &&
           (ComponentMatchFlags(r) & 0x10);
}

} // namespace

bool CSSearchResults::FullOrderBefore(const TLocationData& ca, const TLocationData& cb)
{
    // Each key decides only when the ones before it are equal, so moving a key changes the
    // ranking. SortFTResults relies on the priority flags being the first key to find its tail.
    TLocationData& a = Mut(ca);
    TLocationData& b = Mut(cb);
    if (PriorityFlags(a) != PriorityFlags(b))
        return PriorityFlags(a) > PriorityFlags(b);
    if (MatchedComponents(a) != MatchedComponents(b))
        return MatchedComponents(a) > MatchedComponents(b);
    if (ComponentMatchFlags(a) != ComponentMatchFlags(b))
        return ComponentMatchFlags(a) > ComponentMatchFlags(b);
    if (HitCount(a) != HitCount(b))
        return HitCount(a) > HitCount(b);
    if (bool(FuzzyMatch(a)) != bool(FuzzyMatch(b)))
        return !FuzzyMatch(a);
    if (ExactHitCount(a) != ExactHitCount(b))
        return ExactHitCount(a) > ExactHitCount(b);
    // Keys 1 to 6 equal: both have the same hit and exact counts.
    if (HitCount(a) != ExactHitCount(a)) {
        // Reached only when some hits are not exact; records whose hits are all exact skip these
        // two keys and go straight on to the priority test.
        if (bool(FuzzyMatch2(a)) != bool(FuzzyMatch2(b)))
            return !FuzzyMatch2(a);
        if (ProvinceMatch(a) != ProvinceMatch(b))
            return ProvinceMatch(a) < ProvinceMatch(b);
    }
    // Without priority the importance plays no part.
    if (PriorityFlags(a) == 0)
        return a.m_distance < b.m_distance;
    // Rounding to whole hundredths makes close factors tie, which lets distance decide: 0.123 and
    // 0.124 both give 12, while 0.125 gives 13 and goes first.
    const long ia = ImportanceKey(a), ib = ImportanceKey(b);
    if (ia != ib)
        return ia > ib;
    if (a.m_distance != b.m_distance)
        return a.m_distance < b.m_distance;
    if (Rank(a) != Rank(b))
        return Rank(a) < Rank(b);
    if (Type(a) != Type(b))
        return Type(a) < Type(b);
    // Records equal in every key compare false in both directions, as a sort comparator requires.
    return Category(a) < Category(b);
}

void CSSearchResults::SortFTResults_FullList()
{
    if (m_resultRefs.size() < 2)
        return;
    const bool byDistance = m_engine && m_engine->m_pTokens && m_engine->m_pTokens->QueryIsCategorySearch();
    if (byDistance)
        pz::hsort(m_resultRefs.begin(), m_resultRefs.end(),
                  [](const TRef& a, const TRef& b) { return a->m_distance < b->m_distance; });
    else
        pz::hsort(m_resultRefs.begin(), m_resultRefs.end(),
                  [](const TRef& a, const TRef& b) { return FullOrderBefore(*a, *b); });
}

// The lower weight goes first. Distance and rank build the base, and query words found in the name
// pull it down, often below zero.
double CSSearchResults::SortFTResults_GetWeight(const TLocationData& cr)
{
    TLocationData& r = Mut(cr);
    const uint8 k = Rank(r);
    const int32 d = r.m_distance;
    // At distance 5000 and rank 50, w1 is 5 * 50 / 10 = 25 and w2 is 15000 * 25 / 10000 = 37.5, so
    // w2 grows faster than linearly with distance.
    const double w1 = (d / 1000.0) * k / 10.0;
    // In 64 bits: a record without a distance holds INT_MAX.
    const double w2 = double(int64(d) + 10000) * w1 / 10000.0;
    // The rank cancels out here: at distance 5000, ranks 110 and 120 both give 75 + 12000 = 12075,
    // and the latter has 120000 added on return.
    const double w3 = w2 * 100.0 / k + 12000.0;
    double bonus = k == kRankBigCity ? w1 - 23000.0 : w1;

    unsigned matched = 0;
    const CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    const uint32 tokenCount = tokens ? uint32(uint16(tokens->m_tokens.size())) : 0;
    const int32 bracket = r.m_Name.Find(u'[');
    if (bracket > 0 && tokenCount > 0) {
        // The character just before the bracket is left out too. The name and the query words are
        // normalized in the same mode, otherwise they would not compare.
        pz::StringW name = r.m_Name.Left(uint32(bracket - 1));
        name.Normalize(false);
        const char16_t* text = name.GetString();
        for (const CSKeywordTokens::Token& token : tokens->m_tokens) {
            if (token.m_kind & CSKeywordTokens::kKindNumber)
                continue;
            pz::StringW word(token.m_text);
            if (!word.IsEmpty())
                pz::wcs_normalize(word.GetPtr(), false);
            word.TrimLeft();
            word.TrimRight();
            if (word.IsEmpty())
                continue;
            uint32 start = 0;
            for (;;) {
                const int32 at = name.FindNoCase(word.GetString(), start);
                if (at < 0)
                    break;
                // Only the start of a word is checked, so "ann" also counts in "annex". In "hannah
                // ann" the hit at 1 is refused, the search resumes at 4 and the hit at 7 counts.
                if (at == 0 || text[at - 1] == u' ' || text[at - 1] == u'<' || text[at - 1] == u';') {
                    ++matched;
                    break;
                }
                start = uint32(at) + word.GetLength();
            }
        }
    }
    if (matched > 0) {
        // Number tokens are skipped above but still counted in tokenCount: one matching word
        // beside one number earns 10000, not 20000. A positive match count also keeps tokenCount
        // from being zero here.
        bonus -= matched * 20000.0 / tokenCount;
        if (k == kRankPartial)
            return w3;
        if (k == kRankDropped)
            return w3 + 120000.0;
        return bonus;
    }
    if (k == kRankAddress)
        return w2;
    if (k >= kRankWeak) {
        if (k == kRankPartial)
            return w3;
        if (k == kRankDropped)
            return w3 + 120000.0;
        return w2 + 5.0;
    }
    return bonus;
}

void CSSearchResults::SortResults_OldFormat()
{
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), [this](const TRef& a, const TRef& b) {
        return SortFTResults_GetWeight(*a) <= SortFTResults_GetWeight(*b);
    });
}

bool CSSearchResults::SortFTResults(bool final)
{
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    if (!final) {
        CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
        if (maps && maps->HasMapCapability(4))
            SortFTResults_FullList();
        else
            SortResults_OldFormat();
        return true;
    }
    const bool category = tokens && tokens->QueryIsCategorySearch();
    if (!category) {
        SortFTResults_FullList();
        CSImportantObjectPicker picker(m_engine);
        // The picker works on raw pointers into m_resultRefs, so the vector must not be resized
        // while it runs. An empty list is passed as two null pointers, because element 0 would not
        // exist.
        TRef* first = m_resultRefs.empty() ? nullptr : &m_resultRefs[0];
        TRef* last = first ? first + m_resultRefs.size() : nullptr;
        if (!picker.PickImportantObjects(first, last, m_flushedCount, m_nearbyCount))
            return false;
    }
    // Restores the order after the picker has run; for a category search this is the only sort,
    // and it goes by distance alone.
    SortFTResults_FullList();
    if (category || m_resultRefs.empty())
        return true;

    const size_t n = m_resultRefs.size();
    size_t e = 0;
    // Without a prioritised record that is free of both fuzzy marks, nothing is demoted, so a list
    // of weak matches stays whole.
    while (e < n && !(PriorityFlags(*m_resultRefs[e]) && !FuzzyMatch(*m_resultRefs[e]) && !FuzzyMatch2(*m_resultRefs[e])))
        ++e;
    if (e == n)
        return true;
    // Flags sort in descending order, so the tail starts at the first record without any: with
    // flags 3, 2, 0, 0 and a non-fuzzy first record, e is 0, t is 2 and the last two are examined.
    size_t t = e + 1;
    while (t < n && PriorityFlags(*m_resultRefs[t]))
        ++t;
    if (t == n)
        return true;
    const bool shortQuery = tokens && tokens->IsShortQuery();
    for (size_t i = t; i < n; ++i) {
        TLocationData& r = *m_resultRefs[i];
        if (shortQuery) {
            // A near record keeps its rank but loses its match counters. One without a distance
            // holds INT_MAX and takes the other branch.
            if (r.m_distance <= kShortQueryKeepDistance) {
                TokenHits(r) = 0;
                MatchedComponents(r) = 0;
                ComponentMatchFlags(r) = 0;
                AllTokensMatched(r) = 0;
            } else {
                Rank(r) = kRankDropped;
            }
        } else if (!StrongMatch(r)) {
            Rank(r) = kRankDropped;
        }
    }
    return true;
}
