#pragma once
// The attributes by which a style filter selects road links ("Class", "Lanes count", "Country ISO
// Code", "Name"), shared by the road layer and the one-way arrows layer.
#include <DataProvider/LinkDataProvider.h>
#include <Platform/Strings/DString.h>

#include <Sphere/Labels/LabelRecords.h>

class FilterConditionCheck;
class IRenderLayer;
class IStyleContainer;

class CRoadFilterKeys {
public:
    // Sets the link's attributes in attrs; the name only when the style's filter asks for it.
    void Fill(const dp::CLinkDataProvider::CLinkTile::CLinkData& link, IRenderLayer* layer, IStyleContainer* style,
              TFilterAttributes& attrs);

private:
    // The keys of the checker they came from, fetched once: each fetch takes its lock.
    static constexpr int kFilterKeys = 10;
    FilterConditionCheck* m_pChecker = nullptr;
    pz::StringW* m_keys[kFilterKeys] = {};
};
