#pragma once
// Stand-in for the layer stash of the layer framework until it lands here: the renderer's keeper
// of the drawn components of provider tiles, and the one listener of the data providers. A
// changed tile releases its components (dropped when discarded) and, unless the refresh's flag
// is set and nothing was held for the tile, asks for a scene update. Its owner completes this file.
#include <DataProvider/DataProvider.h>

class IGraphicStash : public dp::CDataProvider::IListener {
public:
    ~IGraphicStash() override = default;
};
