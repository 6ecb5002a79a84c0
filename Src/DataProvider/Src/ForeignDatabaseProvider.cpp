#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>

#include <Platform/IO/Log.h>

#include <memory>

namespace dp {

using CFdwData = CFdwDataSource::CFdwDataTile::CFdwData;

CForeignDatabaseProvider::CForeignDatabaseProvider()
    : m_symbolCustomization(this), m_polylineCustomization(this), m_polygonCustomization(this)
{
}

CForeignDatabaseProvider::~CForeignDatabaseProvider() = default;

void CForeignDatabaseProvider::GetDefaultData(pz::vector<TTileId>& ids) const { (void)ids; }

void CForeignDatabaseProvider::Init(TSourceId source, TParamId param) { CDataProvider::Init(source, param); }

bool CForeignDatabaseProvider::ApplyDataProcessExceptions(const ITileObject& item, uint32 kind, void* out)
{
    (void)item;
    (void)kind;
    (void)out;
    return false;
}

void CForeignDatabaseProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CForeignTile* foreign = dynamic_cast<CForeignTile*>(tile.get());
    if (!foreign || data.GetSize() == 0 || IsTileDataExpired(*tile))
        return;
    TFdwTileDecode decoded;
    {
        pz::BinMem payload(const_cast<unsigned char*>(data.GetBuffer()), static_cast<unsigned long>(data.GetSize()),
                           false);
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(decoded));
        if (!decoder || decoder->decode_all(payload) != pz::eDone)
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
                .LogA("<%s><%s> tile decode failed", "DataProvider", PZ_FUNC_NAME);
    }
    // What was decoded before a fault is kept: the pool if it came first, and the features, the
    // last one as far as it went.
    decoded.stringPool.SeekStart();
    foreign->ProcessTileInfo(decoded.stringPool);
    foreign->ProcessFeatures(tile->m_id, decoded.features);
}

TTilePtr CForeignDatabaseProvider::CreateTile(TTileId id) { return pz::make_shared<CForeignTile>(id, this); }

pz::shared_ptr<CForeignDatabaseProvider::CSymbol> CForeignDatabaseProvider::CreateSymbol(pz::shared_ptr<CFdwData> data)
{
    return pz::make_shared<CForeignTile::CFdwSymbolTile::CFdwSymbol>(data);
}

pz::shared_ptr<CForeignDatabaseProvider::CPolyline> CForeignDatabaseProvider::CreatePolyline(pz::shared_ptr<CFdwData> data)
{
    return pz::make_shared<CForeignTile::CFdwPolylineTile::CFdwPolyline>(data);
}

pz::shared_ptr<CForeignDatabaseProvider::CPolygon> CForeignDatabaseProvider::CreatePolygon(pz::shared_ptr<CFdwData> data)
{
    return pz::make_shared<CForeignTile::CFdwPolygonTile::CFdwPolygon>(data);
}

bool CForeignDatabaseProvider::UpdateLabel(const ITileObject& item, TSymbolProperties& properties)
{
    const auto* symbol = dynamic_cast<const CForeignTile::CFdwSymbolTile::CFdwSymbol*>(&item);
    if (!symbol || !symbol->GetData())
        return false;
    if (!properties.m_defaultText.IsEmpty())
        return symbol->GetData()->UpdateLabelText(pz::StringA(properties.m_defaultText));
    return symbol->GetData()->UpdateLabelText(properties.m_textParts);
}

pz::shared_ptr<CDataProvider> CForeignDatabaseProvider::CFdwCustomization::GetDataProvider() const
{
    return m_provider->weak_from_this().lock();
}

void CForeignDatabaseProvider::CFdwSymbolCustomization::UpdateProperties(const ITileObject& item, unsigned level,
                                                                          TProperties& properties) const
{
    (void)level;
    if (TSymbolProperties* symbol = dynamic_cast<TSymbolProperties*>(&properties))
        m_provider->UpdateLabel(item, *symbol);
}

} // namespace dp
