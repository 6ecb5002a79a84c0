// Clean-ups and additions of address information on result records: the most reliable of the
// house results of one house, far house results of worse place matches, the nearest named road
// of a point of interest without an address, and the map data of country and state results.
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

using namespace sresult;

namespace resultaddresses {

constexpr uint8 kRankHouse = 5;
// The clean-ups give this rank instead of erasing a record, which keeps the iterators in
// m_resultRefs valid.
constexpr uint8 kRankDropped = 120;
constexpr uint8 kRankPoi = 90;
constexpr uint8 kRankPoiNear = 70;
constexpr uint8 kHnAddressPoint = 1;
constexpr uint8 kHnRange = 2;
// The main name and the second administrative segment matched.
constexpr uint8 kWellMatchedComponents = 0x40 | 0x10;
constexpr int32 kFarHouseMetres = 15000;
constexpr uint32 kNearRoadRadius = 300;
constexpr uint32 kNearRoadLinks = 50;
constexpr DBReader::TMapDataTypes kNameData = DBReader::TMapDataTypes(5);
constexpr DBReader::TExtendedMapCapabilities kTileDistances = DBReader::TExtendedMapCapabilities(8);
constexpr uint8 kTypeCountry = 100;
constexpr uint8 kTypeState = 101;
constexpr char16_t kNearPart[] = u"\rNear:";

using Ref = pz::deque<TLocationData>::iterator;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool StartsWith(const pz::StringW& text, const char16_t* prefix)
{
    return pz::wcsncmp(text.GetPtr(), prefix, pz::wcslen(prefix)) == 0;
}

// A contact part, or a part in round or angle brackets, says nothing of an address.
bool IsHarmlessPart(const pz::StringW& part)
{
    static const char16_t* const kContacts[] = {u"Tel:", u"Web:", u"Email:", u"Fax:", u"Ext:"};
    for (const char16_t* c : kContacts)
        if (StartsWith(part, c))
            return true;
    // The length test keeps an empty part, or a lone bracket, from being taken for a bracketed
    // one.
    const uint32 n = part.GetLength();
    const char16_t* p = part.GetPtr();
    return n >= 2 && ((p[0] == u'(' && p[n - 1] == u')') || (p[0] == u'<' && p[n - 1] == u'>'));
}

// Both component bits (together 0x50) are required: flags of 0x70 pass, 0x40 alone does not.
bool IsWellMatched(TLocationData& r)
{
    return AllTokensMatched(r) == 1 && (ComponentMatchFlags(r) & kWellMatchedComponents) == kWellMatchedComponents;
}

} // namespace resultaddresses


// Shared entry test of the clean-ups: true means the caller returns at once with the value in
// result. That value is false only when the search was aborted with more than one record in the
// list; a short list or no result references count as success.
bool CSSearchResults::CleanupDone(const pz::deque<TLocationData>& list, bool& result)
{
    result = list.size() <= 1 || !Aborted();
    return list.size() <= 1 || !result || m_resultRefs.empty();
}

// Groups the house results by the name before the bracket and drops the less reliable ones of each
// group. The dropping is done by rank, through the references into the list.
bool CSSearchResults::CleanupInterpolatedAddresses(pz::deque<TLocationData>& list)
{
    using namespace resultaddresses;
    bool done = false;
    if (CleanupDone(list, done))
        return done;
    bool estimated = false;
    for (const Ref& r : m_resultRefs)
        estimated = estimated || (Rank(*r) == kRankHouse && HnMatch(*r) != kHnAddressPoint);
    // When all houses are exact address points there is nothing to weigh, and even houses without
    // a bracket keep their rank.
    if (!estimated)
        return true;

    using Entry = pz::pair<pz::StringW, Ref>;
    pz::deque<Entry> houses;
    for (const Ref& r : m_resultRefs) {
        if (Rank(*r) != kRankHouse)
            continue;
        // A house name without a bracket cannot be grouped, so it is dropped here.
        const int32 open = r->m_Name.Find(u'[', 0);
        if (open < 0)
            Rank(*r) = kRankDropped;
        else
            houses.push_back(Entry(r->m_Name.Left(uint32(open)), r));
    }
    // Equal names become neighbours, with the lowest match kind first and, within one kind, the
    // lowest popularity value first. The loop below relies on this: the first entry of a group is
    // its best one.
    pz::hsort(houses.begin(), houses.end(), [](const Entry& a, const Entry& b) {
        const int32 c = a.first.Compare(b.first.GetPtr());
        if (c != 0)
            return c < 0;
        if (HnMatch(*a.second) != HnMatch(*b.second))
            return HnMatch(*a.second) < HnMatch(*b.second);
        return Popularity(*a.second) < Popularity(*b.second);
    });
    for (size_t first = 0, i = 0; i < houses.size(); ++i) {
        if (pz::wcscmp(houses[i].first.GetPtr(), houses[first].first.GetPtr()) != 0) {
            first = i;
            continue;
        }
        if (i == first)
            continue;
        const uint8 kind = HnMatch(*houses[i].second);
        // The first entry of a group always stays. Kinds 1, 1, 2 lose the 2, and kinds 2, 2 both
        // stay, but of kinds 3, 3 only the first survives because anything above a range match is
        // kept once at most.
        if (kind > kHnRange || kind > HnMatch(*houses[first].second))
            Rank(*houses[i].second) = kRankDropped;
    }
    return true;
}

