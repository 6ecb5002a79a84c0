// The important object picker: candidates, their size on maps without popularity data, the
// global, near and regional normalisations of importance, its corrections and the priority bits.
#include <Search/SImportantObjectPicker.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#include <climits>
#include <cmath>

// This has to be a macro: __FILE__ and __LINE__ then name the place that logs, where a function
// would report its own line.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using namespace sresult;

namespace {

using TIter = CSImportantObjectPicker::TIter;

constexpr uint8 kRankDropped = 120;
// Results with a rank above this, kRankDropped included, are never candidates; SelectItemsFromList
// only counts them.
constexpr uint8 kRankPartial = 110;
constexpr uint16 kCategoryEncyclopaedia = 233;
// kLocal, kRegional and kImportant are separate bits of PriorityFlags and may stand together;
// PriorityLevel tests kLocal before kRegional.
constexpr uint8 kLocal = 2;
constexpr uint8 kRegional = 1;
constexpr uint8 kImportant = 4;
constexpr int32 kLocalDistance = 15000;
constexpr int32 kRegionalDistance = 100000;

// The name before the first "[", trimmed; false without "[".
bool NamePart(TLocationData& r, pz::StringW& out)
{
    // A name that starts with "[" gives true and an empty out, so a caller that needs text must
    // test for that as well.
    const int32 at = r.m_Name.Find(u'[');
    if (at < 0)
        return false;
    out = r.m_Name.Left(uint32(at));
    out.TrimLeft();
    out.TrimRight();
    return true;
}

// The words of text split at the separator set, each trimmed, empty ones left out.
template <class F> void ForEachWord(const pz::StringW& text, F f)
{
    const char16_t* s = text.GetString();
    const uint32 n = text.GetLength();
    uint32 start = 0;
    // The loop runs one step past the last character, so the end of the text closes the last word
    // as a separator would. With 5 characters and a separator at index 2 the words are Mid(0, 2)
    // and Mid(3, 2).
    for (uint32 i = 0; i <= n; ++i) {
        if (i < n && !IsComponentSeparator(s[i]))
            continue;
        if (i > start) {
            pz::StringW word = text.Mid(start, i - start);
            word.TrimLeft();
            word.TrimRight();
            if (!word.IsEmpty())
                f(word);
        }
        start = i + 1;
    }
}

// IsObjectNameInQuery counts each such character as a word of its own; characters that iswK
// accepts stay in their run.
bool IsCJWord(char16_t c) { return pz::iswCJK(c) && !pz::iswK(c); }

bool IsCityRank(uint8 rank) { return rank == 2 || rank == 6 || rank == 20 || rank == 60; }
bool IsAdminRank(uint8 rank) { return rank == 10 || rank == 30; }
bool IsEncyclopaedia(TLocationData& r)
{
    return (Rank(r) == 70 || Rank(r) == 90) && Category(r) == kCategoryEncyclopaedia;
}
bool IsFuzzy(TLocationData& r) { return FuzzyMatch(r) || FuzzyMatch2(r); }

// POI categories that never count as popular in the reference region.
bool IsExcludedRegionalCategory(uint16 c)
{
    static const uint16 kExcluded[] = {0,   3,   18,  35,  67,  77,  103, 114, 116, 117, 125, 133, 148, 151, 153, 158,
                                       165, 176, 179, 180, 183, 184, 185, 187, 191, 199, 201, 204, 206, 207, 208, 209,
                                       210, 211, 212, 213, 214, 215, 217, 218, 219, 220, 221, 222, 224, 225, 226, 227};
    for (uint16 e : kExcluded)
        if (e == c)
            return true;
    return false;
}

bool ContainsText(const pz::StringW& haystack, const pz::StringW& needle)
{
    // An empty needle matches nothing. That matters because the local city and the admin text are
    // empty when the reference position yields none, and no result may count as local for that
    // reason.
    return !needle.IsEmpty() && haystack.Find(needle.GetString()) >= 0;
}

void NormalizeTrim(pz::StringW& s)
{
    // The text is rewritten in place through GetPtr. Query and object names both pass through
    // here, so UpgradeExactMatches compares like with like.
    if (!s.IsEmpty())
        pz::wcs_normalize(s.GetPtr(), false);
    s.TrimLeft();
    s.TrimRight();
}

} // namespace

