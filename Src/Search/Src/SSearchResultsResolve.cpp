// Corrections of the per-record token matching with knowledge of the whole result set: prefix-only
// component matches withdrawn where others matched fully, name hits passed from a matched point of
// interest or street to an unmatched one of its kind, partial results dropped beside exact ones,
// and the required-word check of localities.
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/map.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <algorithm>

namespace resultresolve {

constexpr uint8 kDroppedRank = 120;
constexpr uint8 kMainName = 0x40;
constexpr uint8 kAltName = 0x20;
// Points of interest of this rank, type and these categories all stand for one kind of place.
constexpr uint8 kSpecialRank = 90;
constexpr uint16 kSpecialCategory = 18;
// Partial records of these ranks go when an exact one of the rank exists; those of rank 90 only
// beyond this distance (metres).
constexpr uint8 kRankPoi = 90;
constexpr uint8 kRankImportant = 8;
constexpr int32 kFuzzyPoiDistance = 100000;

bool Dropped(TLocationData& r) { return sresult::Rank(r) == kDroppedRank; }

bool Exact(TLocationData& r) { return !sresult::FuzzyMatch(r) && !sresult::FuzzyMatch2(r); }

// Takes part in the passing of name hits: points of interest and streets.
bool IsNamedKind(TLocationData& r)
{
    const uint8 t = sresult::Type(r);
    return t == sresult::kTypePoi || t == sresult::kTypePoi2 || t == sresult::kTypeStreet;
}

uint8 FoldedType(TLocationData& r)
{
    return sresult::Type(r) == sresult::kTypePoi ? sresult::kTypePoi2 : sresult::Type(r);
}

bool IsSpecialPoi(TLocationData& r)
{
    return sresult::Rank(r) == kSpecialRank && sresult::Type(r) == sresult::kTypePoi2 &&
           sresult::IsSpecialPoiCategory(sresult::Category(r));
}

// Withdraws the component match of flag from record.
void Withdraw(TLocationData& r, uint8 flag)
{
    sresult::ComponentMatchFlags(r) &= uint8(~flag);
    if (sresult::MatchedComponents(r) != 0)
        --sresult::MatchedComponents(r);
    sresult::AllTokensMatched(r) = 0;
}

// The main name: the text before the first "[" from its first ">" on, normalised (the ">"
// becomes a space and is trimmed away); false without a "[".
bool MainName(const pz::StringW& text, pz::StringW& name)
{
    const int32 open = text.Find(u'[');
    if (open < 0)
        return false;
    name = text.Left(uint32(open));
    const int32 gt = name.Find(u'>');
    if (gt > 0)
        name.Remove(0, uint32(gt));
    name.Normalize(false);
    return true;
}

// The non-empty words of text between the separators of a composed name.
void Words(const pz::StringW& text, pz::vector<pz::StringW>& words)
{
    words.clear();
    pz::Token<pz::StringW> cut(text.GetPtr(), sresult::kComponentSeparators, true);
    for (const char16_t* piece = cut(); piece; piece = cut())
        if (*piece)
            words.push_back(pz::StringW(piece));
}

bool SameKey(const CSSearchResults::NameMatching& a, const CSSearchResults::NameMatching& b)
{
    return a.m_type == b.m_type && a.m_category == b.m_category && a.m_subCategory == b.m_subCategory;
}

// The map's abbreviation words and pairs; none without a reader.
class Abbreviations {
public:
    explicit Abbreviations(CSSearchEngine* engine)
        : m_reader(engine && engine->m_pTools ? engine->m_pTools->GetReader() : nullptr)
    {
    }
    bool IsWord(const pz::StringW& w) const { return m_reader && m_reader->IsAbbrevWord(w); }
    // Two words agree when equal or listed as a pair.
    bool Agree(const pz::StringW& a, const pz::StringW& b) const
    {
        return pz::wcscmp(a.GetPtr(), b.GetPtr()) == 0 || (m_reader && m_reader->AreAbbrevPairs(a, b));
    }

private:
    const DBReader::CDBReader* m_reader;
};

// Whether the matched name of an entry (name, words B) explains the main name (name, words A).
// A framed street name accepts only a word prefix.
bool Explains(const Abbreviations& abbrev, const pz::StringW& name, const pz::vector<pz::StringW>& a,
              const pz::StringW& entryName, pz::vector<pz::StringW>& b, bool framed)
{
    if (!framed) {
        const int32 at = name.Find(entryName.GetPtr(), 0);
        if (at == 0 || (at > 0 && uint32(at) + entryName.GetLength() == name.GetLength()))
            return true;
    }
    Words(entryName, b);
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    size_t forward = 0;
    while (forward < shorter && abbrev.Agree(a[forward], b[forward]))
        ++forward;
    if (forward == b.size())
        return true;
    if (framed)
        return false;
    size_t backward = 0;
    while (backward < shorter && abbrev.Agree(a[a.size() - 1 - backward], b[b.size() - 1 - backward]))
        ++backward;
    return backward == b.size();
}

} // namespace resultresolve