// Drops house results that matched the place poorly and lie more than 15 km away, but only if a
// better matched house exists.
bool CSSearchResults::CleanupAddressesWithSuboptimalAdminMatches(pz::deque<TLocationData>& list)
{
    using namespace resultaddresses;
    bool done = false;
    if (CleanupDone(list, done))
        return done;
    uint32 houses = 0, good = 0;
    for (const Ref& r : m_resultRefs)
        if (Rank(*r) == kRankHouse) {
            ++houses;
            good += IsWellMatched(*r) ? 1 : 0;
        }
    // With no good house the poor ones are all there is, and with only good ones there is nothing
    // to drop.
    if (good == 0 || good == houses)
        return true;
    for (const Ref& r : m_resultRefs)
        if (Rank(*r) == kRankHouse && !IsWellMatched(*r) && r->m_distance > kFarHouseMetres)
            Rank(*r) = kRankDropped;
    return true;
}

// Splits the text at carriage returns and tests each non-empty part. One part that is neither a
// contact nor bracketed is enough to treat the text as holding an address.
bool CSSearchResults::TailHasNoAddress(const pz::StringW& tail)
{
    using namespace resultaddresses;
    const char16_t* p = tail.GetPtr();
    const uint32 n = tail.GetLength();
    for (uint32 start = 0; start < n;) {
        uint32 end = start;
        while (end < n && p[end] != u'\r')
            ++end;
        if (end > start) {
            pz::StringW part = tail.Mid(start, end - start);
            part.TrimRight();
            part.TrimLeft();
            if (!IsHarmlessPart(part))
                return false;
        }
        // Steps over the separator. After the last part this passes n and ends the loop.
        start = end + 1;
    }
    return true;
}

// Returns an index into links, or -1 if none of them has a name. The first pass finds the nearest
// named road, the second looks for a lower class number close by.
int32 CSSearchResults::ChooseNearestRoad(const pz::vector<NearLink>& links)
{
    using namespace resultaddresses;
    int32 choice = -1;
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].m_named && (choice < 0 || links[i].m_distance < links[size_t(choice)].m_distance))
            choice = int32(i);
    if (choice < 0)
        return -1;
    // A road of a smaller class less than half as far again wins over the nearest one.
    const uint32 limit = uint32(double(links[size_t(choice)].m_distance) * 1.5);
    // The limit stays tied to the nearest road even when the choice moves on. With the nearest at
    // 100 the limit is 150: a road of lower class at 140 wins, one at 150 does not. A nearest
    // distance of 0 gives limit 0, so that road stays.
    for (size_t i = 0; i < links.size(); ++i) {
        const NearLink& l = links[i];
        const NearLink& c = links[size_t(choice)];
        if (!l.m_named || l.m_distance >= limit)
            continue;
        if (l.m_class < c.m_class || (l.m_class == c.m_class && l.m_distance < c.m_distance))
            choice = int32(i);
    }
    return choice;
}

// Reduces the text to the name itself and returns false if nothing is left. "1Foo,2Bar,0Main"
// becomes "Main"; "1Foo,2Bar" has no entry marked '0' and falls back to "Foo", the first one
// without its digit. A text that does not begin with a digit stays unchanged.
bool CSSearchResults::CleanRoadName(pz::StringW& text)
{
    using namespace resultaddresses;
    // Entries that begin with a digit code are other forms of the name; '0' marks the name itself.
    pz::StringW fallback;
    bool first = true;
    while (!text.IsEmpty() && IsDigit(text.GetPtr()[0])) {
        if (text.GetPtr()[0] == u'0') {
            text.Remove(0, 1);
            break;
        }
        const int32 comma = text.Find(u',', 0);
        // The entry starts with a digit, so it is at least one character long and entry - 1 below
        // cannot wrap.
        const uint32 entry = comma < 0 ? text.GetLength() : uint32(comma);
        if (first) {
            fallback = text.Mid(1, entry - 1);
            first = false;
        }
        // The comma goes with the entry, so the next turn starts on the first character of the
        // following one.
        text.Remove(0, comma < 0 ? entry : entry + 1);
    }
    if (text.IsEmpty())
        text = fallback;
    return !text.IsEmpty();
}

