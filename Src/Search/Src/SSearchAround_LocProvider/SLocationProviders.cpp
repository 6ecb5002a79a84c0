#include <Search/SSearchAround_LocProvider.h>

CPOIProvider::CPOIProvider(TLocationSearchInfo* request, CDBTools* tools,
                           const DBReader::TReaderCustomization* customization)
    : m_pRequest(request), m_pTools(tools), m_pCustomization(customization)
{
}
bool CPOIProvider::ReadLocations(unsigned int) { return true; }
bool CPOIProvider::GetNextLocationPos(pz::Vec2<int>&, unsigned short*, unsigned int&) { return false; }
bool CPOIProvider::GetLocation(TLocationData&) { return false; }

CStreetsProvider::CStreetsProvider(TLocationSearchInfo* request, CDBTools* tools) : m_pRequest(request), m_pTools(tools)
{
}
bool CStreetsProvider::ReadLocations(unsigned int) { return true; }
bool CStreetsProvider::GetNextLocationPos(pz::Vec2<int>&, unsigned short*, unsigned int&) { return false; }
bool CStreetsProvider::GetLocation(TLocationData&) { return false; }

CExtProvider::CExtProvider(TLocationSearchInfo* request) : m_pRequest(request) {}
bool CExtProvider::ReadLocations(unsigned int) { return true; }
bool CExtProvider::GetNextLocationPos(pz::Vec2<int>&, unsigned short*, unsigned int&) { return false; }
bool CExtProvider::GetLocation(TLocationData&) { return false; }
