// Signpost and public-transport records: their resets, and the sign's ownership of its items.
#include <Routing/Description/RDPTInformation.h>
#include <Routing/Description/RDSigns.h>

// Frees the sign items through DeleteSigns, the one path that Reset also uses, while the
// public-transport records below only put their fields back to starting values.
CRDSigns::~CRDSigns() { DeleteSigns(); }

void CRDSigns::DeleteSigns()
{
    for (IRDSign* sign : m_signs)
        delete sign;
    // The pointers just deleted must leave the list: Reset followed by the destructor runs
    // DeleteSigns twice, and the second run has to find it empty.
    m_signs.clear();
}

void CRDSigns::Reset()
{
    m_nIcon = -1;
    m_strDescription1.Empty();
    m_strDescription2.Empty();
    m_nBackgroundColor = 0xFFFFFFFFu;
    m_nBorderColor = 0xFF000000u;
    m_nTextColor = 0xFF000000u;
    DeleteSigns();
}

void CRDPTInformationBase::Reset()
{
    m_strName.Empty();
    m_strPlatformCode.Empty();
    m_arrivalTime = pz::Time(int64(0));
    m_departureTime = pz::Time(int64(0));
    m_bHasWheelchairSupport = false;
}

void CRDPTInformation::Reset()
{
    // The list holds the addresses of the members, so Empty works on the strings themselves and
    // not on copies.
    for (pz::StringA* text : {&m_strName, &m_strShortName, &m_strPlatformCode, &m_strAgencyName, &m_strAgencyPhone,
                              &m_strAgencyUrl, &m_strAgencyFareUrl, &m_strRouteUrl, &m_strLineFrom, &m_strLineTowards})
        text->Empty();
    m_arrivalTime = m_departureTime = pz::Time(int64(0));
    m_nArrivalDelayS = m_nDepartureDelayS = 0;
    m_bHasWheelchairSupport = m_bHasBicycleSupport = m_bStayOnSameTransit = false;
    m_nTransitType = eTransitUnknown;
    m_nRealtimeStatus = eRealtimeNotAvailable;
    m_nLineBlockID = 0;
    m_nLineColor = 0xFFFFFFFFu;
    m_nLineTextColor = 0xFF000000u;
    m_alerts.clear();
}
