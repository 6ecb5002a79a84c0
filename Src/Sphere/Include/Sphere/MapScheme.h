#pragma once
// The map scheme resource as its users see it: colour schemes answering label, chain and symbol
// infos by id, road darkening factors, line textures and the POI and generic categories.
// Every record is owned by the loaded resource; the interfaces hand out references into it.
// The destructors come last: their slots follow the operations.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class Offscreen;
}

namespace mapcustomization {

// The icon and text of one POI or city label.
class CLabelInfo {
public:
    virtual uint32 GetId() const = 0;
    // Read from the resource file when drawn or measured; an icon without data when !HasIcon().
    virtual pz::Icon GetIcon() const = 0;
    virtual float GetIconSize() const = 0; // millimetres
    virtual bool HasIcon() const = 0;
    virtual uint32 GetTextColor() const = 0;
    virtual uint32 GetTextOuterColor() const = 0;
    virtual float GetTextSize() const = 0; // millimetres
    virtual ~CLabelInfo() = default;
};

// The icon of a POI chain or a signpost symbol.
class CChainInfo {
public:
    virtual uint32 GetId() const = 0;
    virtual pz::Icon GetIcon() const = 0;
    virtual bool HasIcon() const = 0;
    virtual ~CChainInfo() = default;
};

// The multipliers of a road colour's channels in tunnels and on bridges, by the link's flag.
class CLinkInfo {
public:
    virtual float GetTunnelDarkenFactor(bool flag) const = 0;
    virtual float GetBridgeDarkenFactor(bool flag) const = 0;

protected:
    ~CLinkInfo() = default; // never deleted through the interface
};

// A line texture of roads.
class CTexture {
public:
    virtual const pz::StringA& GetId() const = 0;
    // Decodes the image into image; size in pixels fits a vector image (0: 64), a PNG keeps its
    // own. False when the bytes are neither or the file cannot be read.
    virtual bool GetImage(pz::Offscreen& image, unsigned size) const = 0;
    virtual ~CTexture() = default;
};

class CScheme {
public:
    virtual const pz::StringA& GetId() const = 0;
    virtual const pz::StringW& GetName() const = 0;
    // Keyed lookups: the record of that id, else the scheme's default of its kind.
    virtual const CLabelInfo& GetPoiLabelInfo(unsigned id) const = 0;
    virtual const CLabelInfo& GetCityLabelInfo(unsigned id) const = 0;
    // Unknown ids give a record of id 0 without icon.
    virtual const CChainInfo& GetChainInfo(unsigned id) const = 0;
    virtual const CChainInfo& GetSymbolInfo(unsigned id) const = 0;
    virtual const CLinkInfo& GetLinkInfo() const = 0;
    virtual const CLabelInfo& GetDefPoiLabelInfo() const = 0;
    virtual const CLabelInfo& GetDefCityLabelInfo() const = 0;
    virtual ~CScheme() = default;
};

class CCategory {
public:
    virtual const pz::StringW& GetName() const = 0;
    virtual const pz::StringW& GetSynonym() const = 0;
    virtual ~CCategory() = default;
};

// Shared virtual bases: a POI category is its own subcategory and category, one name, one id.
class CPoiSubcategory : public virtual CCategory {
public:
    virtual uint32 GetId() const = 0;
};

class CPoiCategory : public virtual CPoiSubcategory {
public:
    virtual uint32 GetSubcategoriesCount() const = 0;
    // index below the count (subcategory 0 is "none").
    virtual const CPoiSubcategory& GetSubcategory(unsigned index) const = 0;
};

// A group of map POI categories with an icon of its own.
class CGenericPoiCategory : public virtual CCategory {
public:
    virtual uint32 GetId() const = 0;
    virtual pz::Icon GetIcon() const = 0;
    virtual uint32 GetMapPoiCategoriesCount() const = 0;
    // index below the count.
    virtual unsigned short GetMapPoiCategoryId(unsigned index) const = 0;
};

} // namespace mapcustomization