bool CSImportantObjectPicker::Aborted()
{
    if (!m_engine || !m_engine->IsCancelled())
        return false;
    // The error is recorded here, so a caller that sees true only has to stop and return false.
    // Without an engine nothing counts as cancelled.
    m_engine->m_error = CSSearchEngine::kErrorCancelled;
    return true;
}

bool CSImportantObjectPicker::HasCapability8()
{
    // A missing engine or map set reads as lacking the capability, which sends the picker down the
    // path that measures geometry.
    return m_engine && m_engine->m_pMaps && m_engine->m_pMaps->HasMapCapability(8);
}

bool CSImportantObjectPicker::PickImportantObjects(TIter* first, TIter* last, unsigned globalCount,
                                                   unsigned nearCount)
{
    if (!first || first == last)
        return true;
    TItems items;
    unsigned otherPopularity = 0;
    if (!SelectItemsFromList(first, last, items, otherPopularity))
        return false;
    // Results that are no candidates can still earn the local and regional bits. The call to
    // GetRefPositionIso also sets m_localCity, which the selection reads.
    if (items.empty()) {
        pz::StringW none;
        GetRefPositionIso(none);
        SelectLocallyRelevantAndPopularObjects(first, last, none);
        return true;
    }
    // Both steps change the inputs of the normalisation, popularity and area, so they must come
    // before the first GenerateNormalizedImportance.
    if (!HasCapability8()) {
        if (!AdjustImportantPois(first, last, items) || !PrepareObjectSurfaceInfo(items))
            return false;
    }
    // The three normalisations differ in which candidates are selected and in the base added to
    // the sum. Each can only raise an importance, so a candidate ends with the best of its scores.
    if (!SelectObjectsForGlobalNormalization(items) || Aborted() ||
        !GenerateNormalizedImportance(items, otherPopularity + globalCount))
        return false;

    unsigned nearSelected = 0;
    if (!SelectObjectsForNormalization(first, last, items, nearSelected, nullptr))
        return false;
    UnselectDuplicateWikipedia(items, &nearSelected);
    if (Aborted() || !GenerateNormalizedImportance(items, nearCount + otherPopularity))
        return false;

    pz::StringW isoText;
    if (GetRefPositionIso(isoText)) {
        unsigned count = 0;
        if (!SelectObjectsForNormalization(first, last, items, count, isoText.GetString()) ||
            !GenerateNormalizedImportance(items, otherPopularity + count))
            return false;
    } else {
        // GetRefPositionIso can fail with text already loaded, for example when it holds no "]".
        // Emptying it keeps that raw text from being searched for in result names below.
        isoText.Empty();
    }
    // The order matters: a city takes over its admin area's importance before the exact-match
    // bonus, the downgrades look for importances of at least 0.5 after that bonus, and the final
    // step sorts by the corrected values.
    if (!InheritAdminImportance(items) || !UpgradeExactMatches(items) || !DowngradeFuzzyResults(items) ||
        !DowngradeForeignLangResults(items) || !DowngradeDistantObjects(items) || !FinalizeImportantObjList(items))
        return false;
    // This must follow FinalizeImportantObjList, which sets the flags of weaker candidates to 0
    // and would wipe out these bits. It also reads the flags to decide how a fuzzy result is
    // marked.
    SelectLocallyRelevantAndPopularObjects(first, last, isoText);
    TrimDistantPrioritizedObjects(first, last);
    return true;
}

