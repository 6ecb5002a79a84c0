#pragma once
// The provider of bubble symbols (map bubbles over points: route labels, highlighted items).
// Stands for the provider that the online services build; so far the bubble symbol the bubble
// labels read.
#include <DataProvider/SymbolDataProvider.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

namespace qor {
class IIcon;
}

namespace dp {

class CBubbleSymbolDataProvider : public CSymbolDataProvider {
public:
    class CBubbleSymbolTile : public CSymbolTile {
    public:
        // One bubble: its text's lines are separated by line feeds and refer to GetIcons by
        // index between two "%%" markers.
        class CBubbleSymbol : public CSymbol {
        public:
            ~CBubbleSymbol() override = default;
            // The icons the text refers to, in index order.
            virtual pz::vector<pz::shared_ptr<qor::IIcon>> GetIcons() const
            {
                return pz::vector<pz::shared_ptr<qor::IIcon>>();
            }
        };

        using CSymbolTile::CSymbolTile;
    };
};

} // namespace dp
