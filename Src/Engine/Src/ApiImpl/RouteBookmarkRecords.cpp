// How one saved trip spreads over its "Trips" row and "Wpts" rows, and the row readers that fill
// the bookmarks store's record from them.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include <Platform/IO/MemStream.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <cmath>
#include <cstring>

namespace qorImpl {

namespace {

// Half away from zero, as every stored coordinate.
int32 RoundBookmarkE5(double degrees) { return static_cast<int32>(std::llround(degrees * 100000.0)); }

// Every setting the route binary data carries, at a new preferences object's values first.
struct TBlobFields {
    pz::vector<int> m_ranges;
    int m_quality = 0;
    bool m_terrain = false;
    float m_hillFactor = 0.0f;
    int m_bikeProfile = 0;
    int m_pedestrianProfile = 0;
    int m_resultDetails = 0;
    int m_alternativesSchema = 0;
    // Held unsigned because the encoder writes these fields as unsigned int. The casts on both
    // sides keep the bit pattern, so a profile value of -1 travels as 4294967295 and comes back as
    // -1.
    unsigned int m_truckMass = 0, m_truckHeight = 0, m_truckLength = 0, m_truckWidth = 0, m_truckAxleLoad = 0;
    unsigned int m_truckCode = 0;
    double m_truckMaxSpeed = 0.0;
    unsigned int m_eBikeType = 0;
    // Slots are bike mass, biker mass, day consumption and night consumption, in that order; they
    // are fields 14 to 17 of the blob.
    float m_eBike[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_extraFreedomLevels = 0;
    double m_heading = 0.0, m_headingAccuracy = 0.0;
    float m_terrainMinVariation = 0.0f;
    unsigned int m_carCode = 0;
    unsigned int m_carMass = 0;
    double m_carMaxSpeed = 0.0;

    // Copies the settings of d, so that a field the blob lacks still holds d's value after
    // decoding. DecodeRouteBinaryData passes a freshly constructed preferences object for this.
    explicit TBlobFields(const qor::IRoutePreferences& d)
    {
        for (int i = 0; i < d.GetRouteRanges().GetCount(); ++i)
            m_ranges.push_back(*d.GetRouteRanges().GetItem(i));
        m_quality = static_cast<int>(d.GetRouteRangesQuality());
        m_terrain = d.GetBuildTerrainProfile();
        m_hillFactor = d.GetAvoidBikingHillFactor();
        m_bikeProfile = static_cast<int>(d.GetBikeProfile());
        m_pedestrianProfile = d.GetPedestrianProfile();
        m_resultDetails = d.GetResultDetails();
        m_alternativesSchema = d.GetAlternativesSchema();
        const qor::TruckProfile& t = d.GetTruckProfile();
        m_truckMass = static_cast<unsigned>(t.mass);
        m_truckHeight = static_cast<unsigned>(t.height);
        m_truckLength = static_cast<unsigned>(t.length);
        m_truckWidth = static_cast<unsigned>(t.width);
        m_truckAxleLoad = static_cast<unsigned>(t.axleLoad);
        m_truckCode = static_cast<unsigned>(t.vehicleCode);
        m_truckMaxSpeed = t.maxSpeed;
        const qor::ElectricBikeProfile& e = d.GetEBikeProfile();
        m_eBikeType = static_cast<unsigned>(e.type);
        m_eBike[0] = e.bikeMass;
        m_eBike[1] = e.bikerMass;
        m_eBike[2] = e.auxConsumptionDay;
        m_eBike[3] = e.auxConsumptionNight;
        m_extraFreedomLevels = static_cast<int>(d.GetEmergencyVehicleExtraFreedomLevels());
        m_heading = d.GetDepartureHeading().first;
        m_headingAccuracy = d.GetDepartureHeading().second;
        // The raw value: the getter answers a derived threshold for an unset one.
        m_terrainMinVariation = d.GetBuildTerrainProfileMinVariation();
        const qor::CarProfile& c = d.GetCarProfile();
        m_carCode = static_cast<unsigned>(c.vehicleCode);
        m_carMass = static_cast<unsigned>(c.mass);
        m_carMaxSpeed = c.maxSpeed;
    }

    bool begin(bool&) { return true; }
    // Ties each field number to its member. The numbers are the stored format: they must match
    // those in EncodeRouteBinaryData, and giving one a new meaning would misread blobs already
    // saved. The order of the calls is not numeric, as 22 and 23 sit among the truck fields.
    bool map(pz::StructDecoder& d)
    {
        // The encoder leaves field 0 out when there are no ranges, so its absence has to read as
        // an empty list and not as the ranges the constructor copied.
        m_ranges.clear();
        return d.add_array(0, m_ranges) && d.add(1, m_quality) && d.add(2, m_terrain) && d.add(3, m_hillFactor) &&
               d.add(4, m_bikeProfile) && d.add(5, m_pedestrianProfile) && d.add(6, m_resultDetails) &&
               d.add(7, m_alternativesSchema) && d.add(8, m_truckMass) && d.add(9, m_truckHeight) &&
               d.add(10, m_truckLength) && d.add(11, m_truckWidth) && d.add(12, m_truckAxleLoad) &&
               d.add(22, m_truckLow) && d.add(23, m_truckMaxSpeed) && d.add(13, m_eBikeType) &&
               d.add(14, m_eBike[0]) && d.add(15, m_eBike[1]) && d.add(16, m_eBike[2]) && d.add(17, m_eBike[3]) &&
               d.add(18, m_extraFreedomLevels) && d.add(19, m_heading) && d.add(20, m_headingAccuracy) &&
               d.add(21, m_terrainMinVariation) && d.add(24, m_carLow) && d.add(25, m_carMass) &&
               d.add(26, m_carMaxSpeed);
    }
    bool end() { return true; }

    // Fields 22 and 24 give only the code's low byte; the rest stays the default's. Read wider
    // than written, so that the start value marks an absent field.
    static constexpr unsigned long kAbsent = ~0ul;
    unsigned long m_truckLow = kAbsent, m_carLow = kAbsent;
    // Puts the stored low byte into the default code. With code 0x1234 and low 0x56 the result is
    // 0x1256; with low at kAbsent it stays 0x1234. Masking low as well keeps a wider stored value
    // from touching the upper bytes.
    static int32 MergeLow(unsigned int code, unsigned long low)
    {
        return static_cast<int32>(low == kAbsent ? code : ((code & ~0xFFu) | (low & 0xFFu)));
    }
};

// A counted UTF-8 string whose count fits in what the stream still holds.
bool ReadBoundedUtf8(pz::Stream& in, pz::StringA& out)
{
    // The count is four bytes ahead of the text, as WriteCountedUtf8 lays it down. A stream that
    // ends before it counts as a failure, which ReadLmkInfo takes as the end of the record.
    uint32 n = 0;
    if (!in.Read(n))
        return false;
    // Compared before the allocation below, so a damaged count cannot ask for more memory than the
    // stream has bytes. The sign is tested first because the cast would turn a negative remainder
    // into a huge one.
    const long left = in.GetSize() - in.Tell();
    if (left < 0 || n > static_cast<unsigned long>(left))
        return false;
    // Filled apart from out, which therefore keeps its old text on each failing path.
    pz::StringA text;
    if (n && !text.SetLength(n))
        return false;
    if (n && in.Read(static_cast<void*>(text.GetPtr()), n) != n)
        return false;
    out = text;
    return true;
}

// Writes the byte count and then the bytes with no terminator, the form ReadBoundedUtf8 expects.
// "Rue" takes 4 + 3 bytes, and an empty text is just a count of 0.
bool WriteCountedUtf8(pz::Stream& out, const pz::StringA& text)
{
    const uint32 n = text.GetLength();
    return out.Write(n) && (n == 0 || out.Write(static_cast<const void*>(text.GetPtr()), n) == n);
}

// Goes through c_str(), so the text ends at its first NUL character.
pz::StringA RecordUtf8(const qor::IString& s) { return pz::StringA(s.ConvertToString(0, -1).c_str()); }

} // namespace

// Builds the "Avoidance" column, which ApplyTripColumns takes apart with the same masks; the two
// must change together. Bits 0 to 2 are ferries, motorways and toll roads, 3 and 6 traffic, 4
// unpaved roads, 5 carpool lanes, 7 and 8 the turn-around state. Ferries, traffic level 2 and
// turn-around state 1 give 1 + 64 + 128 = 193.
uint32 CRoutesBookmarks::TRecord::AvoidanceBits(const qor::IRoutePreferences& p)
{
    uint32 bits = 0;
    bits |= p.GetAvoidFerries() ? 1u : 0u;
    bits |= p.GetAvoidMotorways() ? 2u : 0u;
    bits |= p.GetAvoidTollRoads() ? 4u : 0u;
    // Traffic has two bits that are not set together: level 1 sets bit 3, level 2 or more sets bit
    // 6. The reader tests bit 6 first.
    const int traffic = p.GetAvoidTraffic();
    if (traffic >= 2)
        bits |= 1u << 6;
    else if (traffic & 1)
        bits |= 1u << 3;
    bits |= p.GetAvoidUnpavedRoads() ? 16u : 0u;
    bits |= p.GetAvoidCarpoolLanes() ? 32u : 0u;
    // The turn-around state is read through the concrete class. With another implementation of the
    // interface the cast gives null and the two bits stay 0.
    if (const auto* own = dynamic_cast<const CRoutePreferences*>(&p))
        bits |= (own->GetAvoidTurnAroundInstructionState() & 3u) << 7;
    return bits;
}

// Builds the "Flags" column, again undone in ApplyTripColumns. Bit 3 is inverted: it is set when
// accurate track matching is off, so a row whose Flags is 1 reads as balanced sorting on and
// accurate matching on. Balanced sorting with emergency mode gives 5, and 13 once accurate
// matching is turned off.
uint64 CRoutesBookmarks::TRecord::OptionBits(const qor::IRoutePreferences& p)
{
    uint64 bits = 0;
    bits |= p.GetAlternativeRoutesBalancedSorting() ? 1u : 0u;
    bits |= p.GetIgnoreRestrictionsOverTrack() ? 2u : 0u;
    bits |= p.GetEmergencyVehicleMode() ? 4u : 0u;
    bits |= p.GetAccurateTrackMatch() ? 0u : 8u;
    return bits;
}

// Latitude takes the upper 32 bits and longitude the lower, each in units of 0.00001 degree. The
// cast to uint32 stops sign extension: longitude -0.00001 becomes 0xFFFFFFFF in the low half,
// where a plain widening would overwrite the latitude with ones. Precision beyond five decimals is
// lost, so 45.123456 is stored as 4512346 and reads back as 45.12346.
int64 CRoutesBookmarks::TRecord::PackCoordinates(double latitude, double longitude)
{
    return static_cast<int64>((static_cast<uint64>(static_cast<uint32>(RoundBookmarkE5(latitude))) << 32) |
                              static_cast<uint32>(RoundBookmarkE5(longitude)));
}

void CRoutesBookmarks::TRecord::UnpackCoordinates(int64 packed, double& latitude, double& longitude)
{
    // Unsigned, so that the shift brings in zeros. The int32 casts below then restore each half's
    // sign: 0xFFFFFFFF becomes -1, hence -0.00001.
    const uint64 bits = static_cast<uint64>(packed);
    latitude = static_cast<int32>(static_cast<uint32>(bits >> 32)) / 100000.0;
    longitude = static_cast<int32>(static_cast<uint32>(bits)) / 100000.0;
}

// Encodes into a memory stream first and copies the finished bytes over in one write, so out
// receives nothing when a field fails to encode. Settings held in the Avoidance and Flags columns,
// the route type and the transport mode are not part of the blob.
bool CRoutesBookmarks::TRecord::EncodeRouteBinaryData(pz::Stream& out, const qor::IRoutePreferences& p)
{
    const pz::shared_ptr<pz::BinMem> mem = pz::make_shared<pz::BinMem>();
    if (!mem)
        return false;
    // The block below ends the encoder's life before the buffer's size is read, so whatever it
    // does on destruction is already in mem.
    bool ok;
    {
        pz::StructEncoder e{pz::shared_ptr<pz::Stream>(mem)};
        pz::vector<int> ranges;
        for (int i = 0; i < p.GetRouteRanges().GetCount(); ++i)
            ranges.push_back(*p.GetRouteRanges().GetItem(i));
        const qor::TruckProfile& t = p.GetTruckProfile();
        const qor::ElectricBikeProfile& b = p.GetEBikeProfile();
        const qor::CarProfile& c = p.GetCarProfile();
        const auto heading = p.GetDepartureHeading();
        // The chain stops at the first field that fails. A field added here needs its own unused
        // number and a matching line in TBlobFields::map, or it will not be read back.
        ok = e.begin() && (ranges.empty() || e.encode(0, ranges.data(), ranges.data() + ranges.size())) &&
             e.encode<int>(1, static_cast<int>(p.GetRouteRangesQuality())) &&
             e.encode<unsigned int>(2, p.GetBuildTerrainProfile() ? 1u : 0u) &&
             e.encode<float>(3, p.GetAvoidBikingHillFactor()) &&
             e.encode<int>(4, static_cast<int>(p.GetBikeProfile())) && e.encode<int>(5, p.GetPedestrianProfile()) &&
             e.encode<int>(6, p.GetResultDetails()) && e.encode<int>(7, p.GetAlternativesSchema()) &&
             e.encode<unsigned int>(8, static_cast<unsigned>(t.mass)) &&
             e.encode<unsigned int>(9, static_cast<unsigned>(t.height)) &&
             e.encode<unsigned int>(10, static_cast<unsigned>(t.length)) &&
             e.encode<unsigned int>(11, static_cast<unsigned>(t.width)) &&
             e.encode<unsigned int>(12, static_cast<unsigned>(t.axleLoad)) &&
             e.encode<unsigned int>(22, static_cast<unsigned>(t.vehicleCode)) && e.encode<double>(23, t.maxSpeed) &&
             e.encode<unsigned int>(13, static_cast<unsigned>(b.type)) && e.encode<float>(14, b.bikeMass) &&
             e.encode<float>(15, b.bikerMass) && e.encode<float>(16, b.auxConsumptionDay) &&
             e.encode<float>(17, b.auxConsumptionNight) &&
             e.encode<int>(18, static_cast<int>(p.GetEmergencyVehicleExtraFreedomLevels())) &&
             e.encode<double>(19, heading.first) && e.encode<double>(20, heading.second) &&
             e.encode<float>(21, p.GetBuildTerrainProfileMinVariation()) &&
             e.encode<unsigned int>(24, static_cast<unsigned>(c.vehicleCode)) &&
             e.encode<unsigned int>(25, static_cast<unsigned>(c.mass)) && e.encode<double>(26, c.maxSpeed) && e.end();
    }
    const unsigned long size = static_cast<unsigned long>(mem->GetSize());
    return ok && out.Write(static_cast<const void*>(mem->GetBuffer()), size) == size;
}

// Decodes into TBlobFields and calls the setters on p only once the whole blob has been accepted,
// so a false result leaves p as it was. ApplyTripColumns depends on this to reject a row without
// half changing the record.
bool CRoutesBookmarks::TRecord::DecodeRouteBinaryData(pz::Stream& in, qor::IRoutePreferences& p)
{
    // Supplies the values of fields that a blob does not carry, such as one written with fewer
    // fields.
    const CRoutePreferences defaults;
    TBlobFields f(defaults);
    f.m_ranges.clear();
    pz::StructDecoder* decoder = pz::StructDecoder::create(f);
    if (!decoder)
        return false;
    // The status is kept in a local because the decoder, which this method owns, is deleted before
    // the result is looked at.
    const pz::DecStat status = decoder->decode_all(in);
    delete decoder;
    if (status != pz::eDone)
        return false;
    CListImpl<int, int> ranges;
    for (int v : f.m_ranges)
        ranges.AppendItem(v);
    p.SetRouteRanges(ranges, f.m_quality);
    p.SetBuildTerrainProfile(f.m_terrain, f.m_terrainMinVariation);
    p.SetAvoidBikingHillFactor(f.m_hillFactor);
    qor::ElectricBikeProfile eBike;
    eBike.type = static_cast<int32_t>(f.m_eBikeType);
    eBike.bikeMass = f.m_eBike[0];
    eBike.bikerMass = f.m_eBike[1];
    eBike.auxConsumptionDay = f.m_eBike[2];
    eBike.auxConsumptionNight = f.m_eBike[3];
    p.SetBikeProfile(static_cast<qor::EBikeProfile>(f.m_bikeProfile), eBike);
    p.SetPedestrianProfile(static_cast<qor::EPedestrianProfile>(f.m_pedestrianProfile));
    p.SetResultDetails(static_cast<qor::ERouteResultDetails>(f.m_resultDetails));
    p.SetAlternativesSchema(static_cast<qor::ERouteAlternativesSchema>(f.m_alternativesSchema));
    qor::TruckProfile truck;
    truck.mass = static_cast<int32_t>(f.m_truckMass);
    truck.height = static_cast<int32_t>(f.m_truckHeight);
    truck.length = static_cast<int32_t>(f.m_truckLength);
    truck.width = static_cast<int32_t>(f.m_truckWidth);
    truck.axleLoad = static_cast<int32_t>(f.m_truckAxleLoad);
    truck.vehicleCode = TBlobFields::MergeLow(f.m_truckCode, f.m_truckLow);
    truck.maxSpeed = f.m_truckMaxSpeed;
    p.SetTruckProfile(truck);
    qor::CarProfile car;
    car.vehicleCode = TBlobFields::MergeLow(f.m_carCode, f.m_carLow);
    car.mass = static_cast<int32_t>(f.m_carMass);
    car.maxSpeed = f.m_carMaxSpeed;
    p.SetCarProfile(car);
    // The blob carries the extra freedom levels but not the mode, while the setter takes both, so
    // the current mode is handed back unchanged. ApplyTripColumns later does the reverse with the
    // mode from Flags.
    p.SetEmergencyVehicleMode(p.GetEmergencyVehicleMode(), static_cast<unsigned>(f.m_extraFreedomLevels));
    p.SetDepartureHeading(f.m_heading, f.m_headingAccuracy);
    return true;
}

// Writes the Info value of a waypoint row: the address fields, the description, the name, then an
// optional counted buffer. ReadLmkInfo goes through the same order by position, since the record
// carries no field tags.
bool CRoutesBookmarks::TRecord::WriteLmkInfo(pz::Stream& out, const TLmkInfo& info)
{
    // InsertTrip passes the same stream for each waypoint. Without the cut to zero, a short record
    // would keep the tail of a longer one before it, and the reader could take that tail for a
    // buffer.
    if (!out.SetSize(0) || !out.SeekStart())
        return false;
    for (const pz::StringW& field : info.m_address)
        if (!WriteCountedUtf8(out, pz::StringA(RecordUtf8(CString(field.GetPtr(), -1)))))
            return false;
    if (!WriteCountedUtf8(out, RecordUtf8(CString(info.m_description.GetPtr(), -1))) ||
        !WriteCountedUtf8(out, RecordUtf8(CString(info.m_name.GetPtr(), -1))))
        return false;
    // Absent and empty buffers differ in the record: an absent one ends it after the name, an
    // empty one adds a count of 0.
    if (!info.m_hasBuffer)
        return true;
    const uint32 n = static_cast<uint32>(info.m_buffer.size());
    return out.Write(n) && (n == 0 || out.Write(static_cast<const void*>(info.m_buffer.data()), n) == n);
}

// Fills info as far as the record goes and reports no error. Reading stops at the first field that
// is missing or too long for the stream; earlier fields keep what was read and later ones what the
// caller put there.
void CRoutesBookmarks::TRecord::ReadLmkInfo(pz::Stream& in, TLmkInfo& info)
{
    if (!in.SeekStart())
        return;
    // The address fields with description and name at the end, so that a single loop follows the
    // writer's order.
    pz::StringW* fields[TLmkInfo::kAddressFields + 2];
    for (unsigned i = 0; i < TLmkInfo::kAddressFields; ++i)
        fields[i] = &info.m_address[i];
    fields[TLmkInfo::kAddressFields] = &info.m_description;
    fields[TLmkInfo::kAddressFields + 1] = &info.m_name;
    for (pz::StringW* field : fields) {
        pz::StringA text;
        if (!ReadBoundedUtf8(in, text))
            return;
        CString converted(text.GetPtr(), static_cast<int>(text.GetLength()));
        *field = pz::StringW(converted.GetData(), static_cast<uint32>(converted.GetLength()));
    }
    // A record that ends after the name has no buffer, and info keeps the buffer state it came in
    // with.
    uint32 n = 0;
    if (!in.Read(n))
        return;
    // Set before the length is checked, so a record with a damaged buffer reads as one with an
    // empty buffer, not as one with none.
    info.m_hasBuffer = true;
    // The length comes from the file: one beyond the bytes left is a short read, never a 4 GiB
    // allocation.
    const long left = in.GetSize() - in.Tell();
    info.m_buffer.clear();
    if (left < 0 || n > static_cast<unsigned long>(left))
        return;
    info.m_buffer.resize(n);
    if (n && in.Read(static_cast<void*>(info.m_buffer.data()), n) != n)
        info.m_buffer.clear();
}

// Collects what can be stored of a landmark. A reader installed in TLmkInfoReadSeam does the whole
// job; without one just the name is filled in and the other fields stay as the caller had them.
void CRoutesBookmarks::GetLmkInfo(const qor::ILandmark& landmark, TLmkInfo& info)
{
    if (const auto& read = TLmkInfoReadSeam::GetMaker()) {
        read(landmark, info);
        return;
    }
    const qor::IString& name = landmark.GetName();
    info.m_name = pz::StringW(name.GetData(), static_cast<uint32>(name.GetLength()));
}

// Counterpart of GetLmkInfo: the installed writer decides the result, and without one the name is
// set and the call succeeds.
bool CRoutesBookmarks::SetLmkInfo(qor::ILandmark& landmark, const TLmkInfo& info)
{
    if (const auto& write = TLmkInfoWriteSeam::GetMaker())
        return write(landmark, info);
    landmark.SetName(CString(info.m_name.GetPtr(), static_cast<int>(info.m_name.GetLength())));
    return true;
}

bool CRoutesBookmarks::TRecord::WriteLmkInfo(pz::Stream& out, const qor::ILandmark* landmark)
{
    // With a null landmark this default object is written, so the output still has the layout the
    // reader expects.
    TLmkInfo info;
    if (landmark)
        GetLmkInfo(*landmark, info);
    return WriteLmkInfo(out, info);
}

void CRoutesBookmarks::TRecord::ReadLmkInfo(pz::Stream& in, qor::ILandmark* landmark)
{
    if (!landmark)
        return;
    TLmkInfo info;
    // Starts from what the landmark already holds. Fields that a short record does not reach are
    // then written back with their present values.
    GetLmkInfo(*landmark, info);
    ReadLmkInfo(in, info);
    SetLmkInfo(*landmark, info);
}

bool CRoutesBookmarks::TRecord::ApplyTripColumns(const pz::StringA& name, int32 type, int32 transport,
                                                 int64 avoidance, int64 flags, pz::BinMem& track, bool trackIsNull)
{
    // The blob goes first for two reasons: a bad one returns before the name or a column setting
    // has changed, and the emergency mode setter below needs the freedom levels it brings.
    CRoutePreferences& p = m_preferences;
    if (!trackIsNull && track.GetSize() > 0) {
        // Decoding starts at the stream's current position, so it is put at the front first.
        track.SeekStart();
        if (!DecodeRouteBinaryData(track, p))
            return false;
    } else {
        // Rows from before the column: the blob's settings at a new object's values, whatever
        // trip the record held.
        const CRoutePreferences defaults;
        // Encoding the defaults and decoding them into p resets exactly the settings the blob
        // covers. The remaining ones are set from the columns below.
        pz::BinMem blob;
        if (!EncodeRouteBinaryData(blob, defaults) || !blob.SeekStart() || !DecodeRouteBinaryData(blob, p))
            return false;
    }
    m_name.Assign(name.GetPtr(), static_cast<int>(name.GetLength()));
    p.SetRouteType(static_cast<qor::ERouteType>(type));
    p.SetTransportMode(static_cast<qor::ERouteTransportMode>(transport));
    p.SetAvoidFerries(avoidance & 1);
    p.SetAvoidMotorways(avoidance & 2);
    p.SetAvoidTollRoads(avoidance & 4);
    // Bit 6 wins over bit 3. An avoidance of 64 gives roadblocks; 8 gives (8 >> 3) & 1, which is
    // traffic level 1; 0 gives level 0.
    p.SetAvoidTraffic((avoidance & 64) ? qor::ETrafficAvoidance_Roadblocks
                                       : static_cast<qor::ETrafficAvoidance>((avoidance >> 3) & 1));
    p.SetAvoidUnpavedRoads(avoidance & 16);
    p.SetAvoidCarpoolLanes(avoidance & 32);
    p.SetAvoidTurnAroundInstructionState(static_cast<unsigned>((avoidance >> 7) & 3));
    p.SetAlternativeRoutesBalancedSorting(flags & 1);
    p.SetIgnoreRestrictionsOverTrack(flags & 2);
    // Passes back the levels just decoded from the blob, since the setter takes mode and levels
    // together.
    p.SetEmergencyVehicleMode(flags & 4, p.GetEmergencyVehicleExtraFreedomLevels());
    p.SetAccurateTrackMatch(!(flags & 8));
    return true;
}

// Adds one waypoint from its Coords and Info columns. If the list cannot grow it is emptied,
// because GetWaypoints takes any list that is not empty as completely loaded.
bool CRoutesBookmarks::TRecord::AppendWaypoint(int64 coords, pz::BinMem& info)
{
    qor::ILandmark* landmark = m_waypoints.AppendItem();
    if (!landmark) {
        m_waypoints.RemoveAll();
        return false;
    }
    double latitude = 0.0, longitude = 0.0;
    UnpackCoordinates(coords, latitude, longitude);
    // Two coordinates are stored per waypoint, so the third is set to 0.
    landmark->SetCoordinates(CCoordinates(latitude, longitude, 0.0));
    ReadLmkInfo(info, landmark);
    return true;
}

// Reads a row whose first column is the row id straight into m_tripId; the other fields of the
// record are not touched.
bool CRoutesBookmarks::TRecord::ReadRouteId(pz::SQLStatement& st)
{
    pz::SQLStatement::PColumn column(m_tripId);
    return st.GetData_(&column, 1);
}

// Reads a row of "SELECT ROWID, *", so the array follows the table's column order with the row id
// in front, and Track is index 8. The id and times go to the record after the columns have been
// applied, so a rejected row leaves the previous trip's id and times.
bool CRoutesBookmarks::TRecord::ReadTrip(pz::SQLStatement& st)
{
    uint32 id = 0;
    pz::StringA name;
    int32 type = 0, transport = 0;
    long avoidance = 0, flags = 1;
    pz::Time created, updated;
    pz::BinMem track;
    pz::SQLStatement::PColumn columns[] = {id,      name,    type,  transport, avoidance,
                                           created, updated, flags, track};
    if (!st.GetData_(columns, 9) || !ApplyTripColumns(name, type, transport, avoidance, flags, track, st.IsNull(8u)))
        return false;
    m_tripId = id;
    m_created.Assign(created);
    m_updated.Assign(updated);
    // An empty list tells GetWaypoints to query for this trip; without the reset it would hand out
    // the previous trip's waypoints.
    m_waypoints.RemoveAll();
    return true;
}

// Called once per waypoint row, in Pos order for the statement that OpenDB prepares. A row that
// cannot be read empties the list, so no partial list remains.
bool CRoutesBookmarks::TRecord::ReadWaypoint(pz::SQLStatement& st)
{
    long coords = 0;
    pz::BinMem info;
    pz::SQLStatement::PColumn columns[] = {coords, info};
    if (!st.GetData_(columns, 2)) {
        m_waypoints.RemoveAll();
        return false;
    }
    return AppendWaypoint(coords, info);
}

// Hands the gathered trip to the collector. An empty name means nothing has been gathered yet,
// which is the state Iterate sets before the first row.
void CRoutesBookmarks::TRecord::ReportTrip()
{
    if (m_name.GetLength() > 0 && m_collector)
        m_collector(m_name, m_waypoints, m_preferences, m_updated);
}

// Reads one row of the join in Iterate, where a trip's columns repeat for each of its waypoints.
// The rows of a trip must arrive together. For rows A/w0, A/w1, B/w0, the first starts A, the
// second adds to it, and the third reports A with two waypoints before starting B. B itself is
// reported by Iterate after the last row.
bool CRoutesBookmarks::TRecord::ReadFullTrip(pz::SQLStatement& st)
{
    pz::StringA name;
    int32 type = 0, transport = 0;
    long avoidance = 0, flags = 1, coords = 0;
    pz::Time updated;
    pz::BinMem track, info;
    pz::SQLStatement::PColumn columns[] = {name, type, transport, avoidance, updated, flags, track, coords, info};
    if (!st.GetData_(columns, 9))
        return false;
    // Names are unique in the table, so a changed name is enough to mark the next trip.
    if (m_name.CompareCaseSensitive(name.GetPtr()) != 0) {
        ReportTrip();
        if (!ApplyTripColumns(name, type, transport, avoidance, flags, track, st.IsNull(6u)))
            return false;
        m_updated.Assign(updated);
        m_waypoints.RemoveAll();
    }
    // Index 7 is Coords. The left join gives NULL there for a trip without waypoints, which counts
    // as success and leaves its list empty.
    return st.IsNull(7u) || AppendWaypoint(coords, info);
}

} // namespace qorImpl
