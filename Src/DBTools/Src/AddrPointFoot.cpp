// The foot point of an address point: beside a road that carries no addresses (a motorway, a
// ramp, a link flagged so) the address belongs to the street links its search found.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>

#include <climits>

namespace {

// The nearest car link, decoded with its attributes.
constexpr unsigned short kFootDecodeMask = 0x402;
constexpr unsigned int kCarAccess = 0x200;
// Motorway and ramp draw types.
constexpr unsigned char kMotorway = 0;
constexpr unsigned char kRamp = 8;
// Attribute bits of links beside which addresses do not lie.
constexpr unsigned int kNoAddressAttributes = 0x2 | 0x4000;
constexpr unsigned short kPointsMask = 2;

} // namespace

bool CDBTools::AddrPointNeedsCandidates(const pz::vec2i& position)
{
    if (!m_pReader)
        return true;
    DBReader::TLinkAllDataEx link(m_pReader);
    int distance = INT_MAX, segment = INT_MAX;
    const bool found = FindNearestMapObjects(position, &link, distance, segment, kFootDecodeMask, kCarAccess, 0,
                                             TExternalFilter()) &&
                       distance != INT_MAX;
    return !found || link.m_ucDrawType == kMotorway || link.m_ucDrawType == kRamp ||
           (link.m_uiComposedAttr & kNoAddressAttributes) != 0;
}

bool CDBTools::NearestPointOfLink(const pz::vec2i& position, unsigned long linkId, pz::vec2i& point,
                                  unsigned int& distance)
{
    if (!m_pReader)
        return false;
    DBReader::TLinkAllDataEx link(m_pReader);
    if (m_pReader->ReadLinkDraw(uint32(linkId >> 32), uint32(linkId), nullptr, &link, kPointsMask, nullptr,
                                m_Customization, uint8(m_TransportType)) <= 0 ||
        link.m_nNumPoints < 1 || !link.m_pPoints)
        return false;
    point = pz::Geometry2D<int>::PolylinePoint(link.m_pPoints, uint32(link.m_nNumPoints), position, nullptr);
    distance = CWGS84Utils::GetDistMFromWGS84(position, point);
    return true;
}
