#pragma once
// A map layer as the data providers see it: whether its style filters items, the attribute map
// its filter reads, and its styles. The layer framework completes this file.
#include <Platform/STL/stl_vector.h>

#include <Sphere/Labels/LabelRecords.h>

class IStyleContainer;

class IRenderLayer {
public:
    virtual ~IRenderLayer() = default;
    // Whether the layer's style has filters.
    virtual bool HasFilters() const = 0;
    // True when the style has no filter of the layer or its condition accepts the attributes.
    virtual bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) = 0;
    // The map CheckFilter is given by the layer's users, filled per item.
    virtual TFilterAttributes& GetFilterAttributes() = 0;
    // Null when the layer has no style list.
    virtual const pz::vector<IStyleContainer*>* GetStyles() const = 0;
};
