#pragma once
// The house-number data of a link: single address points (a number at a position beside the
// link) and address ranges (a stretch of the link with the first and last numbers on each side),
// as CDBReader::ReadLinkAddressPoints hands them out; a range places a number along its stretch.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {

// The side of the street a number was placed on: the side-0 range (or none), side 1, side 2.
enum ePRLocStreetSide : uint32 {
    ePRLocStreetSide0 = 0,
    ePRLocStreetSide1 = 1,
    ePRLocStreetSide2 = 2,
};

struct TLinkAddressPoints {
    struct TPoint {
        uint32 m_uiReserved = 0; // not written by the reader
        pz::Vec2<int> m_pt;
        // The house number as text. Read into a caller's array, the text's terminator is followed
        // by a marker: '#' and the number as two UTF-16 units (low first) for a numeric house
        // number, '$' for one given as text. Reader-allocated points borrow the text from the
        // allocator's memory (see pz::StringW::Borrow).
        pz::StringW m_strNumber;
        pz::StringW m_strReserved; // left empty by the reader
        uint32 m_uiNumber = 0;     // the numeric house number; 0 for one given as text
        // The link the point belongs to, set by whoever gathers a street's data; the reader
        // leaves both alone.
        uint32 m_uiLinkOffset = 0;
        uint32 m_uiLinkTile = 0;

        // The number behind the marker when there is one, else the text read as a decimal.
        unsigned int GetNumber() const;
    };

    struct TRange {
        struct TNumbers {
            uint32 m_uiFirst = 0;
            uint32 m_uiLast = 0;
        };
        pz::vector<pz::Vec2<int>> m_vecPoints; // start and end of the stretch
        uint32 m_uiNumPoints = 0;              // 2
        // By side: 0 (not written by the reader), 1, 2.
        TNumbers m_Numbers[3];
        // The range's administrative area as a street record states it (0 none); the link
        // reader leaves both alone.
        uint32 m_uiAreaRef = 0;
        uint32 m_uiAreaTile = 0;
        // The range's link, as for a point.
        uint32 m_uiLinkOffset = 0;
        uint32 m_uiLinkTile = 0;

        // The side whose range holds number and the position there, 0 at its first number and 1
        // at its last. Only ranges whose first number has the number's parity are tried, unless
        // all three start with the same parity (parityMismatch then tells whether the number's
        // differs). False, side 0 and position 0 when no range holds it.
        bool GetPtFromNumber(unsigned int number, ePRLocStreetSide& side, bool& parityMismatch, double& position) const;
    };

    TPoint* m_pPoints = nullptr; // the caller's array, or null to have the reader allocate one
    uint32 m_uiPointsCount = 0;
    TRange* m_pRanges = nullptr; // the caller's array; null: no ranges
    uint32 m_uiRangesCount = 0;
    // Room of the caller's arrays, in entries: a block with more points or ranges than they hold
    // fails the read rather than be written past them. Points the reader allocates need none.
    uint32 m_uiPointsCapacity = 0;
    uint32 m_uiRangesCapacity = 0;
};

} // namespace DBReader
