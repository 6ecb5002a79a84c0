#pragma once
// Where a house number the map does not store lies on its street: an exact complex number
// ("7a" for 7), else placed between the nearest known numbers of the street's address points
// and ranges and checked against the street, else the street's centre.
#include <DBReader/LinkAddressPoints.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

class CSSearchEngine;
struct TLocationData;

class CSAddressInterpolation {
public:
    // Which known numbers a neighbour search accepts.
    enum EParityType : uint32 {
        eSameParity = 0,
        eOtherParity = 1,
        eAnyParity = 2,
    };
    // How the result was had (m_level).
    static constexpr uint8 kLevelExact = 0;
    static constexpr uint8 kLevelCentre = 4;
    // No upper neighbour.
    static constexpr uint32 kNoUpper = 0xFFFFFFFF;
    // Furthest an estimate may stand from the street or a neighbour, metres.
    static constexpr uint32 kMaxOffStreet = 200;

    explicit CSAddressInterpolation(CSSearchEngine* controller);
    ~CSAddressInterpolation() {}
    void Reset();

    // The position of number on the street of location (its map object ids are the street's
    // links); exactOnly allows only a complex number. True when m_point, m_linkId and m_level
    // hold the result.
    bool InterpolateHouseNumber(const DBReader::TLinkAddressPoints* points, TLocationData& location,
                                const uint32& number, bool exactOnly);
    // Among the points carrying a text number, the one whose leading digits are number nearest
    // the centre of all such.
    bool FindFromComplexHouseNumbers(const DBReader::TLinkAddressPoints* points, const uint32& number);
    // The two nearest known numbers on each side of number, and m_point placed by them.
    bool FindNeighboringHouseNumbers(const DBReader::TLinkAddressPoints* points, const uint32& number,
                                     const EParityType& parity, const uint8& level);
    // Offers one known number; true when it became a neighbour.
    bool FillHouseNumberInterval(const uint32& number, const uint32& candidate, const pz::Vec2<int>& position,
                                 const EParityType& parity);
    // Snaps m_point onto the street when it stands within 200 m of it, else the test without it.
    bool ValidateInterpolationUsingGeometry(TLocationData& location);
    // Two neighbours known and one of them within 200 m of m_point.
    bool ValidateInterpolationWithNoGeometry();
    bool GenerateCenterInterpolation(TLocationData& location, const DBReader::TLinkAddressPoints* points);

    CSSearchEngine* m_pController;
    uint32 m_lowerNumber1 = 0;
    uint32 m_lowerNumber2 = 0;
    uint32 m_upperNumber1 = kNoUpper;
    uint32 m_upperNumber2 = kNoUpper;
    pz::Vec2<int> m_lowerPos1, m_lowerPos2, m_upperPos1, m_upperPos2;
    pz::Vec2<int> m_point;
    uint64 m_linkId = 0; // link record offset << 32 | tile
    uint8 m_level = 0;
};
