#pragma once
// What one map view keeps of one marker collection it shows: the layers of the collection's
// providers in that view and the render settings the view draws it with.
#include <API/MarkerCollectionRenderSettings.h>

#include <cstdint>
#include <utility>

namespace renderer {
class IRenderer;
}

namespace qorImpl {

struct TMapViewState {
    // The collection's settings in the view, with the line and area textures made from its line
    // and area images and the renderer that owns them.
    struct TRenderSettings : public qor::MarkerCollectionRenderSettings {
        // Every image unset, no grouping level, group counts 50 and 300, no textures.
        TRenderSettings();
        explicit TRenderSettings(const qor::MarkerCollectionRenderSettings& settings)
            : qor::MarkerCollectionRenderSettings(settings)
        {
        }
        // The textures belong to the record that made them: a copy or a move takes the settings
        // only and an assigned record keeps its own textures, so that clearing every record
        // deletes each texture once (a second delete could free an id handed out again since).
        TRenderSettings(const TRenderSettings& other) : qor::MarkerCollectionRenderSettings(other) {}
        TRenderSettings(TRenderSettings&& other) : qor::MarkerCollectionRenderSettings(std::move(other)) {}
        TRenderSettings& operator=(const TRenderSettings& other)
        {
            qor::MarkerCollectionRenderSettings::operator=(other);
            return *this;
        }
        TRenderSettings& operator=(TRenderSettings&& other)
        {
            qor::MarkerCollectionRenderSettings::operator=(std::move(other));
            return *this;
        }
        // Deletes the non-zero textures through the stored renderer and forgets them and it.
        void ClearTextures();

        uint32_t lineTexture = 0;
        uint32_t areaTexture = 0;
        renderer::IRenderer* textureOwner = nullptr;
    };

    // 0 where the view has no layer of that provider.
    int64_t pointsLayerId = 0;
    int64_t polylinesLayerId = 0;
    int64_t polygonsLayerId = 0;
    TRenderSettings renderSettings;
};

} // namespace qorImpl
