#include <DataProvider/CountryDataProvider.h>

namespace dp {

bool CCountryDataProvider::IsTileCached(TTileId id, TTileId& best)
{
    best = id;
    return true;
}

void CCountryDataProvider::Process(TTilePtr, const pz::BinMem&) const {}

TTilePtr CCountryDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<ITile>(id)); }

} // namespace dp