// A result is either left out altogether, only counted towards otherPopularity, or made a
// candidate. False is returned only on cancellation, also when that happens while geometry is
// loaded.
bool CSImportantObjectPicker::SelectItemsFromList(TIter* first, TIter* last, TItems& items, unsigned& otherPopularity)
{
    items.clear();
    otherPopularity = 0;
    const bool cap8 = HasCapability8();
    const bool shortQuery = m_engine && m_engine->m_pTokens && m_engine->m_pTokens->IsShortQuery();
    for (TIter* it = first; it != last; ++it) {
        if (Aborted())
            return false;
        TLocationData& r = **it;
        if (shortQuery && (FuzzyMatch(r) || FuzzyMatch2(r) || OtherLanguageName(r)))
            continue;
        // The first call applies the word test to fuzzy matches, the second to names in another
        // language; a result that is both must pass both.
        if (!SufficientMatches(r, true) || !SufficientMatches(r, false))
            continue;
        bool counted = false;
        if (StreetNameMatch(r)) {
            if (!(ComponentMatchFlags(r) & 0x40))
                continue;
        } else if (HitCount(r) == 0) {
            counted = true;
        }
        if (!counted) {
            const uint8 rank = Rank(r);
            const uint16 cat = Category(r);
            // Popularity 1 would score log2(1) = 0 and popularity 0 has no logarithm, so neither
            // is worth a candidate.
            if (Popularity(r) <= 1 || rank > kRankPartial) {
                counted = true;
            } else if (rank == 90 || rank == 70) {
                // The listed categories stay candidates at any popularity above 1; others of these
                // ranks need 12500. Category 233 with 12499 is only counted, with 12500 it is
                // kept.
                const bool kept = cat == 4 || cat == 59 || cat == 68 || cat == 88 || cat == 142 || cat == 152 ||
                                  cat == 228 || cat == 229 || cat == 230;
                if (!kept && Popularity(r) <= 12499)
                    counted = true;
            } else if (rank == 8) {
                // Unlike the counted cases, this leaves the result out of otherPopularity too.
                if (cat == 228 && !IsObjectNameInQuery(r))
                    continue;
            } else if (IsAdminRank(rank) && Popularity(r) > 1000000000u) {
                // The value is replaced in the result itself, so all later steps see 255. Left as
                // it was, one such area would swell the sum that the other scores are divided by.
                Popularity(r) = 255;
            }
        }
        if (counted) {
            // Without the capability otherPopularity stays 0.
            if (cap8)
                otherPopularity += Popularity(r);
            continue;
        }
        TPrioritizedObj c;
        // The candidate refers to the same result as the caller's list, so importance, popularity
        // and flags set through m_item show up there.
        c.m_item = *it;
        c.m_selected = false;
        items.push_back(c);
    }
    // Geometry is read only once the candidates are known, which spares contour and link reads for
    // everything filtered out.
    if (!cap8)
        for (TPrioritizedObj& c : items)
            if (!LoadGeometryInfo(*c.m_item))
                return false;
    return true;
}

bool CSImportantObjectPicker::SufficientMatches(TLocationData& r, const bool& strict)
{
    if (HitCount(r) == 0 && !StreetNameMatch(r))
        return false;
    // Strict chooses the trait to examine: fuzzy when true, other language when false. A result
    // without that trait passes with no look at its name.
    if (strict ? !IsFuzzy(r) : !OtherLanguageName(r))
        return true;
    pz::StringW name;
    if (!NamePart(r, name))
        return false;
    unsigned words = 0;
    ForEachWord(name, [&](const pz::StringW&) { ++words; });
    // More than half of the name's words must be hit: 3 words with 2 hits pass (3 < 4), 2 words
    // with 1 hit do not (2 < 2). A fuzzy street without hits fails for any name.
    return words < 2u * HitCount(r);
}

bool CSImportantObjectPicker::IsObjectNameInQuery(TLocationData& r)
{
    pz::StringW name;
    // A name without "[" cannot be split, and the object then counts as named in the query.
    if (!NamePart(r, name))
        return true;
    pz::vector<pz::StringW> collected;
    // Repeated words are collected once: a name with the words a, b, a gives two entries and so
    // needs a HitCount of exactly 2.
    auto add = [&](const pz::StringW& w) {
        if (w.IsEmpty())
            return;
        for (const pz::StringW& c : collected)
            if (pz::wcscmp(c.GetString(), w.GetString()) == 0)
                return;
        collected.push_back(w);
    };
    ForEachWord(name, [&](const pz::StringW& word) {
        const char16_t* s = word.GetString();
        const uint32 n = word.GetLength();
        uint32 run = 0;
        // Each character accepted by IsCJWord is cut out alone and the runs between are kept
        // whole. A word of 4 characters whose third is such a character gives Mid(0, 2), Mid(2, 1)
        // and Mid(3, 1).
        for (uint32 i = 0; i < n; ++i) {
            if (!IsCJWord(s[i]))
                continue;
            if (i > run)
                add(word.Mid(run, i - run));
            add(word.Mid(i, 1));
            run = i + 1;
        }
        // Adds the run after the last single character, or the whole word when it held none.
        if (n > run)
            add(word.Mid(run, n - run));
    });
    return collected.size() == HitCount(r);
}

