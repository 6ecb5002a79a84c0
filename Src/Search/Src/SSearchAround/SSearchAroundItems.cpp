// The tests of one described candidate and its merging into the results found before.
#include <Search/SSearchAround.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>

namespace {

constexpr char16_t kCR = u'\r';

// Providers' record kinds: streets and address points share kind 255 and differ by object type.
bool IsStreet(const TLocationData& r) { return r.m_kind == 255 && r.m_objectType == 0; }
bool IsAddressPoint(const TLocationData& r) { return r.m_kind == 255 && r.m_objectType == 2; }

// The same code units throughout; names of one list mostly part within a few units.
bool SameText(const char16_t* a, const char16_t* b)
{
    // Stops at the first difference or at the end of a, so a shorter b ends the loop at its
    // terminator and is not read past it.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// FNV-1a with its high half folded into the low bits that pick a slot.
uint32 NameHash(const char16_t* p)
{
    uint32 hash = 2166136261u;
    for (; *p; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash ^ (hash >> 16);
}

bool IsWordBreak(char16_t c) { return c == u' ' || c == u'<' || c == u'>' || c == 0x0007; }

void Trim(pz::StringW& text)
{
    text.TrimRight();
    text.TrimLeft();
}

// |width| x |height| without overflow.
int64 Area(const pz::Envelope<int>& e)
{
    const int64 w = int64(e.right) - int64(e.left);
    const int64 h = int64(e.bottom) - int64(e.top);
    return (w < 0 ? -w : w) * (h < 0 ? -h : h);
}

} // namespace

// Returns a reference either into a cache slot or to work. A cached form lasts only until another
// name takes the slot, so use it before the next call.
const pz::StringW& CSSearchAround::NormalForm(const pz::StringW& name, pz::StringW& work)
{
    // The candidates of a tile share few names, and normalising is the costly part of matching.
    const uint32 hash = NameHash(name.GetPtr());
    const uint32 length = name.GetLength();
    auto* slot = m_normalSlots.Find(hash, length, 0);
    if (!slot) {
        work = name;
        work.Normalize(false);
        return work;
    }
    // Two names can share hash and length, so the text itself decides whether the slot's form may
    // be used.
    if (decltype(m_normalSlots)::Holds(*slot, hash, length, 0) &&
        pz::wcscmp(slot->m_value.m_name.GetPtr(), name.GetPtr()) == 0)
        return slot->m_value.m_normal;
    slot->m_value.m_name = name;
    slot->m_value.m_normal = name;
    slot->m_value.m_normal.Normalize(false);
    decltype(m_normalSlots)::Keep(*slot, hash, length, 0);
    return slot->m_value.m_normal;
}

// Whichever string NormalForm returns, work holds the normal form afterwards. The address test
// keeps work from being assigned to itself.
bool CSSearchAround::MatchTokens(const pz::StringW& name, pz::StringW& work)
{
    const pz::StringW& normal = NormalForm(name, work);
    const bool match = MatchNormalForm(normal);
    if (&normal != &work)
        work = normal;
    return match;
}

// Every token has to be found, so the first one missing ends the test, and no tokens at all is a
// match. Outside free text the token has to begin a word: in "MAIN STREET" the token "STR" is
// found at 5, after a space, while "TREET" is refused.
bool CSSearchAround::MatchNormalForm(const pz::StringW& work)
{
    m_nameWords.clear();
    const char16_t* text = work.GetPtr();
    // Words are split only for free text, because only the abbreviation test below reads them.
    if (m_freeTextMode) {
        const uint32 length = work.GetLength();
        for (uint32 i = 0; i < length;) {
            while (i < length && IsWordBreak(text[i]))
                ++i;
            const uint32 start = i;
            while (i < length && !IsWordBreak(text[i]))
                ++i;
            if (i > start)
                m_nameWords.push_back(pz::StringW(text + start, i - start));
        }
    }
    for (int t = 0; t < m_nTokens; ++t) {
        const char16_t* token = m_pTokens[t].m_text.GetPtr();
        bool found = false;
        // Goes on one unit after a refused hit, so a hit inside a word does not hide a later one:
        // "an" in "urban ant" is refused at 3 and taken at 6.
        for (int32 i = work.Find(token, 0); i >= 0; i = work.Find(token, uint32(i) + 1)) {
            // Outside free text a token starts a word of the name.
            if (m_freeTextMode || i == 0 || text[i - 1] == u' ') {
                found = true;
                break;
            }
        }
        if (found)
            continue;
        if (!m_freeTextMode)
            return false;
        m_tokenText.SetString(token);
        // Without tools or a reader there is no abbreviation test, and a token not found literally
        // fails the name.
        const DBReader::CDBReader* reader = m_pTools ? m_pTools->GetReader() : nullptr;
        for (std::size_t w = 0; reader && !found && w < m_nameWords.size(); ++w)
            found = reader->AreAbbrevPairs(m_nameWords[w], m_tokenText);
        if (!found)
            return false;
    }
    return true;
}

// True for a name that is blank, or that ends with "]" where the caller does not allow it; the
// candidate loop allows it for kind 255. Overwrites work, so a normal form left there by
// MatchTokens is lost.
bool CSSearchAround::IsUndefinedObject(const bool& bracketEndAllowed, const pz::StringW& name, pz::StringW& work,
                                       bool checkLeadingBracket)
{
    work = name;
    Trim(work);
    // The empty case must leave first, since length - 1 would wrap around below.
    const uint32 length = work.GetLength();
    if (length == 0)
        return true;
    const char16_t* text = work.GetPtr();
    if (!bracketEndAllowed && text[length - 1] == u']')
        return true;
    return checkLeadingBracket && text[0] == u'[';
}

bool CSSearchAround::AllowItemInList(TLocationData& record)
{
    // 191, 199, 201, 204, 206, 208, 210 to 215, 226 and 227: bit t - 191 of the mask.
    const uint32 t = record.m_objectType;
    // The range test comes before the shift: it keeps t - 191 from wrapping and the shift count
    // within the mask's top bit, 36. Type 199 tests bit 8, which is set, and is refused; type 200
    // tests bit 9, which is clear, and is kept.
    return !(t >= 191 && t - 191 <= 36 && ((0x1801FAA501ull >> (t - 191)) & 1) != 0);
}

// Tells whether DecorateItem could take anything from this name: a "(" right after a CR, with a
// ")" somewhere behind it. It may say yes for a name that fits no street, but a no is certain,
// which makes a count of zero a valid reason to skip the scan.
bool CSSearchAround::LendsQualifier(const pz::StringW& name)
{
    const char16_t* text = name.GetPtr();
    const uint32 length = name.GetLength();
    // The first CR "(" decides: a ")" after a later one would follow this one too.
    for (uint32 i = 1; i < length; ++i)
        if (text[i] == u'(' && text[i - 1] == kCR)
            return name.Find(u')', i + 1) >= 0;
    return false;
}

// Counts by the name the record has now. Call it with -1 before a name changes or a record leaves
// the list, and with +1 afterwards, or the count drifts. A negative m_lenders means that no run is
// active and nothing is counted.
void CSSearchAround::CountLender(const TLocationData& r, int delta)
{
    if (m_lenders >= 0 && LendsQualifier(r.m_Name))
        m_lenders += delta;
}

// Gives a street the bracketed qualifier of a result already in the list. The candidate loop calls
// this before MergeItem, so the added text is part of the name by which streets are merged, and
// equal streets with different qualifiers stay apart.
bool CSSearchAround::DecorateItem(TLocationData& record)
{
    if (!IsStreet(record))
        return true;
    // Key and qualifier both end with CR, and only a "(" right after one counts.
    if (m_lenders == 0)
        return true;
    // Street "Main St" gives the key "> Main St" plus CR, 10 units. In an address point "5> Main
    // St", CR, "(North)" it is found at 1, so at is 11, the place of the "(", and the street
    // becomes "Main St", CR, "(North)".
    pz::StringW key(u"> ");
    key += record.m_Name.GetPtr();
    key += kCR;
    pz::StringW qualifier;
    // "High St [A5]" gives "[A5]", CR, "High St", CR. A name that starts with the bracket gives
    // only the bracket part and CR, and a name without one gives no qualifier, so then only
    // address points can lend.
    const int32 bracket = record.m_Name.Find(u'[', 0);
    if (bracket >= 0) {
        qualifier = record.m_Name.Mid(uint32(bracket));
        Trim(qualifier);
        qualifier += kCR;
        if (bracket > 0) {
            qualifier += record.m_Name.Left(uint32(bracket)).GetPtr();
            Trim(qualifier);
            qualifier += kCR;
        }
    }
    const uint32 keyLength = key.GetLength();
    const uint32 qualifierLength = qualifier.GetLength();
    pz::StringW best;
    int32 bestDistance = -1;
    for (const TLocationData& r : m_pResults->m_locations) {
        const pz::StringW& name = r.m_Name;
        uint32 at;
        if (IsAddressPoint(r)) {
            const int32 p = name.Find(key.GetPtr(), 0);
            // A key at position 0 does not count either: some text has to stand before it.
            if (p <= 0)
                continue;
            at = uint32(p) + keyLength;
        } else {
            if (qualifierLength == 0)
                continue;
            const int32 p = name.Find(qualifier.GetPtr(), 0);
            if (p < 0)
                continue;
            at = uint32(p) + qualifierLength;
        }
        // A key or qualifier that ends the name gives no character after it.
        if (at >= name.GetLength() || name.GetPtr()[at] != u'(')
            continue;
        const int32 close = name.Find(u')', at + 1);
        if (close < 0)
            continue;
        // The farthest lender wins, and among equally far ones the first in the list.
        if (best.IsEmpty() || r.m_distance > bestDistance) {
            best = name.Mid(at, uint32(close) - at + 1);
            bestDistance = r.m_distance;
        }
    }
    if (!best.IsEmpty()) {
        record.m_Name += kCR;
        record.m_Name += best.GetPtr();
    }
    return true;
}

// Finds the first result of that name through hash chains of list positions, stored plus one so
// that 0 can end a chain. False means that memory ran out and the caller must scan the list
// itself; true with a null found means there is no such name. Only results added since the last
// call are chained, so ResetNameIndex is needed after earlier records move or change their names.
bool CSSearchAround::FindFirstNamed(const pz::StringW& name, TLocationData*& found)
{
    pz::deque<TLocationData>& list = m_pResults->m_locations;
    const std::size_t n = list.size();
    // Buckets at least twice the results; growing chains the whole list again.
    std::size_t buckets = m_nameHeads.size();
    // A list shorter than the index means records were removed, so the chains are rebuilt. Bucket
    // counts stay powers of two for the mask: 127 results need 256 buckets and fit, 128 need 258
    // and get 512.
    if (m_nameIndexed > n || buckets < 2 * n + 2) {
        m_nameIndexed = 0;
        if (buckets < 2 * n + 2) {
            buckets = buckets ? buckets : 256;
            while (buckets < 2 * n + 2)
                buckets *= 2;
        }
    }
    // Only the heads need clearing, since a tail is read only for a bucket whose head is set.
    if (m_nameIndexed == 0) {
        m_nameHeads.assign(buckets, 0);
        m_nameTails.resize(buckets);
    }
    m_nameNext.resize(n);
    if (m_nameHeads.size() != buckets || m_nameTails.size() != buckets || m_nameNext.size() != n) {
        m_nameHeads.set_alloc_failed(false);
        m_nameTails.set_alloc_failed(false);
        m_nameNext.set_alloc_failed(false);
        // With no buckets left, the next call starts again from 256.
        m_nameHeads.clear();
        m_nameIndexed = 0;
        return false;
    }
    const uint32 mask = uint32(buckets - 1);
    // New positions go to the end of their chain, which keeps chains in list order and makes the
    // first match the earliest result.
    for (std::size_t i = m_nameIndexed; i < n; ++i) {
        const uint32 b = NameHash(list[i].m_Name.GetPtr()) & mask;
        m_nameNext[i] = 0;
        if (m_nameHeads[b] == 0)
            m_nameHeads[b] = uint32(i + 1);
        else
            m_nameNext[m_nameTails[b]] = uint32(i + 1);
        m_nameTails[b] = uint32(i);
    }
    m_nameIndexed = n;
    const char16_t* text = name.GetPtr();
    found = nullptr;
    for (uint32 at = m_nameHeads[NameHash(text) & mask]; at != 0; at = m_nameNext[at - 1]) {
        if (SameText(list[at - 1].m_Name.GetPtr(), text)) {
            found = &list[at - 1];
            break;
        }
    }
    return true;
}

// True means the record was absorbed by an earlier result and must not be added. Streets merge on
// the whole name, records of type 228 on the text before "["; others are left alone.
bool CSSearchAround::MergeItem(TLocationData& record, bool bounded)
{
    pz::deque<TLocationData>& list = m_pResults->m_locations;
    if (IsStreet(record)) {
        TLocationData* found = nullptr;
        // Outside a run, or once bounded (inserts, cuts and sorts), the list is looked through.
        if (m_lenders < 0 || bounded || !FindFirstNamed(record.m_Name, found)) {
            for (TLocationData& r : list) {
                if (SameText(r.m_Name.GetPtr(), record.m_Name.GetPtr())) {
                    found = &r;
                    break;
                }
            }
        }
        if (!found)
            return false;
        TLocationData& r = *found;
        const bool nearer = record.m_distance < r.m_distance;
        if (record.m_Name.IsEmpty() || record.m_Name.GetPtr()[0] == u'[') {
            // A street without a name of its own only lends its geometry, and only when nearer.
            if (nearer) {
                r.m_distance = record.m_distance;
                r.m_Pos = record.m_Pos;
                r.m_boundingBox = record.m_boundingBox;
                r.m_auxBoundingBox = record.m_auxBoundingBox;
                r.m_contourIds = record.m_contourIds;
            }
        } else {
            r.m_boundingBox.SetUnion(record.m_boundingBox);
            r.m_auxBoundingBox.SetUnion(record.m_auxBoundingBox);
            for (std::size_t i = 0; i < record.m_contourIds.size(); ++i)
                r.m_contourIds.push_back(record.m_contourIds[i]);
            if (nearer) {
                r.m_distance = record.m_distance;
                r.m_Pos = record.m_Pos;
            }
        }
        // The candidate loop inserts by binary search once bounded, so a changed distance calls
        // for a new sort. Sorting moves records, so r must not be used after it.
        if (bounded && nearer)
            SortResults();
        return true;
    }
    if (record.m_objectType != 228)
        return false;
    // A name without a bracket, or with nothing before it, has no base to merge on.
    const int32 bracket = record.m_Name.Find(u'[', 0);
    if (bracket <= 0)
        return false;
    const uint32 p = uint32(bracket);
    // "Lake [A]" has its bracket at 5, and the trimmed base is "Lake"; an earlier "Lake [B]" gives
    // the same text and takes the record in.
    pz::StringW base = record.m_Name.Left(p);
    Trim(base);
    TLocationData* found = nullptr;
    for (TLocationData& r : list) {
        if (r.m_objectType != 228)
            continue;
        pz::StringW head = r.m_Name.Left(p);
        Trim(head);
        if (pz::wcscmp(head.GetPtr(), base.GetPtr()) == 0) {
            found = &r;
            break;
        }
    }
    if (!found)
        return false;
    TLocationData& r = *found;
    if (r.m_encyclopaediaText.IsEmpty() && !record.m_encyclopaediaText.IsEmpty())
        r.m_encyclopaediaText = record.m_encyclopaediaText;
    for (std::size_t i = 0; i < record.m_contourIds.size(); ++i)
        r.m_contourIds.push_back(record.m_contourIds[i]);
    r.m_boundingBox.SetUnion(record.m_boundingBox);
    // The larger box replaces the other here, while the main box above grows to hold both.
    if (Area(record.m_auxBoundingBox) > Area(r.m_auxBoundingBox))
        r.m_auxBoundingBox = record.m_auxBoundingBox;
    // An equal distance also takes over position and names, unlike the street case, where only a
    // nearer record does.
    if (record.m_distance <= r.m_distance) {
        r.m_distance = record.m_distance;
        r.m_Pos = record.m_Pos;
        // The count is taken off under the old name and put back under the new one, and the name
        // index, which chained the old name, is dropped.
        CountLender(r, -1);
        r.m_Name = record.m_Name;
        CountLender(r, +1);
        ResetNameIndex();
        r.m_nativeName = record.m_nativeName;
        r.m_englishName = record.m_englishName;
        if (bounded)
            SortResults();
    }
    return true;
}
