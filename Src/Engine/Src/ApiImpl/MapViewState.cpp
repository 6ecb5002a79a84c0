/*
 * Sets up marker render settings with no images, and releases the line and area textures through
 * their stored owner.
 */
#include <Engine/ApiImpl/MapViewState.h>

#include <Renderer/IRenderer.h>

namespace qorImpl {

TMapViewState::TRenderSettings::TRenderSettings()
    : qor::MarkerCollectionRenderSettings(qor::Image(qor::kNoImageId), qor::kNoImageId, qor::Image(qor::kNoImageId),
                                          50, qor::Image(qor::kNoImageId), 300, qor::Image(qor::kNoImageId))
{
}

void TMapViewState::TRenderSettings::ClearTextures()
{
    if (!textureOwner)
        return;
    for (uint32_t* texture : {&lineTexture, &areaTexture})
        if (*texture != 0) {
            textureOwner->DeleteTexture(*texture);
            *texture = 0;
        }
    // A repeated call now returns early, so textures set later need textureOwner set again to be
    // deleted.
    textureOwner = nullptr;
}

} // namespace qorImpl