bool CSImportantObjectPicker::LoadGeometryInfo(TLocationData& r)
{
    const uint8 rank = Rank(r);
    // The half side of the box assumed for an object without contours; it depends on the rank
    // only.
    int64 h = 46880;
    if (rank == 7 || rank == 8 || rank == 50 || rank == 70)
        h = 4800;
    else if (rank == 2 || rank == 6 || rank == 30)
        h = 160000;
    if (r.m_contourIds.empty()) {
        const int x = r.m_Pos.x, y = r.m_Pos.y;
        r.m_boundingBox = pz::Envelope<int>(int(x - h), int(y + h), int(x + h), int(y - h), false);
        // Length and area are those of a square with side h / 32. For h = 160000 the side is 5000,
        // the length 20000 and the area 25000000.
        ExtentLength(r) = (h / 32) * 4;
        ExtentArea(r) = (h / 32) * (h / 32);
        return true;
    }
    ExtentLength(r) = 0;
    ExtentArea(r) = 0;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    if (Type(r) != kTypeStreet) {
        // The contours add up. One that cannot be read is logged and adds nothing, and the load
        // still succeeds.
        for (uint64 id : r.m_contourIds) {
            if (Aborted())
                return false;
            int64 length = 0, area = 0;
            // An id packs two 32-bit numbers. The upper half goes first here, while ReadLinkDraw
            // below takes the lower half first.
            if (CSSearchMaps::GetContourSurface(uint32(id >> 32), uint32(id), tools, length, area)) {
                ExtentLength(r) += length;
                ExtentArea(r) += area;
            } else {
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node polyline info.", "Search", PZ_FUNC_NAME);
            }
        }
        return true;
    }
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    for (uint64 id : r.m_contourIds) {
        if (Aborted())
            return false;
        if (!reader) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node link info.", "Search", PZ_FUNC_NAME);
            continue;
        }
        DBReader::TLinkAllDataEx link(reader);
        link.m_nNumPoints = 0;
        if (reader->ReadLinkDraw(uint32(id), uint32(id >> 32), nullptr, &link, 2, nullptr, tools->GetCustomization(),
                                 0) < 1 ||
            !link.m_pPoints) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node link info.", "Search", PZ_FUNC_NAME);
            continue;
        }
        // Starting at 1 pairs each point with the one before it, so a link with fewer than two
        // points adds nothing. The area treats the street as a strip 10 wide: a length of 250 adds
        // 2500.
        for (int32 i = 1; i < link.m_nNumPoints; ++i) {
            const int64 d = CWGS84Utils::GetGlobalDistMWGS84(link.m_pPoints[i - 1], link.m_pPoints[i]);
            ExtentLength(r) += d;
            ExtentArea(r) += 10 * d;
        }
    }
    return true;
}

bool CSImportantObjectPicker::AdjustImportantPois(TIter* first, TIter* last, TItems& items)
{
    for (TPrioritizedObj& c : items) {
        TLocationData& poi = *c.m_item;
        if (Rank(poi) != 70)
            continue;
        if (Aborted())
            return false;
        pz::StringW name;
        if (!NamePart(poi, name) || name.IsEmpty())
            continue;
        unsigned n = 0;
        // The whole result list is searched, not just the candidates, since entries of rank 90 may
        // have been filtered out.
        for (TIter* it = first; it != last; ++it) {
            TLocationData& r = **it;
            if (Rank(r) != 90)
                continue;
            if (Aborted())
                return false;
            if (CWGS84Utils::GetGlobalDistMWGS84(poi.m_Pos, r.m_Pos) <= 1000 && r.m_Name.Find(u'[') >= 0)
                ++n;
        }
        // With 6 neighbours a popularity of 5 becomes 12, while 6 or more stays as it is.
        if (Popularity(poi) < n)
            Popularity(poi) = 2 * n;
    }
    return !Aborted();
}

bool CSImportantObjectPicker::PrepareObjectSurfaceInfo(TItems& items)
{
    for (TPrioritizedObj& c : items) {
        TLocationData& r = *c.m_item;
        if (Rank(r) == 8) {
            const int64 l = ExtentLength(r);
            // The extra term grows faster than the length. For l = 20000 the factor is 2 and 5 * l
            // is 100000, so 200000 is added. The sum replaces the loaded area, so a second run on
            // the same candidates would add it again.
            const double a = (l / 10000.0 * 0.5 + 1.0) * double(5 * l) + double(ExtentArea(r));
            ExtentArea(r) = int64(a);
        }
        if (Aborted())
            return false;
    }
    return true;
}

