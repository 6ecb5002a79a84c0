#pragma once
// The decoded routing record of one link: the links it connects to at either end, length,
// speeds, turn costs, attribute flags, conditional manoeuvres and conditional speeds. Fixed size,
// so that a route search reuses one structure for every link it settles; only the elevation
// samples live outside, in a buffer that TLinkRoutingDataEx takes from its reader's pool.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace DBReader {

class CDBReader;

// Hard limits of the record format.
constexpr uint32 kLinkMaxConnections = 60;
constexpr uint32 kLinkMaxCdm = 30;
constexpr uint32 kLinkMaxCdmDateTimes = 30;
constexpr uint32 kLinkMaxCondSpeeds = 30;
constexpr uint32 kLinkMaxElvSamples = 1000;
// An elevation that is not known.
constexpr float kLinkNoElevation = -32640.0f;

struct TLinkConnectedLinks {
    uint32 unOffset;
    uint32 unTileId;
    uint8 nbRoadClass;
    // Twice the stored 4-bit cost; 0 when the record stores none.
    uint8 nbTurnCost;
};

// One period of a conditional manoeuvre; an absent 16-bit field is 0xFFFF, an 8-bit one 0xFF.
struct TLinkCdmDateTime {
    uint16 unTimeEnd;
    uint16 unTimeStart;
    uint16 unRangeStart;
    uint16 unRangeEnd;
    uint16 unRange2Start;
    uint16 unRange2End;
    uint8 nbDayMask;
    uint8 nbKind;
};

// A conditional manoeuvre. With none of the flags 0x001, 0x200, 0x400, 0x800 unRef1 is a link
// reference (record offset in unRef1Tile, 0xFFFFFFFF none), else a plain value; unRef2 is a
// link reference with 0x040, a plain value with 0x200, else 0xFFFFFFFF.
struct TLinkCdmRecord {
    uint32 unRef1;
    uint32 unRef1Tile;
    uint32 unRef2;
    uint32 unRef2Tile;
    uint16 unFlags;
    uint8 nbDateTimeCount;
    TLinkCdmDateTime arrDateTime[kLinkMaxCdmDateTimes];
};

// A speed that holds on the days of nbDayMask (0: every day) between two times of day, in
// minutes after midnight; an end before the start spans midnight.
struct TLinkConditionalSpeeds {
    uint8 nbSpeed;
    uint8 nbQualifier;
    uint8 nbDayMask;
    uint16 unTimeStart;
    uint16 unTimeEnd;
};

// The speed in km/h assumed on a link of each draw type 0..27 when nothing better is known.
inline constexpr uint8 kSpeedLimitForDrawType[28] = {110, 80, 60, 40, 30, 20, 20, 20, 110, 80, 60, 40, 30, 5,
                                                     5,   5,  40, 200, 20, 5, 29, 10, 5, 5, 5, 30, 80, 1};

struct TLinkRoutingData {
    // Set by callers; 0xFFFFFFFF7FFFFFFF when the link's tile was not available.
    uint64 ullLinkId;
    // Computed only when the read mask has 0x100.
    pz::Vec2<int> ptStart;
    pz::Vec2<int> ptEnd;
    // (unified record offset << 2) | selector; 0xFFFFFFFF when none.
    uint32 unUFLinkRef;
    uint32 unRecordOffset;
    uint32 unLength;
    // Group A (the start node) first, then group B.
    TLinkConnectedLinks arrConnections[kLinkMaxConnections];
    TLinkCdmRecord arrCdm[kLinkMaxCdm];
    TLinkConditionalSpeeds arrCondSpeeds[kLinkMaxCondSpeeds];
    uint8 nbCondSpeedCount;
    uint32 unAttributes;
    int16 nCdmCount;
    uint8 nbConnStartCount;
    uint8 nbConnEndCount;
    uint8 nbRoadClass;
    // km/h; 255 = none.
    uint8 nbSpeed;
    uint8 nbSpeedReverse;
    uint8 nbLinkDrawType;
    // Travel direction: 1 and 2 one-way, other values both ways.
    uint8 nbDirection;
    uint8 nbUFHeaderBit1, nbUFHeaderBit0, nbUFRefLow;
    // 255 = none.
    uint32 unTerrainValue1;
    uint32 unSurfaceType;
    uint32 unTerrainValue4;
    float* pElvSamples;
    uint16 unElvSampleCount;
};

// A routing record with its elevation sample buffer (4 bytes x the map's shape point limit),
// taken from the bound reader's buffer pool and given back to that same pool.
// False for a record that holds no routing data: its link word is 0x7FFFFFFF (a tile that was not
// available, or a unified tile without its header).
inline bool HasRoutingData(const TLinkRoutingData& record) { return uint32(record.ullLinkId) != 0x7FFFFFFFu; }

struct TLinkRoutingDataEx : TLinkRoutingData {
    // Unbound for a null reader, or one that no shared pointer owns any more.
    explicit TLinkRoutingDataEx(CDBReader* reader);
    explicit TLinkRoutingDataEx(pz::shared_ptr<CDBReader> reader);
    ~TLinkRoutingDataEx();
    TLinkRoutingDataEx(const TLinkRoutingDataEx&) = delete;
    TLinkRoutingDataEx& operator=(const TLinkRoutingDataEx&) = delete;

    // Binds to the reader; a buffer of another reader goes back to its own pool first. False
    // when bound and no sample buffer could be had.
    bool Set(CDBReader* reader);
    bool Set(pz::shared_ptr<CDBReader> reader);
    // Gives the sample buffer back and releases the reader; an unbound holder stays as it is.
    void Reset();
    const pz::shared_ptr<CDBReader>& Reader() const { return m_pReader; }

private:
    void Clear();
    pz::shared_ptr<CDBReader> m_pReader;
};

} // namespace DBReader
