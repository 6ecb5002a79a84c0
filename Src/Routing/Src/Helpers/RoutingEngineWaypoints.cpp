// The routing engine's waypoint list and its trip file.
#include <Routing/WaypointsList.h>

#include <API/RoutePreferences.h>
#include <Platform/Containers/Database/dbdatabase.h>
#include <Platform/Containers/Database/dbtable.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/RoutingEngine.h>

#include <array>

TWayPoint& TWayPoint::operator=(const TWayPoint& other)
{
    if (this == &other)
        return *this;
    // Never a share: the pipeline writes link data into each list's own waypoints.
    m_routeWpt = IRouteWaypoint::Produce(other.GetRouteWpt());
    m_name = other.m_name;
    m_street = other.m_street;
    m_city = other.m_city;
    m_postalCode = other.m_postalCode;
    m_description = other.m_description;
    m_district = other.m_district;
    m_settlement = other.m_settlement;
    m_county = other.m_county;
    m_state = other.m_state;
    m_streetNumber = other.m_streetNumber;
    m_country = other.m_country;
    return *this;
}

pz::shared_ptr<IRouteWaypoint> TWayPoint::GetRouteWpt() const
{
    if (!m_routeWpt)
        m_routeWpt = IRouteWaypoint::Produce(0);
    return m_routeWpt;
}

bool TWayPoint::IsSet() const { return m_routeWpt && m_routeWpt->GetCoordinate().IsValid(); }

pz::Vec2<int> TWayPoint::GetCoordinate() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetCoordinate().Vec2iN() : pz::Vec2<int>(0, 0);
}

void TWayPoint::SetCoordinate(const pz::Vec2<int>& position)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt()) {
        CCoordinate c;
        c.AssignN(position);
        w->SetCoordinate(c);
    }
}

pz::Vec2<int> TWayPoint::GetCoordinateOnLink() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetCoordinateOnLink().Vec2iN() : pz::Vec2<int>(0, 0);
}

void TWayPoint::SetCoordinateOnLink(const pz::Vec2<int>& onLink)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt()) {
        CCoordinate c;
        c.AssignN(onLink);
        w->SetCoordinateOnLink(c);
    }
}

void TWayPoint::SetIcon(unsigned int icon)
{
    if (const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt())
        w->SetIcon(icon);
}

unsigned int TWayPoint::GetIcon() const
{
    const pz::shared_ptr<IRouteWaypoint> w = GetRouteWpt();
    return w ? w->GetIcon() : 0;
}

uint64 CWaypointsList::Add(const TWayPoint& waypoint)
{
    const size_t before = m_waypoints.size();
    m_waypoints.push_back(waypoint);
    if (m_waypoints.size() == before)
        return 0;
    const uint64 link = m_engine ? m_engine->SetWaypointData(&m_waypoints.back(), 0) : 0;
    Notify();
    return link;
}

void CWaypointsList::DeleteAllWaypoints() { m_waypoints.clear(); }

void CWaypointsList::Notify()
{
    if (m_engine && m_engine->m_pListener)
        m_engine->m_pListener->WaypointsUpdated();
}

bool CWaypointsList::operator==(const CWaypointsList& other) const
{
    if (m_waypoints.size() != other.m_waypoints.size())
        return false;
    for (size_t i = 0; i < m_waypoints.size(); ++i)
        if (m_waypoints[i].GetCoordinate() != other.m_waypoints[i].GetCoordinate())
            return false;
    return true;
}

const TWayPoint* CWaypointsList::GetGPSWaypoint() const { return m_engine ? &m_engine->m_gpsWaypoint : nullptr; }
TWayPoint* CWaypointsList::GetGPSWaypoint() { return m_engine ? &m_engine->m_gpsWaypoint : nullptr; }

bool CWaypointsList::InsertWaypoint(const TWayPoint& waypoint, int index, bool attach)
{
    // The list's element is a deep copy in any case; a separate one only when it is attached first.
    TWayPoint attached;
    const TWayPoint* copy = &waypoint;
    if (attach && m_engine) {
        attached = waypoint;
        m_engine->SetWaypointData(&attached, 0);
        copy = &attached;
    }
    const int count = GetCount();
    if (index < 0 || index > count) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Invalid insertion index(%i)!", "Routing", PZ_FUNC_NAME, index);
        PZ_ASSERT(false);
        index = index < 0 ? 0 : count;
    }
    const size_t before = m_waypoints.size();
    m_waypoints.insert(m_waypoints.begin() + index, *copy);
    if (m_waypoints.size() != before + 1)
        return false;
    Notify();
    return true;
}