bool CSImportantObjectPicker::SelectObjectsForGlobalNormalization(TItems& items)
{
    const uint32 threshold = HasCapability8() ? 50000u : 1000000u;
    const uint32 maxMatches = m_engine && m_engine->m_pSearchInfo ? m_engine->Input().m_maxMatches : 0;
    // The first maxMatches candidates are taken in list order whatever their popularity; later
    // ones need the threshold. Without search info maxMatches is 0 and only the threshold counts.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].m_selected = i < maxMatches || Popularity(*items[i].m_item) >= threshold;
    UnselectDuplicateWikipedia(items, nullptr);
    return true;
}

bool CSImportantObjectPicker::SelectObjectsForNormalization(TIter* first, TIter* last, TItems& items,
                                                            unsigned& count, const char16_t* isoText)
{
    // With isoText the admin text of the result must contain it; with null the distance decides,
    // and exactly kRegionalDistance is already too far.
    auto qualifies = [isoText](TLocationData& r) {
        if (isoText)
            return LocalAdmins(r).Find(isoText) >= 0;
        return r.m_distance < kRegionalDistance;
    };
    count = 0;
    // The count runs over all results, whereas only candidates can be selected.
    for (TIter* it = first; it != last; ++it)
        if (Rank(**it) != kRankDropped && qualifies(**it))
            ++count;
    for (TPrioritizedObj& c : items)
        c.m_selected = qualifies(*c.m_item);
    // This lowers count by one for each encyclopaedia entry it unselects.
    UnselectDuplicateWikipedia(items, &count);
    return !Aborted();
}

void CSImportantObjectPicker::UnselectDuplicateWikipedia(TItems& items, unsigned* count)
{
    for (TPrioritizedObj& a : items) {
        if (!a.m_selected || !IsEncyclopaedia(*a.m_item))
            continue;
        for (TPrioritizedObj& b : items) {
            if (!b.m_selected || IsEncyclopaedia(*b.m_item))
                continue;
            // Of two selected candidates with the same WikiInfo the encyclopaedia entry gives way,
            // so that one object does not enter the sums twice. The break keeps count from
            // dropping more than once per entry.
            if (pz::wcscmp(WikiInfo(*b.m_item).GetString(), WikiInfo(*a.m_item).GetString()) == 0) {
                a.m_selected = false;
                if (count && *count > 0)
                    --*count;
                break;
            }
        }
    }
}

bool CSImportantObjectPicker::GenerateNormalizedImportance(TItems& items, unsigned basePopularity)
{
    uint64 u = basePopularity;
    int64 v = 0;
    for (TPrioritizedObj& c : items)
        if (c.m_selected) {
            u += Popularity(*c.m_item);
            v += ExtentArea(*c.m_item);
        }
    if (Aborted())
        return false;
    // A sum of 2 or less takes 1.0 as divisor, since log2 of 1 is 0 and log2 of 0 is minus
    // infinity.
    const double lu = u > 2 ? std::log2(double(u)) : 1.0;
    const double la = v > 2 ? std::log2(double(v)) : 1.0;
    const bool cap8 = HasCapability8();
    for (TPrioritizedObj& c : items) {
        if (!c.m_selected)
            continue;
        TLocationData& r = *c.m_item;
        double s;
        // The score is the ratio of logarithms, capped at 1: popularity 1024 in a sum of 1048576
        // gives 10 / 20 = 0.5. Rank 8 uses the area instead when the maps lack the capability, and
        // areas below the bound score 0.
        if (cap8 || Rank(r) != 8)
            s = Popularity(r) == 0 ? 0.0 : std::min(1.0, std::log2(double(Popularity(r))) / lu);
        else
            s = ExtentArea(r) < 2500000000ll ? 0.0 : std::min(1.0, std::log2(double(ExtentArea(r))) / la);
        // Only a higher score is stored, so a later pass cannot undo an earlier one.
        if (s > Importance(r))
            Importance(r) = s;
    }
    return !Aborted();
}

bool CSImportantObjectPicker::GetRefPositionIso(pz::StringW& isoText)
{
    isoText.Empty();
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader)
        return false;
    DBReader::TLinkAllDataEx link(reader);
    int distance = INT_MAX, segment = INT_MAX;
    // A distance still at INT_MAX means that no object was found, even if the call reports
    // success.
    if (!tools->FindNearestMapObjects(m_engine->m_position, &link, distance, segment, 0xFFFF, 0xFFFFFFFFu, 0,
                                      CDBTools::TExternalFilter()) ||
        distance == INT_MAX)
        return false;
    const uint32 tile = reader->GetResourceTileId(link.m_uiTileID, DBReader::TMapDataTypes(11));
    uint16 country = 0, flags = 0xFF;
    if (!reader->LoadAdminArea(tile, link.m_uiCountryRef, isoText, country, flags, nullptr, nullptr,
                               tools->GetCustomization()))
        return false;
    // The copy must be taken before ExtractLocalAdmin, which cuts isoText down in place. Both
    // parts come from the same loaded text.
    m_localCity = isoText;
    if (!ExtractLocalAdmin(isoText))
        return false;
    // A missing city makes the whole call fail although isoText is set; PickImportantObjects then
    // skips the regional pass.
    return ExtractLocalCity(m_localCity);
}

