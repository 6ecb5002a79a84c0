#pragma once
// Tile-by-tile read access to an overlay's items for engine code outside the search (the route's
// charging-station search): download the tiles, then read each one as external locations.
#include <Engine/Searching/ExternalLocation.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

class IOverlayDataAccessor : public IExternalLocation {
public:
    ~IOverlayDataAccessor() override = default;
    // Downloads the tiles and waits until they are in or cancel answers true: 0, the download's
    // code, or -24 offline. keys, when not null, is a comma-separated list of the keys whose pairs
    // ReadLocations puts into the details; null puts every pair.
    virtual int PrepareDataAccess(const pz::vector<unsigned>& tileIds, pz::function<bool> cancel, const char* keys) = 0;
};