bool CWaypointsList::InsertGPSWaypoint(const TWayPoint& waypoint)
{
    if (!m_engine)
        return true;
    TWayPoint& gps = m_engine->m_gpsWaypoint;
    gps.m_name = waypoint.m_name;
    gps.m_street = pz::StringW();
    gps.SetCoordinate(waypoint.GetCoordinate());
    m_engine->SetWaypointData(&gps, 0);
    return true;
}

bool CWaypointsList::DeleteWaypoint(int index)
{
    if (unsigned(index) >= m_waypoints.size())
        return false;
    m_waypoints.erase(m_waypoints.begin() + index);
    Notify();
    return true;
}

bool CWaypointsList::ConvertNavigationWaypoints(bool dropFirst)
{
    if (dropFirst)
        return DeleteWaypoint(0);
    // Without a route there is no first link to rebuild the departure from.
    const pz::deque<TLinkPathData>* links = m_engine ? m_engine->GetPathLinkObj() : nullptr;
    if (!links || links->empty())
        return false;
    const pz::Vec2<int> first = links->back().m_firstPoint;
    TWayPoint departure;
    departure.SetCoordinate(first);
    departure.SetCoordinateOnLink(first);
    if (const pz::shared_ptr<IRouteWaypoint> w = departure.GetRouteWpt())
        w->SetType(IRouteWaypoint::ETRouteDeparture);
    return InsertWaypoint(departure, 0, true);
}

// ---- trip file ----

