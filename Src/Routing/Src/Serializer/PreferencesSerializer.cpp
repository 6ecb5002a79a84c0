// The compact records of a route request's settings and of an earlier route's links: the
// navigation settings word, the public-transport settings, the routing info, the header links,
// the route track and the original route links. Readers report a cut or corrupt record by their
// result and leave what they filled so far in place.
#include <Routing/RoutingEngine.h>

#include <API/RoutePreferences.h>
#include <API/SdkSettings.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Routing/Module/OrigRouteData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RoutingInfo.h>

#include <algorithm>
#include <vector>

namespace preferences_serializer {

// The group-id count travels in one byte.
constexpr size_t kMaxGroupIds = 255;
// The fewest bytes a further track point (two zig-zag varints) and a further index take.
constexpr long kMinPointBytes = 2;
constexpr long kMinIndexBytes = 1;
// Stands in the departure slot of a public-transport record when there is no departure time.
constexpr int64 kNoDeparture = -1;

bool Bit(uint64 word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

long Remaining(const pz::BinMem& stream) { return stream.GetSize() - stream.Tell(); }

// The group ids of a public-transport record, as the preferences take them.
class TGroupIds : public qor::IList<int> {
public:
    int Assign(const qor::IList<int>& other) override
    {
        m_items = other.ToStd();
        return 0;
    }
    int GetCount() const override { return int(m_items.size()); }
    const int* GetItem(int index) const override { return Valid(index) ? &m_items[size_t(index)] : nullptr; }
    int* GetItemAccess(int index) override { return Valid(index) ? &m_items[size_t(index)] : nullptr; }
    int GetItem(int& out, int index) const override
    {
        if (!Valid(index))
            return -12;
        out = m_items[size_t(index)];
        return 0;
    }
    void RemoveAll() override { m_items.clear(); }
    int RemoveItem(int index) override
    {
        if (!Valid(index))
            return -12;
        m_items.erase(m_items.begin() + index);
        return 0;
    }
    int AppendItem(const int& item) override
    {
        m_items.push_back(item);
        return 0;
    }
    // The pointer leads into the vector, so a later insertion or removal can invalidate it.
    int* AppendItem() override
    {
        m_items.push_back(0);
        return &m_items.back();
    }
    int AddItem(const int& item, int index) override
    {
        // An index equal to the count is accepted and appends; anything beyond that is refused.
        if (index < 0 || index > GetCount())
            return -12;
        m_items.insert(m_items.begin() + index, item);
        return 0;
    }
    int* AddItem(int index) override
    {
        // Unlike the overload that takes an item, an index out of range is no error here: the new
        // zero element goes to the end.
        if (index < 0 || index >= GetCount())
            return AppendItem();
        return &*m_items.insert(m_items.begin() + index, 0);
    }
    std::vector<int>& ToStd() override { return m_items; }
    const std::vector<int>& ToStd() const override { return m_items; }

private:
    bool Valid(int index) const { return index >= 0 && index < GetCount(); }
    std::vector<int> m_items;
};

// Inflates a raw deflate record into out, rewound.
bool Inflate(const pz::BinMem& in, pz::BinMem& out)
{
    const long size = in.GetSize();
    // The inflated size is not known yet, so the compressed size serves as the reservation.
    if (!out.AllocReserve(static_cast<unsigned long>(size)))
        return false;
    pz::ZUncompressor inflater;
    if (!inflater.Init(false) || !inflater.Uncompress(in.GetBuffer(), uint32(size), out))
        return false;
    return out.SeekStart();
}

} // namespace preferences_serializer

namespace ps = preferences_serializer;

// Unpacks the settings word bit by bit. Every word decodes to something, so the result is always
// true. The unit system is handed back through units because it is not part of the preferences.
bool CRoutingEngine::CPreferencesSerializer::LoadNavigationSettings(qor::IRoutePreferences& preferences,
                                                                    unsigned long word, bool shifted,
                                                                    qor::EUnitSystem& units)
{
    // Shifted: every bit from 10 up sits one place higher.
    const unsigned s = shifted ? 1 : 0;
    preferences.SetTransportMode(qor::ERouteTransportMode((word >> 1) & 7u));
    preferences.SetAvoidMotorways(ps::Bit(word, 4));
    preferences.SetAvoidTollRoads(ps::Bit(word, 5));
    preferences.SetAvoidFerries(ps::Bit(word, 6));
    // Bit 8 counts only when bit 7 is set: neither gives 0, bit 7 alone 1, both 2, and bit 8 alone
    // still 0.
    units = qor::EUnitSystem(ps::Bit(word, 7) ? (ps::Bit(word, 8) ? 2 : 1) : 0);
    preferences.SetAvoidTurnAroundInstruction(ps::Bit(word, 9));
    preferences.SetAvoidUnpavedRoads(ps::Bit(word, 11 + s));
    preferences.SetAvoidCarpoolLanes(ps::Bit(word, 12 + s));
    preferences.SetBuildTerrainProfile(ps::Bit(word, 13 + s), 0.0f);
    // The two bits of the route type lie apart: bit 14 is the high one and bit 0 the low one. An
    // unshifted word of 0x4001 gives 3; in a shifted word the high bit is read from bit 15, while
    // bit 0 stays where it is.
    preferences.SetRouteType(qor::ERouteType(2 * int(ps::Bit(word, 14 + s)) + int(ps::Bit(word, 0))));
    preferences.SetAvoidTraffic(qor::ETrafficAvoidance(2 * int(ps::Bit(word, 15 + s)) + int(ps::Bit(word, 10 + s))));
    preferences.SetIgnoreRestrictionsOverTrack(ps::Bit(word, 16 + s));
    // The word has no room for the extra freedom levels, so the current ones are read back and
    // passed in again unchanged.
    preferences.SetEmergencyVehicleMode(ps::Bit(word, 17 + s), preferences.GetEmergencyVehicleExtraFreedomLevels());
    preferences.SetApplyAvoidTurnAroundInstructionForWaypoints(ps::Bit(word, 18 + s));
    // The bit is stored inverted: a word of 0 turns accurate matching on.
    preferences.SetAccurateTrackMatch(!ps::Bit(word, 19 + s));
    return true;
}

// Writes the record that LoadPTSettings reads; field order and widths must stay the same in both.
// The departure slot always gets kNoDeparture, so a record saved here loads without a departure
// time.
bool CRoutingEngine::CPreferencesSerializer::SavePTSettings(const qor::IRoutePreferences& preferences,
                                                            pz::Stream& stream)
{
    const std::vector<int>& ids = preferences.GetRouteGroupIdsEarlierLater().ToStd();
    // A wrapped count would announce fewer ids than follow it.
    if (ids.size() > ps::kMaxGroupIds)
        return false;
    // Bit 0 holds the algorithm, bits 1 and 2 the sorting strategy, bit 3 wheelchair and bit 4
    // bikes. A nonzero algorithm with strategy 2 and bikes gives 1 + 4 + 16 = 21. Any nonzero
    // algorithm type is stored as 1.
    uint64 flags = preferences.GetAlgorithmType() != 0 ? 1u : 0u;
    flags |= uint64(preferences.GetSortingStrategy() & 3) << 1;
    flags |= uint64(preferences.GetUseWheelchair()) << 3;
    flags |= uint64(preferences.GetUseBikes()) << 4;
    // The casts choose the overload of Write and with it the type that goes into the record.
    if (!stream.Write(static_cast<const unsigned long&>(flags)) ||
        !stream.Write(static_cast<const long&>(ps::kNoDeparture)) ||
        !stream.Write(static_cast<unsigned int>(preferences.GetMinimumTransferTimeInMinutes())) ||
        !stream.Write(static_cast<unsigned int>(preferences.GetMaximumTransferTimeInMinutes())) ||
        !stream.Write(static_cast<unsigned int>(preferences.GetMaximumWalkDistance())) ||
        !stream.Write(static_cast<int>(preferences.GetRouteTypePreferences())) ||
        !stream.Write(static_cast<unsigned char>(ids.size())))
        return false;
    for (int id : ids)
        if (!stream.Write(id))
            return false;
    return true;
}

bool CRoutingEngine::CPreferencesSerializer::LoadPTSettings(qor::IRoutePreferences& preferences, pz::Stream& stream,
                                                            pz::Time& departure)
{
    unsigned long flags = 0;
    long slot = 0;
    unsigned int minTransfer = 0, maxTransfer = 0, walk = 0;
    int kinds = 0;
    unsigned char count = 0;
    // The whole record is read into locals before the first setter runs, so a cut record leaves
    // the preferences and the departure untouched.
    if (!stream.Read(flags) || !stream.Read(slot) || !stream.Read(minTransfer) || !stream.Read(maxTransfer) ||
        !stream.Read(walk) || !stream.Read(kinds) || !stream.Read(count))
        return false;
    ps::TGroupIds ids;
    for (unsigned i = 0; i < count; ++i) {
        int id = 0;
        if (!stream.Read(id))
            return false;
        ids.AppendItem(id);
    }
    preferences.SetRouteGroupIdsEarlierLater(ids);
    preferences.SetAlgorithmType(qor::EPTAlgorithmType(flags & 1u));
    preferences.SetSortingStrategy(qor::EPTSortingStrategy((flags >> 1) & 3u));
    preferences.SetUseWheelchair(ps::Bit(flags, 3));
    preferences.SetUseBikes(ps::Bit(flags, 4));
    preferences.SetMinimumTransferTimeInMinutes(minTransfer);
    preferences.SetMaximumTransferTimeInMinutes(maxTransfer);
    preferences.SetMaximumWalkDistance(walk);
    preferences.SetRouteTypePreferences(kinds);
    // Any slot other than -1 is cut to its low 32 bits and taken as signed, so 0x100000005 is
    // passed on as 5.
    if (slot == ps::kNoDeparture)
        departure.SetTime(ps::kNoDeparture);
    else
        departure.SetTimeFromAnsiTime(int32(uint32(uint64(slot))), true);
    return true;
}

bool CRoutingEngine::CPreferencesSerializer::DecodeRoutingInfo(TRoutingInfo& info, pz::Stream& stream)
{
    unsigned short header = 0;
    if (!stream.Read(header))
        return false;
    // The version sits in the top four bits, so a header of 0x1000 means version 1. The lower
    // twelve bits are not used.
    info.m_version = uint8(header >> 12);
    signed char departure = 0, destination = 0;
    if (!stream.Read(departure) || !stream.Read(destination))
        return false;
    info.m_departureDirection = uint8(departure);
    info.m_destinationDirection = uint8(destination);
    if (!stream.Read(info.nfMatchPositionOnLinkStart) || !stream.Read(info.nfMatchHeadingOnLinkStart))
        return false;
    unsigned long start = 0;
    // Version 0 has one value to skip and then the start link. It carries no end data, so the end
    // fields of info keep what the caller had in them.
    if (info.m_version == 0) {
        unsigned int skipped = 0;
        if (!stream.Read(skipped) || !stream.Read(start))
            return false;
        info.m_startLink = int64(start);
        return true;
    }
    unsigned long end = 0;
    if (!stream.Read(info.m_endPosition) || !stream.Read(info.m_endHeading) || !stream.Read(start))
        return false;
    info.m_startLink = int64(start);
    // The end link is read after the start link has been stored, so a record cut here still leaves
    // the start link in info.
    if (!stream.Read(end))
        return false;
    info.m_endLink = int64(end);
    return true;
}

TRouteHeaderLinks CRoutingEngine::CPreferencesSerializer::DecodeRouteHeaderLinks(pz::BinMem& stream)
{
    TRouteHeaderLinks links;
    stream.SeekStart();
    for (;;) {
        uint64 link = 0;
        // The record has no count: a read that yields no further link is the normal end of the
        // list.
        if (!pz::ReadVarInt_Unsigned(stream, link))
            return links;
        uint32 cost = 0;
        // A pair cut inside its cost leaves nothing to trust.
        if (!pz::ReadVarInt_Unsigned(stream, cost))
            return TRouteHeaderLinks();
        links.push_back(pz::pair<uint64, uint32>(link, cost));
    }
}

bool CRoutingEngine::CPreferencesSerializer::DecodeRouteTrack(IRoutePreferencesModule& module, pz::BinMem& stream)
{
    // The old track is dropped first and the new one set only after everything has decoded, so a
    // failure leaves the module without a track. An empty record is valid and means the same.
    module.SetTrackData(nullptr, nullptr, nullptr, false);
    if (stream.GetSize() == 0)
        return true;
    pz::BinMem plain;
    if (!ps::Inflate(stream, plain))
        return false;

    // The layout is the point count, the first point in full and the other points as differences,
    // then the control indexes in the same manner, then optional altitudes. The first x and y are
    // present even when the count is 0.
    uint32 n = 0, m = 0;
    int32 x = 0, y = 0;
    if (!plain.Read(n) || !plain.Read(x) || !plain.Read(y))
        return false;
    TRouteTrackPoints points;
    // A count never reserves beyond what the bytes left can hold.
    const long fit = ps::Remaining(plain) / ps::kMinPointBytes;
    if (n > 0) {
        // With a count of 1000000 and 20 bytes left, fit is 10 and room for 11 points is reserved:
        // ten further ones and the first, which has already been read.
        points.reserve(size_t(std::min<long>(long(n) - 1, fit)) + 1);
        points.push_back(pz::Vec2<int>(x, y));
    }
    for (uint32 i = 1; i < n; ++i) {
        int dx = 0, dy = 0;
        if (!pz::ReadVarInt_Signed(plain, dx) || !pz::ReadVarInt_Signed(plain, dy))
            return false;
        const pz::Vec2<int>& last = points.back();
        // The sum is formed in unsigned arithmetic, where an overflow wraps; in signed arithmetic
        // it would be undefined. From x = 100 a difference of -3 gives 97.
        points.push_back(pz::Vec2<int>(int(uint32(last.x) + uint32(dx)), int(uint32(last.y) + uint32(dy))));
    }

    uint32 first = 0;
    if (!plain.Read(m) || !plain.Read(first))
        return false;
    TRouteIndexList controls;
    if (m > 0) {
        controls.reserve(size_t(std::min<long>(long(m) - 1, ps::Remaining(plain) / ps::kMinIndexBytes)) + 1);
        controls.push_back(first);
    }
    for (uint32 i = 1; i < m; ++i) {
        uint32 step = 0;
        if (!pz::ReadVarInt_Unsigned(plain, step))
            return false;
        // Each value is a step from the index before it: a first index of 0 with steps 4 and 6
        // gives 0, 4 and 10.
        controls.push_back(controls.back() + step);
    }

    TRouteElevations altitudes;
    int centimetres = 0;
    // Altitudes are optional, and a record that ends here simply has none. Once the first has been
    // read, every further point needs one, and a cut among them fails the whole record.
    const bool withAltitudes = pz::ReadVarInt_Signed(plain, centimetres);
    if (withAltitudes) {
        int64 running = centimetres;
        altitudes.reserve(points.size());
        altitudes.push_back(float(running) / 100.0f);
        for (size_t i = 1; i < points.size(); ++i) {
            int step = 0;
            if (!pz::ReadVarInt_Signed(plain, step))
                return false;
            // The running sum stays in whole centimetres and is converted anew for each point, so
            // float rounding does not build up. 12345 followed by a step of -45 gives 123.45 and
            // then 123.0.
            running += step;
            altitudes.push_back(float(running) / 100.0f);
        }
    }
    module.SetTrackData(&points, &controls, withAltitudes ? &altitudes : nullptr, false);
    return true;
}

bool CRoutingEngine::CPreferencesSerializer::DecodeRouteLinks(TOrigRouteData& route, pz::BinMem& stream)
{
    // An empty record returns before the clear, so the links already in route stay as they are.
    if (stream.GetSize() == 0)
        return true;
    route.m_links.clear();
    pz::BinMem plain;
    if (!ps::Inflate(stream, plain))
        return false;
    // Both are running sums over the whole record: h packs the low link word with three flag bits,
    // and t is the tile word, which carries over from link to link until a step changes it.
    uint32 h = 0, t = 0;
    for (;;) {
        int step = 0;
        // Running out of data at the start of a link is the regular end; running out at the tile
        // step below is a failure.
        if (!pz::ReadVarInt_Signed(plain, step))
            return true;
        h += uint32(step);
        // Bit 0 of the summed h, not of the step, tells whether a tile step follows. For h = 45
        // (binary 101101) one follows, the low word is 45 >> 3 = 5, and m_flags becomes 1.
        if (h & 1u) {
            int tileStep = 0;
            if (!pz::ReadVarInt_Signed(plain, tileStep))
                return false;
            t += uint32(tileStep);
        }
        TOrigRouteData::TRouteLink link;
        // The low word travels in 29 bits: bit 28 repeats into the top three on reading.
        link.m_linkId = uint64(t) << 32 | uint32(int32(h) >> 3);
        // The two flags change places on the way: bit 2 of h becomes bit 0, while bit 1 keeps its
        // position.
        link.m_flags = uint8(((h >> 2) & 1u) | (h & 2u));
        route.m_links.push_back(link);
    }
}
