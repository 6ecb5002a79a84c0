#pragma once
// One scheme of the map scheme resource: the label info (with its icon) of each point-of-interest
// and city category and the info of each brand. Until the resource's reader lands a scheme knows
// no category: every question gets its default info, whose icon is empty, and no brand has an icon.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Icon.h>

namespace mapcustomization {

class CLabelInfo {
public:
    virtual ~CLabelInfo() = default;
    virtual const pz::Icon& GetIcon() const { return m_Icon; }
    virtual bool HasIcon() const { return m_Icon.IsValid(); }

private:
    pz::Icon m_Icon;
};

class CChainInfo : public CLabelInfo {
public:
    // Whether the brand has an icon of its own.
    bool HasIcon() const override { return false; }
};

class CMapScheme : public pzAlloc {
public:
    virtual ~CMapScheme() = default;
    // The info of the main category; the scheme's default label info for one it does not know.
    virtual const CLabelInfo& GetPoiLabelInfo(unsigned short main) const { return (void)main, m_DefLabel; }
    virtual const CLabelInfo& GetCityLabelInfo(unsigned short main) const { return (void)main, m_DefLabel; }
    virtual const CChainInfo& GetChainInfo(unsigned short main) const { return (void)main, m_NoChain; }
    virtual const CLabelInfo& GetDefPoiLabelInfo() const { return m_DefLabel; }

private:
    CLabelInfo m_DefLabel;
    CChainInfo m_NoChain;
};

} // namespace mapcustomization