namespace {

const char16_t kTripTableName[] = u"Trip.mainTable";
const char16_t kTripVersion[] = u"EX_WPT_2";
// Every insertion first asks for this much room on the file's volume.
const uint32 kTripMinFreeSpace = 0x19000;
// The insertion failure's log line keeps the source and line that the log readers know.
const char kTripLogFile[] = "Src/Routing/Src/Helpers/RoutingEngineWaypoints";
const int kTripInsertLogLine = 377;

// A counted UTF-16 string. The count comes from the file: one larger than the bytes left fails
// before anything is allocated for it. size is the stream's (the loader's file does not change:
// asking its size per text would cost a system call each); -1 asks the stream.
bool ReadTripText(pz::Stream& s, pz::StringW& text, long size, unsigned int* units = nullptr)
{
    unsigned int count = 0;
    if (!s.Read(count))
        return false;
    if (units)
        *units = count;
    const long at = s.Tell();
    if (size < 0)
        size = s.GetSize();
    if (at < 0 || size < at || uint64(count) * sizeof(char16_t) > uint64(size - at))
        return false;
    if (!text.SetLength(count))
        return false;
    const unsigned long bytes = static_cast<unsigned long>(count) * sizeof(char16_t);
    return bytes == 0 || s.Read(static_cast<void*>(text.GetPtr()), bytes) == bytes;
}

// The records' reads bound string counts by the size of the stream they read from.
class CTripRecord : public pz::dbrecord {
public:
    long m_streamSize = -1;
};

class CVersionRecord : public CTripRecord {
public:
    explicit CVersionRecord(pz::StringW* text) : m_text(text) {}
    bool read(pz::Stream& s) override { return ReadTripText(s, *m_text, m_streamSize, &m_units); }
    // The count the file gave: a text holding a zero unit reads shorter than it is.
    unsigned int m_units = 0;
    bool write(pz::Stream& s) const override { return s.Write(*m_text); }

private:
    pz::StringW* m_text;
};

class CNameRecord : public CTripRecord {
public:
    explicit CNameRecord(pz::StringW* name) : m_name(name) {}
    bool read(pz::Stream& s) override { return ReadTripText(s, *m_name, m_streamSize); }
    bool write(pz::Stream& s) const override { return s.Write(*m_name); }

private:
    pz::StringW* m_name;
};

// One signed 16-bit word: bits 0-2 avoid motorways, toll roads, ferries; 3 bit 0 of the route
// type; 4-6 the transport mode; 7 traffic; 8 avoid turn-arounds; 9 unpaved; 10 carpool lanes.
class CPreferencesRecord : public pz::dbrecord {
public:
    explicit CPreferencesRecord(qor::IRoutePreferences* preferences) : m_preferences(preferences) {}
    bool read(pz::Stream& s) override
    {
        short word = 0;
        if (!s.Read(word))
            return false;
        const unsigned bits = static_cast<unsigned short>(word);
        qor::IRoutePreferences& p = *m_preferences;
        p.SetAvoidMotorways((bits & 0x1) != 0);
        p.SetAvoidTollRoads((bits & 0x2) != 0);
        p.SetAvoidFerries((bits & 0x4) != 0);
        p.SetRouteType(qor::ERouteType((bits >> 3) & 1));
        // Three bits hold up to 7, beyond the last mode: such a mode is refused and the
        // preferences keep theirs.
        const unsigned mode = (bits >> 4) & 7;
        if (mode <= unsigned(qor::ERouteTransportMode_PublicTransport))
            p.SetTransportMode(qor::ERouteTransportMode(mode));
        else
            pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> unknown transport mode %u kept out", "Routing", PZ_FUNC_NAME, mode);
        p.SetUseTraffic((bits & 0x80) != 0);
        p.SetAvoidTurnAroundInstruction((bits & 0x100) != 0);
        p.SetAvoidUnpavedRoads((bits & 0x200) != 0);
        p.SetAvoidCarpoolLanes((bits & 0x400) != 0);
        return true;
    }
    bool write(pz::Stream& s) const override
    {
        const qor::IRoutePreferences& p = *m_preferences;
        unsigned bits = 0;
        bits |= p.GetAvoidMotorways() ? 0x1u : 0u;
        bits |= p.GetAvoidTollRoads() ? 0x2u : 0u;
        bits |= p.GetAvoidFerries() ? 0x4u : 0u;
        bits |= (unsigned(p.GetRouteType()) & 1u) << 3;
        bits |= (unsigned(p.GetTransportMode()) & 7u) << 4;
        bits |= p.GetUseTraffic() ? 0x80u : 0u;
        bits |= p.GetAvoidTurnAroundInstruction() ? 0x100u : 0u;
        bits |= p.GetAvoidUnpavedRoads() ? 0x200u : 0u;
        bits |= p.GetAvoidCarpoolLanes() ? 0x400u : 0u;
        return s.Write(static_cast<short>(bits));
    }

private:
    qor::IRoutePreferences* m_preferences;
};

// x, y, the icon and the eleven texts. Neither the point on the road nor the link is kept: a
// loaded waypoint is attached again.
class CWptRecord : public CTripRecord {
public:
    explicit CWptRecord(TWayPoint* waypoint = nullptr) : m_waypoint(waypoint) {}
    bool read(pz::Stream& s) override
    {
        if (!m_waypoint)
            return false;
        TWayPoint& w = *m_waypoint;
        int x = 0, y = 0, icon = 0;
        if (!s.Read(x) || !s.Read(y))
            return false;
        w.SetCoordinate(pz::Vec2<int>(x, y));
        if (!s.Read(icon))
            return false;
        w.SetIcon(static_cast<unsigned int>(icon));
        for (pz::StringW* text : Texts(w))
            if (!ReadTripText(s, *text, m_streamSize))
                return false;
        return true;
    }
    // Gathered in memory first and handed to the file in one write, not 25.
    bool write(pz::Stream& s) const override
    {
        if (!m_waypoint)
            return false;
        const TWayPoint& w = *m_waypoint;
        const pz::Vec2<int> at = w.GetCoordinate();
        pz::BinMem& b = m_scratch;
        if (!b.SetSize(0) || !b.SeekStart() || !b.Write(at.x) || !b.Write(at.y) || !b.Write(w.GetIcon()))
            return false;
        for (const pz::StringW* text : Texts(const_cast<TWayPoint&>(w)))
            if (!b.Write(*text))
                return false;
        const unsigned long size = static_cast<unsigned long>(b.GetSize());
        return s.Write(b.GetBuffer(), size) == size;
    }
    void SetWaypoint(TWayPoint* waypoint) { m_waypoint = waypoint; }

private:
    static std::array<pz::StringW*, 11> Texts(TWayPoint& w)
    {
        return {&w.m_name,     &w.m_street,     &w.m_city,  &w.m_postalCode,   &w.m_description, &w.m_district,
                &w.m_settlement, &w.m_county, &w.m_state, &w.m_streetNumber, &w.m_country};
    }

    TWayPoint* m_waypoint;
    mutable pz::BinMem m_scratch;
};

class CTripTable : public pz::dbtable<pz::dbkey<int, int>, 15> {
public:
    ~CTripTable() override { close(); }
    pz::dbrecord* get_record() override { return &m_record; }

private:
    CWptRecord m_record;
};

} // namespace