bool CSSearchResults::ResolveSubstringMatches(pz::deque<TLocationData>& records)
{
    using namespace resultresolve;
    // Tail, admin segments and the alternative name, each on its own.
    for (uint8 flag = 0x01; flag <= kAltName; flag = uint8(flag << 1)) {
        bool prefixOnly = false, full = false;
        for (TLocationData& r : records) {
            if (Dropped(r))
                continue;
            if (sresult::ComponentPrefixMatch(r) & flag)
                prefixOnly = true;
            else if (sresult::ComponentMatchFlags(r) & flag)
                full = true;
        }
        if (!prefixOnly || !full)
            continue;
        for (TLocationData& r : records)
            if (!Dropped(r) && (sresult::ComponentPrefixMatch(r) & flag))
                Withdraw(r, flag);
    }

    // The main name, by kind: a prefix-only match goes only where a record of the same type and
    // category matched its name fully.
    pz::map<ObjectType, unsigned char> kinds;
    for (TLocationData& r : records) {
        if (Dropped(r))
            continue;
        unsigned char bit = 0;
        if (sresult::ComponentPrefixMatch(r) & kMainName)
            bit = 1;
        else if (sresult::ComponentMatchFlags(r) & kMainName)
            bit = 2;
        if (bit == 0)
            continue;
        ObjectType kind;
        kind.m_type = sresult::Type(r);
        kind.m_category = sresult::Category(r);
        kinds[kind] |= bit;
    }
    for (TLocationData& r : records) {
        if (Dropped(r) || !(sresult::ComponentPrefixMatch(r) & kMainName))
            continue;
        ObjectType kind;
        kind.m_type = sresult::Type(r);
        kind.m_category = sresult::Category(r);
        const auto found = kinds.find(kind);
        if (found != kinds.end() && found->second == 3)
            Withdraw(r, kMainName);
    }
    return true;
}

