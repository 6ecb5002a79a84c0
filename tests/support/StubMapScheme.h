/*
 * Gives fixed answers for the map customization interfaces, so code that reads a scheme can run
 * without a real one. The scheme ignores the id it is asked about and returns references to
 * records it holds as members, which stay valid only as long as the scheme does. A category owns
 * its subcategories by value and hands out references into that list in the same way.
 */
#pragma once
// Hand-made map scheme records for the users' tests: label and chain infos with or without an
// icon, a scheme that answers every id with its defaults (override what a test asks about), and
// POI categories with names only.
#include <Sphere/MapScheme.h>

#include <utility>
#include <vector>

namespace qortest {

class StubLabelInfo : public mapcustomization::CLabelInfo {
public:
    // The flag changes HasIcon() alone: with true, GetIcon() still returns a default-made icon and
    // GetIconSize() still 0.
    explicit StubLabelInfo(bool hasIcon = false) : m_bHasIcon(hasIcon) {}
    uint32 GetId() const override { return 0; }
    pz::Icon GetIcon() const override { return pz::Icon(); }
    float GetIconSize() const override { return 0.0f; }
    bool HasIcon() const override { return m_bHasIcon; }
    uint32 GetTextColor() const override { return 0; }
    uint32 GetTextOuterColor() const override { return 0; }
    float GetTextSize() const override { return 0.0f; }
    bool m_bHasIcon;
};

class StubChainInfo : public mapcustomization::CChainInfo {
public:
    explicit StubChainInfo(bool hasIcon = false) : m_bHasIcon(hasIcon) {}
    uint32 GetId() const override { return 0; }
    pz::Icon GetIcon() const override { return pz::Icon(); }
    bool HasIcon() const override { return m_bHasIcon; }
    bool m_bHasIcon;
};

class StubLinkInfo : public mapcustomization::CLinkInfo {
public:
    float GetTunnelDarkenFactor(bool) const override { return 1.0f; }
    float GetBridgeDarkenFactor(bool) const override { return 1.0f; }
};

class StubScheme : public mapcustomization::CScheme {
public:
    const pz::StringA& GetId() const override { return m_Id; }
    const pz::StringW& GetName() const override { return m_Name; }
    const mapcustomization::CLabelInfo& GetPoiLabelInfo(unsigned) const override { return m_DefLabel; }
    const mapcustomization::CLabelInfo& GetCityLabelInfo(unsigned) const override { return m_DefLabel; }
    // Chains and symbols share one record, so a caller cannot tell them apart by address or
    // content.
    const mapcustomization::CChainInfo& GetChainInfo(unsigned) const override { return m_NoChain; }
    const mapcustomization::CChainInfo& GetSymbolInfo(unsigned) const override { return m_NoChain; }
    const mapcustomization::CLinkInfo& GetLinkInfo() const override { return m_Link; }
    const mapcustomization::CLabelInfo& GetDefPoiLabelInfo() const override { return m_DefLabel; }
    const mapcustomization::CLabelInfo& GetDefCityLabelInfo() const override { return m_DefLabel; }

private:
    pz::StringA m_Id;
    pz::StringW m_Name;
    // Made with hasIcon false, so each label lookup above reports no icon unless a subclass
    // overrides it.
    StubLabelInfo m_DefLabel;
    StubChainInfo m_NoChain;
    StubLinkInfo m_Link;
};

// The base is virtual so that a class reaching CPoiSubcategory virtually through another base as
// well has one such subobject, answered by these overrides.
class StubPoiSubcategory : public virtual mapcustomization::CPoiSubcategory {
public:
    StubPoiSubcategory() = default;
    explicit StubPoiSubcategory(const char16_t* name) : m_Name(name) {}
    const pz::StringW& GetName() const override { return m_Name; }
    const pz::StringW& GetSynonym() const override { return m_Synonym; }
    uint32 GetId() const override { return 0; }

private:
    // No constructor sets m_Synonym, so it keeps its default-made value.
    pz::StringW m_Name, m_Synonym;
};

class StubPoiCategory : public mapcustomization::CPoiCategory, public StubPoiSubcategory {
public:
    StubPoiCategory(const char16_t* name, std::vector<StubPoiSubcategory> subcategories)
        : StubPoiSubcategory(name), m_Subcategories(std::move(subcategories))
    {
    }
    uint32 GetSubcategoriesCount() const override { return uint32(m_Subcategories.size()); }
    const mapcustomization::CPoiSubcategory& GetSubcategory(unsigned index) const override
    {
        // The index is not checked and must be below GetSubcategoriesCount(); a category made with
        // an empty list has no valid index, not even 0.
        return m_Subcategories[index];
    }

private:
    std::vector<StubPoiSubcategory> m_Subcategories;
};

} // namespace qortest
