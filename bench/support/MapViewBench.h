#pragma once
// What the map view benchmarks stand their screens on: the SDK registry, installed for the scope
// of the object, and a renderer that draws nothing and keeps the font renderer's atlas on its
// textures.
#include "support/FakeSdkServices.h"
#include "support/GlobeRenderRecorder.h"

#include <Engine/ApiImpl/ScreenImpl.h>
#include <Renderer/TextureAtlas.h>

namespace qorbench {

using SdkRegistry = qortest::ScopedRegistry;

class AtlasRecorder : public qortest::GlobeRenderRecorder {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
};

// Screens made from here on draw on an AtlasRecorder.
inline void ScreensDrawOnAtlasRecorder()
{
    qorImpl::CScreen::SetRendererMaker([](pz::function<bool>) -> renderer::IRenderer* { return new AtlasRecorder; });
}

} // namespace qorbench
