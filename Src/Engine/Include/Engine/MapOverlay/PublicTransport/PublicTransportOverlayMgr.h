#pragma once
// Stand-in for the manager of the public transport overlay until it lands here: a sphere overlays
// manager that counts the language changes it is told, so that its maker can be seen at work. Its
// owner replaces the body of this file; Produce keeps its signature.
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

class CPublicTransportOverlayMgr : public CSphereOverlaysMgr {
public:
    CPublicTransportOverlayMgr(pz::shared_ptr<dp::COverlayDataProvider> provider, qor::IOverlayInfo* info)
        : CSphereOverlaysMgr(std::move(provider), info)
    {
    }
    // Empty when the provider's overlay info cannot be decoded or the manager cannot be made.
    static pz::shared_ptr<CPublicTransportOverlayMgr> Produce(pz::shared_ptr<dp::COverlayDataProvider> provider)
    {
        const pz::shared_ptr<CSphereOverlaysMgr> made = CSphereOverlaysMgr::Produce(
            std::move(provider), [](pz::shared_ptr<dp::COverlayDataProvider> source, qor::IOverlayInfo* info) {
                return pz::shared_ptr<CSphereOverlaysMgr>(
                    pz::make_shared<CPublicTransportOverlayMgr>(std::move(source), info));
            });
        return pz::shared_ptr<CPublicTransportOverlayMgr>(made, static_cast<CPublicTransportOverlayMgr*>(made.get()));
    }
    void LanguageChanged() override
    {
        ++m_languageChanges;
        CSphereOverlaysMgr::LanguageChanged();
    }

    int m_languageChanges = 0;
};