bool CSSearchResults::ResolvePartiallyMatchedTokens()
{
    using namespace resultresolve;
    RemovePoorResults(kDroppedRank);

    uint32 matched = 0;
    for (auto& ref : m_resultRefs) {
        if (Aborted())
            return false;
        if (IsNamedKind(*ref) && (sresult::ComponentMatchFlags(*ref) & kMainName))
            ++matched;
    }
    pz::vector<NameMatching> table;
    table.reserve(matched);
    for (auto& ref : m_resultRefs) {
        if (Aborted())
            return false;
        TLocationData& r = *ref;
        NameMatching entry;
        if (!IsNamedKind(r) || !(sresult::ComponentMatchFlags(r) & kMainName) || !MainName(r.m_Name, entry.m_name))
            continue;
        const bool special = IsSpecialPoi(r);
        entry.m_type = FoldedType(r);
        entry.m_category = special ? kSpecialCategory : sresult::Category(r);
        entry.m_subCategory = special ? 0 : sresult::SubCategory(r);
        entry.m_nameHits = sresult::NameTokenHits(r);
        table.push_back(entry);
    }
    pz::hsort(table.begin(), table.end(), [](const NameMatching& a, const NameMatching& b) { return a < b; });

    uint32 allMask = 0;
    if (CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr) {
        const uint16 count = uint16(tokens->m_tokens.size());
        for (uint32 i = 0; i < count; ++i)
            if (!tokens->m_tokens[i].m_bExcluded)
                allMask |= uint32(tokens->m_tokens[i].m_mask);
    }

    const Abbreviations abbrev(m_engine);
    pz::vector<pz::StringW> a, b;
    pz::StringW name;
    for (auto& ref : m_resultRefs) {
        TLocationData& r = *ref;
        if (IsNamedKind(r) && !(sresult::ComponentMatchFlags(r) & kMainName) && !IsSpecialPoi(r) &&
            MainName(r.m_Name, name)) {
            NameMatching key;
            key.m_type = FoldedType(r);
            key.m_category = sresult::Category(r);
            key.m_subCategory = sresult::SubCategory(r);
            const NameMatching* end = table.data() + table.size();
            const NameMatching* start = std::lower_bound(static_cast<const NameMatching*>(table.data()), end, key);
            if (start == end || !SameKey(*start, key)) {
                start = end;
                // A street may take the name of a special point of interest.
                if (sresult::Type(r) == sresult::kTypeStreet) {
                    key.m_type = sresult::kTypePoi2;
                    key.m_category = kSpecialCategory;
                    key.m_subCategory = 0;
                    start = std::lower_bound(static_cast<const NameMatching*>(table.data()), end, key);
                    if (start != end && !SameKey(*start, key))
                        start = end;
                }
            }
            if (start != end) {
                Words(name, a);
                const bool framed = sresult::Type(r) == sresult::kTypeStreet && a.size() >= 2 &&
                                    abbrev.IsWord(a.front()) && abbrev.IsWord(a.back());
                for (const NameMatching* e = start; e != end && SameKey(*e, *start); ++e) {
                    if (Aborted())
                        return false;
                    if (!Explains(abbrev, name, a, e->m_name, b, framed))
                        continue;
                    sresult::NameTokenHits(r) |= e->m_nameHits;
                    sresult::TokenHits(r) |= e->m_nameHits;
                    if (!(sresult::ComponentMatchFlags(r) & kAltName))
                        ++sresult::MatchedComponents(r);
                    sresult::ComponentMatchFlags(r) |= kMainName;
                    if (sresult::TokenHits(r) == allMask)
                        sresult::AllTokensMatched(r) = 1;
                    break;
                }
            }
        }
        if (Aborted())
            return false;
    }
    return true;
}

bool CSSearchResults::FilterFuzzyResults()
{
    using namespace resultresolve;
    if (m_resultRefs.empty())
        return true;
    bool exactPoi = false;
    for (auto& ref : m_resultRefs)
        exactPoi = exactPoi || (sresult::Rank(*ref) == kRankPoi && Exact(*ref));
    if (exactPoi)
        for (auto& ref : m_resultRefs)
            if (sresult::Rank(*ref) == kRankPoi && !Exact(*ref) && ref->m_distance > kFuzzyPoiDistance)
                sresult::Rank(*ref) = kDroppedRank;
    if (Aborted())
        return false;
    bool exactImportant = false;
    for (auto& ref : m_resultRefs)
        exactImportant = exactImportant || (sresult::Rank(*ref) == kRankImportant && Exact(*ref));
    if (exactImportant)
        for (auto& ref : m_resultRefs)
            if (sresult::Rank(*ref) == kRankImportant && !Exact(*ref) && sresult::PriorityFlags(*ref) == 0)
                sresult::Rank(*ref) = kDroppedRank;
    return true;
}

bool CSSearchResults::ValidateMainTokenHits(pz::StringW& text, const unsigned& mask)
{
    using namespace resultresolve;
    if (mask == 0)
        return true;
    const int32 open = text.Find(u'[');
    if (open < 0)
        return false;
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    if (!tokens)
        return false;
    pz::vector<const pz::StringW*> selected;
    const uint16 count = uint16(tokens->m_tokens.size());
    for (uint32 i = 0; i < count; ++i)
        if (tokens->m_tokens[i].m_mask & mask)
            selected.push_back(&tokens->m_tokens[i].m_text);
    if (selected.empty())
        return false;
    pz::StringW namePart = text.Left(uint32(open));
    namePart.TrimLeft();
    namePart.TrimRight();
    pz::Token<pz::StringW> cut(namePart.GetPtr(), sresult::kComponentSeparators, true);
    for (const char16_t* piece = cut(); piece; piece = cut()) {
        pz::StringW word(piece);
        word.TrimLeft();
        word.TrimRight();
        for (const pz::StringW* t : selected)
            if (pz::wcscmp_nocase_simple(word.GetPtr(), t->GetPtr()) == 0)
                return true;
    }
    return false;
}