// Inserts a part with the nearest road's name into a point of interest that shows no address.
// False means that the record was left alone, or that the insertion itself failed.
bool CSSearchResults::AddEstimatedGeoLocation(TLocationData& record)
{
    using namespace resultaddresses;
    if (Rank(record) != kRankPoi && Rank(record) != kRankPoiNear)
        return false;
    const int32 close = record.m_Name.Find(u']', 0);
    if (close < 0)
        return false;
    pz::StringW tail = record.m_Name.Mid(uint32(close) + 1);
    int32 lastCr = -1;
    for (uint32 i = 0; i < tail.GetLength(); ++i)
        if (tail.GetPtr()[i] == u'\r')
            lastCr = int32(i);
    if (lastCr < 0)
        return false;
    // The part after the last carriage return is left out of the address test, and the new part
    // goes in front of it.
    tail.Truncate(uint32(lastCr));
    if (!TailHasNoAddress(tail))
        return false;

    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader)
        return false;
    pz::vector<CDBTools::TMapObject> links;
    if (!tools->CollectNearestLinksWithNames(record.m_Pos, kNearRoadRadius, kNearRoadLinks, links) || links.empty())
        return false;
    pz::vector<NearLink> weighed;
    for (const CDBTools::TMapObject& l : links) {
        NearLink n;
        n.m_distance = l.uiDistance;
        n.m_class = l.nbDrawType;
        n.m_named = l.nNameOffset != -1;
        weighed.push_back(n);
    }
    // The chosen index is used on links, so both lists must have the same length.
    if (weighed.size() != links.size())
        return false;
    const int32 chosen = ChooseNearestRoad(weighed);
    if (chosen < 0)
        return false;
    // Only named links can be chosen, so the name offset is not -1 here.
    const CDBTools::TMapObject& link = links[size_t(chosen)];
    const char16_t* read =
        reader->ReadString(uint32(link.nNameOffset), reader->GetResourceTileId(link.uiTileId, kNameData), false,
                           tools->GetCustomization(), uint32(record.m_distanceAux), kNameData);
    pz::StringW name(read ? read : u"");
    if (!CleanRoadName(name))
        return false;
    pz::StringW part(kNearPart);
    part += name.GetPtr();
    // The tail held a carriage return, so one is found here and the position is not negative. A
    // name ending in "\rTel:1\rX" becomes "\rTel:1\rNear:Main\rX".
    int32 at = -1;
    for (uint32 i = 0; i < record.m_Name.GetLength(); ++i)
        if (record.m_Name.GetPtr()[i] == u'\r')
            at = int32(i);
    return record.m_Name.Insert(part.GetPtr(), uint32(at));
}

// Looks up each country and state result by name and copies the map data of the item found into
// the record. Returns false only on abort; maps without the needed capability leave the list
// unchanged and count as success.
bool CSSearchResults::DecorateInfoForAddressSearchResults(pz::deque<TLocationData>& list)
{
    using namespace resultaddresses;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values || !values->CheckExtendedMapCapability(kTileDistances))
        return true;
    pz::Chronometer watch;
    watch.Start();
    for (TLocationData& record : list) {
        if (Aborted())
            return false;
        const uint8 type = Type(record);
        if (type != kTypeCountry && type != kTypeState)
            continue;
        const int32 open = record.m_Name.Find(u'[', 0);
        const int32 cut = type == kTypeCountry ? 2 : 0;
        // Skips names without a bracket (-1) and those with nothing left for a key. For a country
        // the two characters before the bracket are cut off as well: with the bracket at 8, the
        // first 6 characters form the key.
        if (open <= cut)
            continue;
        pz::StringW key = record.m_Name.Left(uint32(open - cut));
        key.TrimRight();
        key.TrimLeft();
        const uint8 kind = type == kTypeCountry ? 12 : 11;
        TLocationData found;
        // A failed lookup leaves this record as it was and goes on to the next.
        if (!m_engine->SearchForItem(key, record.m_Pos, 0, 1, 18, kind, true, found))
            continue;
        ContourIds(record) = ContourIds(found);
        WikiInfo(record) = WikiInfo(found);
        record.m_attributeCount = found.m_attributeCount;
        record.m_attributes = found.m_attributes;
        // Only a country takes over the position found; a state keeps its own.
        if (type == kTypeCountry)
            record.m_Pos = found.m_Pos;
    }
    // Has to follow the loop, because the contour ids are filled in there. An abort returns before
    // this point.
    CalculateContourSurfaces(list);
    watch.Stop();
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Decorating address search results took: %.2lf ms", "Search", PZ_FUNC_NAME,
               watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
    return true;
}