CWaypointsList::TSaveResult CWaypointsList::Save(const pz::StringW& fileName, bool overwrite,
                                                 qor::IRoutePreferences* preferences)
{
    if (!preferences)
        return eSaveFailed;
    if (!overwrite && pz::Files::GetFileLength(fileName.GetString()) != -1)
        return eFileExists;
    pz::StringW working(fileName);
    if (!working.Append(u".tmp"))
        return eSaveFailed;
    pz::BinFile* file = new pz::BinFile();
    if (!file->Open(working.GetString(), pz::BinFile::eReadWriteNew, 0, pz::BinFile::POffsetType(1))) {
        delete file;
        return eSaveFailed;
    }
    pz::dbdatabase<int> db;
    if (!db.attach(file, pz::dbdatabase<int>::eFile, false, fileName.GetString(), 0)) {
        file->Close();
        delete file;
        pz::Files::DeleteFile(working.GetString());
        return eSaveFailed;
    }
    CTripTable table;
    // From here on a failure closes without commit: the working file goes, fileName stays.
    auto fail = [&]() {
        table.close();
        db.close(false);
        return eSaveFailed;
    };
    if (!db._flush_header(*file, 0) || !table.create(db, kTripTableName, 0, true, false, 0, 0, false))
        return fail();
    pz::StringW version(kTripVersion);
    const CVersionRecord versionRecord(&version);
    const CNameRecord nameRecord(&m_tripName);
    const CPreferencesRecord preferencesRecord(preferences);
    if (!table.insert(0, versionRecord, kTripMinFreeSpace, nullptr) ||
        !table.insert(1, nameRecord, kTripMinFreeSpace, nullptr) ||
        !table.insert(2, preferencesRecord, kTripMinFreeSpace, nullptr))
        return fail();
    // A lone waypoint of a reroute from the current position gets that position as its departure.
    const TWayPoint* departure =
        GetCount() == 1 && m_engine && m_engine->m_routingInfo.m_updateMode != 0 ? &m_engine->m_gpsWaypoint : nullptr;
    const int count = GetCount() + (departure ? 1 : 0);
    CWptRecord record;
    for (int i = 0; i < count; ++i) {
        const TWayPoint* waypoint = departure ? (i == 0 ? departure : GetWaypoint(i - 1)) : GetWaypoint(i);
        record.SetWaypoint(const_cast<TWayPoint*>(waypoint));
        if (!table.insert(3 + i, record, kTripMinFreeSpace, nullptr)) {
            pz::LogHelper(pz::Log::eError, kTripLogFile, kTripInsertLogLine, "Routing")
                .LogA_("<%s><%s> mainTable.insert waypoint failed", "Routing", PZ_FUNC_NAME);
            return fail();
        }
    }
    if (!table.flush())
        return fail();
    table.close();
    // The commit writes the pages and copies the working file over fileName; a refused copy is a
    // failed save.
    const bool committed = db._flush(true, true);
    db.close(false);
    return committed ? eSaved : eSaveFailed;
}

bool CWaypointsList::Load(const pz::StringW& fileName, qor::IRoutePreferences* preferences)
{
    DeleteAllWaypoints();
    if (!preferences || pz::Files::GetFileLength(fileName.GetString()) == -1)
        return false;
    pz::BinFile* file = new pz::BinFile();
    if (!file->Open(fileName.GetString(), pz::BinFile::eRead, 0, pz::BinFile::POffsetType(1))) {
        delete file;
        return false;
    }
    pz::dbdatabase<int> db;
    if (!db.attach(file, pz::dbdatabase<int>::eFile, true, fileName.GetString(), 0)) {
        delete file;
        return false;
    }
    // Read-only: its size holds for the whole load.
    const long fileSize = file->GetSize();
    CTripTable table;
    if (!db._open(true, 0) || (!table.open(db, kTripTableName, 0, false, false) &&
                               !table.open(db, kTripTableName, 0, true, false)))
        return false;
    // The header's records sit at keys 0 to 2: a file without one of them is no trip file,
    // rather than one whose next record is read in its place.
    CTripTable::iterator it = table.begin();
    const auto at = [&it](int key) { return it.table && !it.ended() && it.key() == key; };
    pz::StringW text;
    CVersionRecord versionRecord(&text);
    versionRecord.m_streamSize = fileSize;
    if (!at(0) || !it(versionRecord, nullptr) || versionRecord.m_units != pz::wcslen(kTripVersion) ||
        pz::wcscmp(text.GetString(), kTripVersion) != 0)
        return false;
    ++it;
    CNameRecord nameRecord(&text);
    nameRecord.m_streamSize = fileSize;
    if (!at(1) || !it(nameRecord, nullptr))
        return false;
    ++it;
    CPreferencesRecord preferencesRecord(preferences);
    if (!at(2) || !it(preferencesRecord, nullptr))
        return false;
    m_tripName = text;
    TWayPoint working;
    CWptRecord record(&working);
    record.m_streamSize = fileSize;
    int inserted = 0;
    for (++it; it.table && !it.ended(); ++it) {
        if (!it(record, nullptr))
            continue;
        if (!InsertWaypoint(working, inserted, true))
            return false;
        ++inserted;
    }
    return true;
}
