#pragma once
// The provider of the foreign-database sources, 12 (features) and 13 (clustered features): it
// decodes each tile's payload into data objects kept in the tile and binds the symbol, polyline
// and polygon layers to them through three customizations. Label texts are built on demand, when
// a symbol layer first asks for an item's properties.
//
// The provider takes no lock: Process is the only writer of a tile's data, and after it only the
// label texts of the data objects change.
#include <DataProvider/DataProvider.h>
#include <DataProvider/ForeignDatabaseData.h>
#include <DataProvider/PolygonDataProvider.h>
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerCustomization.h>

namespace dp {

class CForeignDatabaseProvider : public CDataProvider, public CFdwDataSource {
public:
    using CFdwData = CFdwDataSource::CFdwDataTile::CFdwData;
    using CSymbol = CSymbolDataProvider::CSymbolTile::CSymbol;
    using CPolyline = CPolylineDataProvider::CPolylineTile::CPolyline;
    using CPolygon = CPolygonDataProvider::CPolygonTile::CPolygon;

    class CFdwCustomization : public ILayerCustomization, public pzAlloc {
    public:
        explicit CFdwCustomization(CForeignDatabaseProvider* provider) : m_provider(provider) {}
        // Empty while the provider is being destroyed.
        pz::shared_ptr<CDataProvider> GetDataProvider() const override;

    protected:
        CForeignDatabaseProvider* m_provider;
    };
    class CFdwSymbolCustomization : public CFdwCustomization {
    public:
        using CFdwCustomization::CFdwCustomization;
        using ILayerCustomization::UpdateProperties;
        // Builds the item's label text from the symbol style (expression first, else the rules).
        void UpdateProperties(const ITileObject& item, unsigned level, TProperties& properties) const override;
        pz::StringA GetType() const override { return "fdw_symbol"; }
        int GetDataType() const override { return 4; }
    };
    class CFdwPolylineCustomization : public CFdwCustomization {
    public:
        using CFdwCustomization::CFdwCustomization;
        pz::StringA GetType() const override { return "fdw_polyline"; }
        int GetDataType() const override { return 2; }
    };
    class CFdwPolygonCustomization : public CFdwCustomization {
    public:
        using CFdwCustomization::CFdwCustomization;
        pz::StringA GetType() const override { return "fdw_polygon"; }
        int GetDataType() const override { return 3; }
    };

    CForeignDatabaseProvider();
    ~CForeignDatabaseProvider() override;

    // No built-in tiles.
    void GetDefaultData(pz::vector<TTileId>& ids) const override;
    void Init(TSourceId source, TParamId param) override;
    bool HasTileStamps() const override { return false; }
    bool ApplyDataProcessExceptions(const ITileObject& item, uint32 kind, void* out) override;
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
    bool DiscardDataOnTileUpdate() const override { return true; }
    TTilePtr CreateTile(TTileId id) override;

    // The layer items of one data object; they use nothing of the provider.
    pz::shared_ptr<CSymbol> CreateSymbol(pz::shared_ptr<CFdwData> data);
    pz::shared_ptr<CPolyline> CreatePolyline(pz::shared_ptr<CFdwData> data);
    pz::shared_ptr<CPolygon> CreatePolygon(pz::shared_ptr<CFdwData> data);
    // The symbol customization's label update for a symbol item; false for any other item.
    bool UpdateLabel(const ITileObject& item, TSymbolProperties& properties);

    // Query settings: the layer factory sets them from the layer style and the tile downloader
    // copies them into its requests; the provider never reads them.
    pz::StringA m_queryText1;
    pz::StringA m_queryText2;
    pz::StringA m_queryText3;
    pz::StringA m_queryText4;
    CFdwSymbolCustomization m_symbolCustomization;
    CFdwPolylineCustomization m_polylineCustomization;
    CFdwPolygonCustomization m_polygonCustomization;
};

} // namespace dp
