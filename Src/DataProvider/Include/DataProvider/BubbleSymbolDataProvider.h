#pragma once
// The provider of bubble symbols (map bubbles over points). Stands for the provider that the
// online services build; so far only the names the bubble layer's tracking record refers to.
namespace dp {

class CBubbleSymbolDataProvider {
public:
    class CBubbleSymbolTile {
    public:
        class CBubbleSymbol;
    };
};

} // namespace dp
