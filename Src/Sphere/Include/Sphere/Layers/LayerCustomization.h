#pragma once
// How a custom layer describes itself to the layer factory: its data provider, its type text,
// the kind of items it draws and the per-item properties it adjusts. The layer framework
// completes this file; implementers only override.
#include <DataProvider/DataProvider.h>
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace renderer {
class IRenderer;
}

// The style properties of one layer kind; symbol layers pass a TSymbolProperties.
struct TProperties {
    virtual ~TProperties() = default;
};

// The layer factory keeps a customization registered for a custom layer by address, without
// owning it, and recreates the layer from it at each style change: whoever registered it must
// remove its layer (CLayerFactory::RemoveLayer) before the customization goes.
class ILayerCustomization {
public:
    virtual ~ILayerCustomization() = default;
    virtual void PrepareRendering(renderer::IRenderer* renderer) const { (void)renderer; }
    virtual pz::shared_ptr<dp::CDataProvider> GetDataProvider() const = 0;
    virtual void UpdateProperties(unsigned level, TProperties& properties) const
    {
        (void)level;
        (void)properties;
    }
    virtual void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const
    {
        (void)item;
        (void)level;
        (void)properties;
    }
    virtual pz::StringA GetType() const = 0;
    // The custom layer's class: 2 polylines, 3 polygons, 4 symbols, 5 turn arrows, 6 bubbles,
    // 7 tracking bubbles, 8 symbol groups; any other makes no layer.
    virtual int GetDataType() const = 0;
};
