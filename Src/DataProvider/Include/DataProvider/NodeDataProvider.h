#pragma once
// The data provider of the map's nodes (places and points of interest): its tiles hold the
// decoded nodes of one map tile. Until the provider lands here only its tile kind is declared;
// its owner completes this file.
#include <DBReader/DrawNode.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/STL/stl_vector.h>

namespace dp {

class CNodeDataProvider : public CDataProvider {
public:
    using CDataProvider::CDataProvider;

    class CNodeTile : public ITile {
    public:
        using ITile::ITile;
        // Empty when the tile's data is not available.
        const pz::vector<DBReader::TDrawNode>& GetNodes() const { return m_Nodes; }

    protected:
        pz::vector<DBReader::TDrawNode> m_Nodes;
    };
};

} // namespace dp
