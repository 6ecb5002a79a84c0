#pragma once
// The generic symbol tile and its items, the base of every tile whose items a layer draws as
// point symbols with labels (overlay points, markers, landmarks). Read in the order of the
// polyline tile: PrepareItemsAccess, GetItemsCount / GetItemAt, DoneItemsAccess.
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>

class CSphereDataCameraSpecific;
class ILayerCustomization;
class IRenderLayer;

namespace icon {
class CProtofileIcon;
}

namespace dp {

// The base of the providers whose tiles are symbol tiles; adds nothing to the base provider.
class CSymbolDataProvider : public CDataProvider {
public:
    class CSymbolTile : public ITile {
    public:
        // The flags are what the symbol layer and the label placement read; derived symbols
        // override them.
        class CSymbol : public ITileObject {
        public:
            ~CSymbol() override = default;
            virtual pz::Vec2<int> GetPos() const = 0;
            virtual const char16_t* GetText() const = 0;
            // Null when the symbol has none.
            virtual const icon::CProtofileIcon* GetIcon() const = 0;
            virtual bool IsSelectable() const { return false; }
            virtual bool AllowTSOLFilter() const { return true; }
            virtual int GetOverlapPolicy() const { return 0; }
            virtual bool IsFading() const { return true; }
            virtual int GetLabelPriority() const { return 0; }
            // How many objects the symbol stands for.
            virtual uint32 GetCount() const { return 0; }
        };

        using ITile::ITile;

        // The distance from the envelope's centre to the nearest symbol inside the envelope
        // (right and bottom edges outside); the largest finite double when none is. A symbol
        // tile never selects its layer (the tile's default).
        double GetDistanceToNearestObject(pz::Envelope<int> envelope) override;

        virtual uint32 PrepareItemsAccess(CSphereDataCameraSpecific* view, const ILayerCustomization* customization,
                                          IRenderLayer* layer);
        virtual uint32 GetItemsCount(uint32 access) const = 0;
        // A shared copy.
        virtual pz::shared_ptr<CSymbol> GetItemAt(uint32 index, uint32 access) = 0;
        virtual void DoneItemsAccess(uint32 access);
    };
};

} // namespace dp
