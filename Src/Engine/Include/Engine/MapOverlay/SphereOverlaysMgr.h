#pragma once
// Stand-in for the overlay manager until it lands here: of its online items only the preview URL,
// made from the overlay's preview template. Its owner replaces the bodies in this file.
#include <API/Geometry.h>
#include <Engine/SDK/UrlTemplate.h>
#include <Platform/Strings/Base64.h>
#include <Platform/Strings/DString.h>

#include <string>

class CSphereOverlaysMgr {
public:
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
