#pragma once
// The provider of source 1, parameter 8: no data and no cache of its own. It gives the country
// label collector a tile grid to walk, every tile of which is at once available and empty; the
// collector attaches CCountryData items to the labels it makes.
#include <DataProvider/DataProvider.h>
#include <Platform/Strings/DString.h>

namespace dp {

class CCountryDataProvider : public CDataProvider {
public:
    // One country label's item: its text, set by the collector.
    class CCountryData : public ITileObject {
    public:
        CCountryData() = default;
        explicit CCountryData(const pz::StringW& text) : m_text(text) {}
        pz::StringW m_text;
    };

    CCountryDataProvider() = default;

    // Every tile, of any level, is itself the best: true with best = id.
    bool IsTileCached(TTileId id, TTileId& best) override;
    void Process(TTilePtr tile, const pz::BinMem& data) const override;
    TTilePtr CreateTile(TTileId id) override;
};

} // namespace dp