// Keeps the end of the bracketed part, from a ";" up to and including the "]". With both
// delimiters kept, a later search matches whole fields and not the tail of a longer one. On
// failure before the cut the text stays unchanged.
bool CSImportantObjectPicker::ExtractLocalAdmin(pz::StringW& text)
{
    const int32 close = text.Find(u']');
    if (close < 0)
        return false;
    const char16_t* s = text.GetString();
    int32 semi = close - 1;
    while (semi >= 0 && s[semi] != u';')
        --semi;
    if (semi < 0)
        return false;
    static const char16_t* const kRegional[] = {u";USA", u";RUS", u";CAN", u";BRA", u";CHN", u";AUS"};
    bool byLevel1 = false;
    for (const char16_t* code : kRegional)
        if (pz::wcsncmp(s + semi, code, 4) == 0)
            byLevel1 = true;
    // For other countries the last field alone is kept, such as ";DEU]". For the listed ones
    // "Town[c;L1;Land;USA]" gives ";L1;Land;USA]".
    int32 from = semi;
    if (byLevel1) {
        // The second ";" backwards from just before this one: level 1, country, code.
        int32 seen = 0;
        from = semi - 1;
        while (from >= 0) {
            if (s[from] == u';' && ++seen == 2)
                break;
            --from;
        }
        if (from < 0)
            return false;
    }
    pz::StringW part = text.Mid(uint32(from), uint32(close - from + 1));
    text = part;
    return !text.IsEmpty();
}

// Keeps the text from the first ";" inside the brackets through the "]": "Town[a;City;Land]"
// becomes ";City;Land]". Failure empties the text, so that ContainsText finds nothing with it.
bool CSImportantObjectPicker::ExtractLocalCity(pz::StringW& text)
{
    const int32 open = text.Find(u'[');
    const int32 close = open >= 0 ? text.Find(u']', uint32(open)) : -1;
    int32 semi = -1;
    if (close >= 0) {
        const int32 at = text.Find(u';', uint32(open));
        if (at >= 0 && at < close)
            semi = at;
    }
    // Two semicolons in a row mean that the city field is empty. Reading at semi + 1 stays inside
    // the text because semi lies before close.
    if (semi < 0 || text.GetString()[semi + 1] == u';') {
        text.Empty();
        return false;
    }
    pz::StringW part = text.Mid(uint32(semi), uint32(close - semi + 1));
    text = part;
    return !text.IsEmpty();
}

bool CSImportantObjectPicker::InheritAdminImportance(TItems& items)
{
    for (TPrioritizedObj& c : items) {
        TLocationData& city = *c.m_item;
        if (!IsCityRank(Rank(city)))
            continue;
        if (Aborted())
            return false;
        for (TPrioritizedObj& o : items) {
            TLocationData& admin = *o.m_item;
            if (&admin == &city || !IsAdminRank(Rank(admin)))
                continue;
            // Only an admin area at exactly the same position counts. The first one with a higher
            // importance is taken and the search ends there.
            if (admin.m_Pos.x == city.m_Pos.x && admin.m_Pos.y == city.m_Pos.y && Importance(admin) > Importance(city)) {
                Importance(city) = Importance(admin);
                break;
            }
        }
    }
    return true;
}

bool CSImportantObjectPicker::UpgradeExactMatches(TItems& items)
{
    pz::StringW query(m_engine ? m_engine->m_query : pz::StringW());
    NormalizeTrim(query);
    for (TPrioritizedObj& c : items) {
        TLocationData& r = *c.m_item;
        const int32 at = r.m_Name.Find(u'[');
        if (at < 0)
            continue;
        pz::StringW name = r.m_Name.Left(uint32(at));
        NormalizeTrim(name);
        // The whole name has to equal the whole query. The bonus is not capped, so 0.9 can become
        // 1.1.
        if (pz::wcscmp(name.GetString(), query.GetString()) == 0)
            Importance(r) += Type(r) == 0 || Type(r) == kTypePoi ? 0.2 : 0.1;
    }
    return !Aborted();
}

