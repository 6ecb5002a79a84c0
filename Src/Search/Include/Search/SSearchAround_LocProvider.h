#pragma once
// The location providers of the search around: the points of interest and address points of the
// map's nodes, the streets of its links and the items of an external source. The driver's
// wrappers build one on their stack for one run; per-tile storage comes from the calling thread's
// block allocator (the search's arena) and slots are reused from tile to tile.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/NodesProvider.h>
#include <Engine/Searching/ExternalLocation.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Search/SSearchAround.h>

#include <cstddef>

class CDBTools;
namespace DBReader {
class CDBReader;
}

// The name of the last administrative area read: neighbouring candidates mostly share their area,
// whose record, names and country would otherwise be read again for each.
class CSearchAreaNameCache {
public:
    // The area's name into text, as the reader's LoadAdminArea gives it; false when it cannot be read.
    bool Load(DBReader::CDBReader& reader, uint32 tile, uint32 offset, pz::StringW& text,
              const DBReader::TReaderCustomization& customization);
    // Whether the text of the last successful Load holds right-to-left script.
    bool IsR2L() const { return m_r2l; }

private:
    pz::StringW m_text;
    uint32 m_tile = 0;
    uint32 m_offset = 0;
    bool m_valid = false;
    bool m_r2l = false;
};

// Points of interest (node kinds 11 and 12) by the request's categories and, with street search,
// address points (kind 14) of each tile's nodes.
class CPOIProvider : public DBReader::INodesProvider, public ILocationProvider {
public:
    // customization: the decoding options, with the block memory allocator; not owned.
    CPOIProvider(TLocationSearchInfo* request, CDBTools* tools, const DBReader::TReaderCustomization* customization);

    // The decoder's side: slots only grow; the end of a tile is the slot after the last one handed out.
    bool Resize(uint32 count) override;
    DBReader::TDrawNode* GetNode(uint32) override { return nullptr; }
    DBReader::TDrawNode* GetStartNode() override;
    DBReader::TDrawNode* GetNextNode() override;

    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return false; }

    // Whether category c is in the request's filter; a word outside its stored range is empty.
    static bool InCategoryFilter(const TSearchInput& input, uint32 category);

    using TNodes = pz::deque<DBReader::TDrawNode, pz::allocator<pz::_ptr_provider_curr_block>>;
    TNodes m_nodes;
    std::size_t m_cursor = 0;
    std::size_t m_end = 0;
    TLocationSearchInfo* m_pRequest;
    uint32 m_nodeCount = 0;
    CDBTools* m_pTools;
    DBReader::TDrawNode* m_pCurrent = nullptr;
    const DBReader::TReaderCustomization* m_pCustomization;
    CSearchAreaNameCache m_adminCache;
    pz::StringW m_forms[4];

private:
    struct TForms {
        pz::StringW m_text[4];
    };
    // The node's string at offset in language; null or empty when the reader gives no text.
    const char16_t* Read(uint32 offset, uint32 language) const;
    // The string at offset in the map language and the map's first three languages (in m_forms,
    // or in the slot that keeps them).
    const pz::StringW* ReadForms(uint32 offset);
    bool ComposeNames(const DBReader::TDrawNode& node, TLocationData& record);
    bool ReadNodeData(const DBReader::TDrawNode& node, TLocationData& record);

    CSearchTextSlots<TForms> m_formSlots; // by string tile, offset
};

// Streets from each tile's links: per link its point nearest to the reference, its envelope and
// its references; names and areas are read only for the candidates the controller accepts.
class CStreetsProvider : public ILocationProvider {
public:
    struct TStreetRec {
        pz::Vec2<int> m_nearest;
        pz::Envelope<int> m_box;
        uint32 m_tile;
        uint32 m_linkOffset;
        uint32 m_adminOffset;
        uint32 m_nameOffset; // 0xFFFFFFFF no name
        uint32 m_distance;   // map units, kept for inspection
    };

    CStreetsProvider(TLocationSearchInfo* request, CDBTools* tools);

    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return false; }

    // Drops the road codes that lead a link's names text: a segment that starts with a digit 1-9
    // up to its comma, and the digit 0 written before a main name that begins with a digit.
    static void CutRoadCodes(pz::StringW& text);

    using TStreets = pz::deque<TStreetRec, pz::allocator<pz::_ptr_provider_curr_block>>;
    TStreets m_streets;
    std::size_t m_cursor = 0;
    std::size_t m_end = 0;
    std::size_t m_current = 0;
    TLocationSearchInfo* m_pRequest;
    uint32 m_recordCount = 0;
    CDBTools* m_pTools;
    CSearchAreaNameCache m_adminCache;

private:
    // A street's composed name and its area's name, as the working text is left.
    struct TComposed {
        pz::StringW m_name;
        pz::StringW m_admin;
    };
    CSearchTextSlots<TComposed> m_composed; // by tile, name offset, area offset
};

// The items of the request's external source, read once per storage tile of the source's level.
class CExtProvider : public ILocationProvider {
public:
    explicit CExtProvider(TLocationSearchInfo* request);

    bool ReadLocations(unsigned int tile) override;
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override;
    bool GetLocation(TLocationData& record) override;
    bool AllowUnnamedResults() const override { return true; }

    // The source's callback: reuses the slots of earlier tiles, appends beyond them; false when
    // the list cannot grow.
    bool CollectLocation(const IExternalLocation::TLocation& item);

    // The level of a tile grid id (0 to 12) and the id of its ancestor at level (not deeper).
    static uint32 TileLevel(uint32 tile);
    static uint32 AncestorTile(uint32 tile, uint32 level);

    using TItems = pz::deque<IExternalLocation::TLocation, pz::allocator<pz::_ptr_provider_curr_block>>;
    TItems m_items;
    std::size_t m_cursor = 0;
    std::size_t m_end = 0;
    TLocationSearchInfo* m_pRequest;
    uint32 m_itemCount = 0;
    const IExternalLocation::TLocation* m_pCurrent = nullptr;
    pz::set<unsigned int> m_readTiles;
};
