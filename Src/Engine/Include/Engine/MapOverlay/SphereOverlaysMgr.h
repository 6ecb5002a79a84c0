#pragma once
// Stand-in for the overlay manager until it lands here: of its online items only the preview URL,
// made from the overlay's preview template; its search session and data accessor over the
// overlay's provider; its tiles, selection and offline grabber neutral. Its owner replaces the bodies in this file.
#include <API/Geometry.h>
#include <DataProvider/OverlayDataProvider.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Engine/SDK/UrlTemplate.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Strings/DString.h>

#include <string>

class CSphereOverlaysMgr : public COverlayManager {
public:
    // Searches and reads the overlay's items (SphereOverlayManager.cpp).
    class CSearchSession;

    // A layer symbol of one overlay item, sharing the item with its tile.
    class COverlaySymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
    public:
        explicit COverlaySymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) : m_pItem(std::move(item)) {}
        pz::Vec2<int> GetPos() const override { return m_pItem->GetCentreCoord(); }
        const char16_t* GetText() const override { return m_pItem->GetLabelText(); }
        const icon::CProtofileIcon* GetIcon() const override { return m_pItem->GetIcon(); }
        const pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData>& GetItemData() const { return m_pItem; }

    private:
        pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> m_pItem;
    };

    // Neutral until the manager's tiles and selection land.
    bool LoadTileData(TOverlayGeometryList&, TOverlayItemIconList&, COverlayQuadtreeTile*, bool) override
    {
        return false;
    }
    void RequestMissingData() override {}
    bool AddIconToSelection(IOverlaySelection&, const dp::ITileObject*, bool, uint32, uint32) override { return false; }
    bool AddItemToSelection(IOverlaySelection&, const pz::Envelope<int>&) override { return false; }
    int EnableOfflineDataGrabber(bool) override { return -4; }
    bool IsOfflineDataGrabberEnabled() const override { return false; }
    bool IsOfflineDataGrabberSupported() const override { return false; }

    // Null once the manager is going (its weak self no longer locks).
    ISearchLocationDataset* ProduceSearchSession() const override;
    std::unique_ptr<IOverlayDataAccessor> ProduceDataAccessor() const override;

    pz::weak_ptr<CSphereOverlaysMgr> m_pWeakSelf; // set by whoever makes the manager shared
    pz::shared_ptr<dp::COverlayDataProvider> m_pDataProvider;

    class COnlineOverlayItem {
    public:
        pz::StringA m_PreviewTemplate; // the overlay information's preview URL template
        uint32 m_ProviderId = 0;
        uint32 m_ParamId = 0;
        std::string m_PreviewData; // the item's preview bytes

        // The item's preview URL for a preview of size pixels; empty when it cannot be made.
        pz::StringW GetPreviewUrl(const qor::SizeType<int>& size) const
        {
            CUrlTemplate url;
            pz::StringA encoded;
            pz::StringW out;
            if (!url.Set(m_PreviewTemplate) ||
                !pz::base64::Encode(encoded, reinterpret_cast<const uint8*>(m_PreviewData.data()),
                                    static_cast<uint32>(m_PreviewData.size())))
                return out;
            if (!url.PrepareUrl(out, m_ProviderId, m_ParamId, pz::StringW(encoded), size))
                out = pz::StringW();
            return out;
        }
    };
};