namespace {

// Among the candidates of importance at least 0.5: when some have the mark and some do not, those
// that have it lose 0.1.
template <class Marked> void DowngradeMarked(CSImportantObjectPicker::TItems& items, Marked marked)
{
    bool with = false, without = false;
    for (CSImportantObjectPicker::TPrioritizedObj& c : items)
        if (Importance(*c.m_item) >= 0.5)
            (marked(*c.m_item) ? with : without) = true;
    // If all strong candidates carry the mark, or none does, the mark does not tell them apart and
    // nothing changes.
    if (!with || !without)
        return;
    // A loss can push a candidate under 0.5, and FinalizeImportantObjList then gives it no
    // priority: 0.55 becomes 0.45. It is also out of reach of the next downgrade that uses this
    // helper.
    for (CSImportantObjectPicker::TPrioritizedObj& c : items)
        if (Importance(*c.m_item) >= 0.5 && marked(*c.m_item))
            Importance(*c.m_item) -= 0.1;
}

} // namespace

bool CSImportantObjectPicker::DowngradeFuzzyResults(TItems& items)
{
    DowngradeMarked(items, [](TLocationData& r) { return IsFuzzy(r); });
    return !Aborted();
}

bool CSImportantObjectPicker::DowngradeForeignLangResults(TItems& items)
{
    DowngradeMarked(items, [](TLocationData& r) { return OtherLanguageName(r) != 0; });
    return !Aborted();
}

bool CSImportantObjectPicker::DowngradeDistantObjects(TItems& items)
{
    bool any = false;
    int32 dmin = 0;
    // Finds the distance of the nearest candidate with importance of at least 0.5.
    for (TPrioritizedObj& c : items)
        if (Importance(*c.m_item) >= 0.5 && (!any || c.m_item->m_distance < dmin)) {
            dmin = c.m_item->m_distance;
            any = true;
        }
    if (!any)
        return !Aborted();
    // With the nearest at 10000 the limit is 15000 and anything farther loses 0.1, weak candidates
    // included. The 64-bit type holds the product where a large distance would overflow 32 bits.
    const int64 limit = int64(dmin * 1.5);
    for (TPrioritizedObj& c : items)
        if (c.m_item->m_distance > limit)
            Importance(*c.m_item) -= 0.1;
    return !Aborted();
}

bool CSImportantObjectPicker::FinalizeImportantObjList(TItems& items)
{
    if (items.empty())
        return true;
    // Only the candidate list is reordered, not the caller's results. The steps below rely on the
    // highest importance coming first.
    pz::hsort(items.begin(), items.end(), [](const TPrioritizedObj& pa, const TPrioritizedObj& pb) {
        TLocationData& a = *pa.m_item;
        TLocationData& b = *pb.m_item;
        if (Importance(a) != Importance(b))
            return Importance(a) > Importance(b);
        if (Rank(a) != Rank(b))
            return Rank(a) > Rank(b);
        if (Type(a) != Type(b))
            return Type(a) > Type(b);
        if (Category(a) != Category(b))
            return Category(a) > Category(b);
        return a.m_distance > b.m_distance;
    });
    const double top = Importance(*items[0].m_item);
    if (top < 0.5) {
        for (TPrioritizedObj& c : items)
            PriorityFlags(*c.m_item) = 0;
        return true;
    }
    bool failed = false;
    for (TPrioritizedObj& c : items) {
        TLocationData& r = *c.m_item;
        // Candidates must reach 0.5 and lie within 0.2 of the top. With 1.0, 0.85 and 0.75 the
        // first two get the bit; the third ends the run, and its flags and those of all after it
        // are cleared.
        if (!failed && Importance(r) >= 0.5 && top <= Importance(r) + 0.2) {
            PriorityFlags(r) |= kImportant;
            if (Aborted())
                return false;
        } else {
            failed = true;
            PriorityFlags(r) = 0;
        }
    }
    return true;
}

