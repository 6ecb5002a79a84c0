// Route link attributes: the class tables both ways and the speed limit with its conditional
// table (entry 0 the fallback, then the map's conditions in map order, the first match wins).
#include <Routing/Description/RDRouteLinkAttributes.h>

#include <Platform/Utils/System.h>

// Keeps a link's attributes with one of two forms of speed limit, and translates the map's draw
// types to classes and back. m_bConditional says which form is in force: 0 means the plain
// m_dSpeedLimitMS, 1 a heap table behind m_pConditional that this object owns. SetSpeedLimitMS
// builds or refills the table, GetSpeedLimitMS searches it for a given moment, and FreeConditional
// leads back to the plain form, which is why the destructor, Reset and assignment go through it.
// Window times are minutes of the day, and table speeds are hundredths of a metre per second.
struct CRDRouteLinkAttributes::TConditionalTable : public pzAlloc {
    pz::vector<TConditionalSpeed> m_entries;
};

namespace {

// Class by draw type 0..27; 100 and 101 (raw track) come after.
const uint8 kClassOfDrawType[28] = {0,  2,  4,  6,  8,  13, 10, 15, 1,  3,  5,  7,  9,  11,
                                    12, 18, 25, 26, 14, 20, 19, 22, 21, 17, 16, 23, 24, 27};
// The exact inverse of kClassOfDrawType, so the two change together: draw type 5 gives class 13,
// and entry 13 here gives 5.
const uint8 kDrawTypeOfClass[30] = {0, 8,  1,  9,  2, 10, 3,  11, 4,  12, 6,  13, 14,  5,   18,
                                    7, 24, 23, 15, 20, 19, 22, 21, 25, 26, 16, 17, 27, 100, 101};

// Halves go away from zero because the cast to int32 truncates: 1388.89 becomes 1389.39, then
// 1389.
int16 Rounded(double v) { return int16(int32(v < 0 ? v - 0.5 : v + 0.5)); }

CRDRouteLinkAttributes::TConditionalSpeed Entry(uint32 dayMask, uint32 start, uint32 end, int16 speed)
{
    CRDRouteLinkAttributes::TConditionalSpeed e;
    e.m_nDayMask = dayMask & 0xFF;
    e.m_nStart = start & 0x7FF;
    e.m_nEnd = end & 0x7FF;
    e.m_nSpeed = speed;
    return e;
}

// The map numbers the mask's days Monday bit 0 to Sunday bit 6; the date-time counts from Sunday 0.
int DayBit(int16 weekday) { return weekday >= 0 && weekday <= 6 ? (weekday + 6) % 7 : -1; }

bool Holds(const CRDRouteLinkAttributes::TConditionalSpeed& e, int dayBit, uint32 minute)
{
    // A mask of 0 means no day limit. With a mask, an unknown day (-1) fails before the shift,
    // which is undefined for a negative count.
    if (e.m_nDayMask != 0 && (dayBit < 0 || !(e.m_nDayMask & (1u << dayBit))))
        return false;
    if (e.m_nStart < e.m_nEnd)
        return e.m_nStart <= minute && minute < e.m_nEnd;
    // The window runs past midnight: 1320 to 360 holds at 1380 and at 300, not at 720. Equal ends
    // hold all day.
    return minute >= e.m_nStart || minute < e.m_nEnd;
}

// Read as unsigned, the 16 bits reach 655.35 m/s; 1389 gives 13.89.
double MS(const CRDRouteLinkAttributes::TConditionalSpeed& e) { return uint16(e.m_nSpeed) / 100.0; }

} // namespace

CRDRouteLinkAttributes::CRDRouteLinkAttributes()
    : m_bMultiply(0), m_bMultiLane(0), m_bRamp(0), m_bTunnel(0), m_bBridge(0), m_bTollway(0), m_bOneWay(0),
      m_bCircular(0), m_bJoinedLink(0), m_bPartOfIntersection(0), m_bRestrictedAccess(0), m_bNoUturn(0),
      m_bConditional(0)
{
    m_dSpeedLimitMS = -1.0;
}

// Delegating first sets m_bConditional to 0, so that the assignment's FreeConditional finds no
// stray pointer to delete.
CRDRouteLinkAttributes::CRDRouteLinkAttributes(const CRDRouteLinkAttributes& other) : CRDRouteLinkAttributes()
{
    *this = other;
    m_nSurfaceType = other.m_nSurfaceType;
}

CRDRouteLinkAttributes::~CRDRouteLinkAttributes() { FreeConditional(); }

void CRDRouteLinkAttributes::FreeConditional()
{
    if (!m_bConditional)
        return;
    delete m_pConditional;
    m_bConditional = 0;
    m_dSpeedLimitMS = -1.0;
}

CRDRouteLinkAttributes& CRDRouteLinkAttributes::operator=(const CRDRouteLinkAttributes& other)
{
    // The cast picks the interface overload; without it this operator would call itself without
    // end.
    return *this = static_cast<const IRDRouteLinkAttributes&>(other);
}

