#pragma once
// Stand-in for the location providers of the search around until they land here: the points of
// interest and address points of the map's nodes, the streets of its links and the items of an
// external source. Until then each provider reads nothing: every tile is read without a
// candidate. Their owner replaces this file and its bodies.
#include <DBReader/DBReaderTypes.h>
#include <Search/SSearchAround.h>

class CDBTools;

class CPOIProvider : public ILocationProvider {
public:
    // customization: the reads' options, with the block memory allocator; not owned.
    CPOIProvider(TLocationSearchInfo* request, CDBTools* tools, const DBReader::TReaderCustomization* customization);
    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return false; }

    TLocationSearchInfo* m_pRequest;
    CDBTools* m_pTools;
    const DBReader::TReaderCustomization* m_pCustomization;
};

class CStreetsProvider : public ILocationProvider {
public:
    CStreetsProvider(TLocationSearchInfo* request, CDBTools* tools);
    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return false; }

    TLocationSearchInfo* m_pRequest;
    CDBTools* m_pTools;
};

class CExtProvider : public ILocationProvider {
public:
    explicit CExtProvider(TLocationSearchInfo* request);
    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return true; }

    TLocationSearchInfo* m_pRequest;
};