void CSImportantObjectPicker::SelectLocallyRelevantAndPopularObjects(TIter* first, TIter* last, pz::StringW& isoText)
{
    if (m_engine && m_engine->m_pTokens && m_engine->m_pTokens->IsShortQuery())
        return;
    for (TIter* it = first; it != last; ++it) {
        TLocationData& r = **it;
        if (r.m_distance <= kLocalDistance || ContainsText(r.m_Name, m_localCity)) {
            // A fuzzy result that is near but not already prioritised gets only the regional bit.
            if (PriorityFlags(r) || !IsFuzzy(r))
                PriorityFlags(r) |= kLocal;
            else
                PriorityFlags(r) |= kRegional;
        }
        // The block above may just have set a bit, so a nearby fuzzy result passes the last
        // condition here, while a distant one needs a flag from the earlier steps.
        if ((r.m_distance <= kRegionalDistance || ContainsText(r.m_Name, isoText)) && Rank(r) != kRankDropped &&
            IsPoi(r) && !IsExcludedRegionalCategory(Category(r)) && (ComponentMatchFlags(r) & 0x40) &&
            (PriorityFlags(r) || !IsFuzzy(r)))
            PriorityFlags(r) |= kRegional;
    }
}

// Lower is better, from 0 to 4. The bits go before the rank: rank 2 gives 1 with only kImportant
// set, but 4 once kRegional is set.
uint8 CSImportantObjectPicker::PriorityLevel(TLocationData& r)
{
    if (PriorityFlags(r) & kLocal)
        return 0;
    if (PriorityFlags(r) & kRegional)
        return 4;
    switch (Rank(r)) {
    case 2: return 1;
    case 6: return 2;
    case 20: return 3;
    case 60: return 4;
    case 10:
    case 30:
        switch (Category(r)) {
        case 11: return 1;
        case 12: return 2;
        case 13: return 3;
        default: return 4;
        }
    case 70: return 3;
    case 7:
    case 8: return Category(r) == 228 || Category(r) == 229 ? 2 : 4;
    default: return 4;
    }
}

bool CSImportantObjectPicker::TrimDistantPrioritizedObjects(TIter* first, TIter* last)
{
    uint8 best = 255;
    unsigned e = 0, n = 0;
    for (TIter* it = first; it != last; ++it) {
        TLocationData& r = **it;
        if (!PriorityFlags(r))
            continue;
        best = std::min(best, PriorityLevel(r));
        if (PriorityFlags(r) & kLocal)
            ++e;
        else if (PriorityFlags(r) & kRegional)
            ++n;
    }
    // No result has a flag, so there is nothing to trim.
    if (best == 255)
        return false;
    int64 g = 15000;
    // A best level other than 0 means that no result is local; the nearest result of that level
    // then supplies the starting distance g.
    if (best != 0) {
        bool any = false;
        for (TIter* it = first; it != last; ++it) {
            TLocationData& r = **it;
            if (PriorityFlags(r) && !(PriorityFlags(r) & kLocal) && PriorityLevel(r) == best &&
                (!any || r.m_distance < g)) {
                g = r.m_distance;
                any = true;
            }
        }
    }
    const uint32 maxMatches = m_engine && m_engine->m_pSearchInfo ? m_engine->Input().m_maxMatches : 0;
    bool trimmed = false;
    for (TIter* it = first; it != last; ++it) {
        TLocationData& r = **it;
        // Local results and those with popularity of 50000 or more are never trimmed.
        if (!PriorityFlags(r) || (PriorityFlags(r) & kLocal) || Popularity(r) > 49999)
            continue;
        double x = Importance(r);
        // An importance of 0.95 or more protects a result, except one of a rank other than 2 with
        // popularity below 10000.
        if (!(x < 0.95 || (Rank(r) != 2 && Popularity(r) <= 9999)))
            continue;
        if (PriorityLevel(r) <= best)
            continue;
        int64 o = int64(g * 1.5);
        // Importance drops by 0.05 for each limit passed, and the limit grows by half each time.
        // With g = 15000 a result at 60000 passes 22500, 33750 and 50625, so 0.6 falls to 0.45.
        // With g = 0 the limit never grows, and x reaching 0 ends the loop.
        while (o <= 99999999 && o < r.m_distance && x > 0) {
            x -= 0.05;
            Importance(r) = x;
            o = int64(o * 1.5);
        }
        // e and n are the counts from before this loop. Without local results e is 0, both
        // comparisons are false, and only results lacking the regional bit lose their flags.
        if (x <= 0.5 && (maxMatches < 2 * e || n < 2 * e || !(PriorityFlags(r) & kRegional))) {
            PriorityFlags(r) = 0;
            trimmed = true;
        }
    }
    return trimmed;
}