CRDRouteLinkAttributes& CRDRouteLinkAttributes::operator=(const IRDRouteLinkAttributes& other)
{
    if (&other == this)
        return *this;
    const pz::vector<DBReader::TLinkName>& names = other.GetNames();
    m_names.clear();
    m_names.reserve(names.size());
    for (const DBReader::TLinkName& name : names)
        m_names.push_back(name);
    m_eClass = other.GetClass();
    m_region = other.GetRegion();
    m_eDriveSide = other.GetDriveSide();
    m_bMultiply = other.GetMultiply();
    m_bMultiLane = other.GetMultiLane();
    m_bRamp = other.GetRamp();
    m_bTunnel = other.GetTunnel();
    m_bBridge = other.GetBridge();
    m_bTollway = other.GetTollway();
    m_bOneWay = other.GetOneWay();
    m_bCircular = other.GetCircular();
    m_bJoinedLink = other.GetJoinedLink();
    m_bPartOfIntersection = other.GetPartOfIntersection();
    m_bRestrictedAccess = other.GetRestrictedAccess();
    m_bNoUturn = other.GetNoUturn();
    m_nRestrictedAccess = 0;
    for (ERAFlags f : {ERANoAccess, ERARestrictedMode, ERARestrictedFoot})
        if (other.IsRestrictedAccess(f))
            m_nRestrictedAccess |= f;
    m_dSpeedMS = other.GetSpeedMS();
    const double limit = other.GetSpeedLimitMS(pz::Time::PDateTime());
    // FreeConditional leaves -1.0 after freeing a table, so the limit is read before it and stored
    // after it. The other side's conditions are not taken over.
    FreeConditional();
    m_dSpeedLimitMS = limit;
    return *this;
}

const pz::vector<CRDRouteLinkAttributes::TConditionalSpeed>* CRDRouteLinkAttributes::GetConditionalSpeeds() const
{
    return m_bConditional ? &m_pConditional->m_entries : nullptr;
}

double CRDRouteLinkAttributes::GetSpeedLimitMS(const pz::Time::PDateTime& when) const
{
    if (!m_bConditional)
        return m_dSpeedLimitMS;
    const pz::vector<TConditionalSpeed>& table = m_pConditional->m_entries;
    if (table.empty())
        return -1.0;
    // A year of 0 counts as no moment given and gets the fallback.
    if (when.year == 0 || table.size() == 1)
        return MS(table[0]);
    const uint32 minute = uint32(when.hour) * 60 + uint32(when.minute);
    const int dayBit = DayBit(when.weekday);
    // Starts at 1 because entry 0, with no day mask and a window of 0 to 1440, would match at
    // every minute.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (Holds(table[i], dayBit, minute))
            return MS(table[i]);
    return MS(table[0]);
}

void CRDRouteLinkAttributes::SetSpeedLimitMS(double speedMS, const DBReader::TLinkConditionalSpeeds* conditions,
                                             uint32 count)
{
    if (!conditions || count == 0) {
        FreeConditional();
        m_dSpeedLimitMS = speedMS;
        return;
    }
    if (!m_bConditional) {
        TConditionalTable* table = new TConditionalTable;
        if (!table) {
            // Without room for a table the fallback is still the limit most of the time.
            m_dSpeedLimitMS = speedMS;
            return;
        }
        m_pConditional = table;
        m_bConditional = 1;
    }
    pz::vector<TConditionalSpeed>& entries = m_pConditional->m_entries;
    entries.clear();
    entries.reserve(count + 1);
    entries.push_back(Entry(0, 0, 1440, Rounded(speedMS * 100.0)));
    for (uint32 i = 0; i < count; ++i) {
        const DBReader::TLinkConditionalSpeeds& c = conditions[i];
        // The conditions come in km/h, unlike speedMS: 50 becomes 1389 hundredths of a metre per
        // second.
        entries.push_back(Entry(c.nbDayMask, c.unTimeStart, c.unTimeEnd, Rounded(c.nbSpeed * 100.0 / 3.6)));
    }
    if (entries.empty()) {
        // Not even the fallback fitted: keep the limit as a plain one rather than lose it.
        FreeConditional();
        m_dSpeedLimitMS = speedMS;
    }
}

void CRDRouteLinkAttributes::SetClassFromLegacy(uint8 drawType)
{
    // This stays when the draw type is unknown; 100 and 101 become classes 28 and 29.
    m_eClass = eClassNone;
    if (drawType < 28)
        m_eClass = EClass(kClassOfDrawType[drawType]);
    else if (drawType == 100 || drawType == 101)
        m_eClass = EClass(drawType - 72);
    else
        PZ_ASSERT(false);
}

uint8 CRDRouteLinkAttributes::GetMapDrawTypeFromClass() const
{
    const uint32 c = GetClass();
    if (c < 30)
        return kDrawTypeOfClass[c];
    PZ_ASSERT(false);
    // 5 is also the draw type of class 13, so a link without a class does not come back as
    // eClassNone through SetClassFromLegacy.
    return 5;
}

void CRDRouteLinkAttributes::Reset()
{
    m_eClass = eClassNone;
    // Each name's strings go; the capacity stays for the next fill.
    m_names.clear();
    m_region.Empty();
    m_eDriveSide = eDriveNotSet;
    m_bMultiply = m_bMultiLane = m_bRamp = m_bTunnel = m_bBridge = m_bTollway = m_bOneWay = 0;
    m_bCircular = m_bJoinedLink = m_bPartOfIntersection = m_bRestrictedAccess = 0;
    FreeConditional();
    m_bNoUturn = 0;
    m_dSpeedMS = 0.0;
    m_nRestrictedAccess = 0;
    // FreeConditional returns early when there is no table, so a plain limit has to be cleared
    // here.
    m_dSpeedLimitMS = -1.0;
    m_nSurfaceType = 255;
}
