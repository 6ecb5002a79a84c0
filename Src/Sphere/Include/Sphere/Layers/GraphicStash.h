#pragma once
// Stand-in for the layer stash of the layer framework until it lands here: the renderer's keeper
// of the drawn components of provider tiles, and the one listener of the data providers. A
// changed tile releases its components (dropped when discarded) and, unless the refresh's flag
// is set and nothing was held for the tile, asks for a scene update. Its owner completes this file.
#include <DataProvider/DataProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class IGraphicStash : public dp::CDataProvider::IListener {
public:
    ~IGraphicStash() override = default;
    // Gives back the component held for the tile.
    virtual void ReleaseComponent(uint64 tileId) { (void)tileId; }
    virtual void ReleaseAllComponents() {}
    // The provider whose tiles the stash keeps; empty when none.
    virtual pz::shared_ptr<dp::CDataProvider> GetDataProvider() const { return pz::shared_ptr<dp::CDataProvider>(); }
};
