#include "support/ObserverRecordingRenderer.h"
#include <Engine/ApiImpl/MapViewState.h>

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
namespace MapViewState_test {

namespace {

using qorImpl::TMapViewState;
using Textures = std::vector<uint32>;

TMapViewState::TRenderSettings WithTextures(qortest::ObserverRecordingRenderer& owner, uint32 line, uint32 area)
{
    TMapViewState::TRenderSettings s;
    s.lineTexture = line;
    s.areaTexture = area;
    s.textureOwner = &owner;
    return s;
}

TEST(MapViewStateTextures, ClearTexturesDeletesEachSetTextureOnce)
{
    const struct {
        uint32 line, area;
        Textures deleted;
    } cases[] = {{5, 6, {5, 6}}, {0, 6, {6}}, {5, 0, {5}}, {0, 0, {}}};
    for (const auto& c : cases) {
        qortest::ObserverRecordingRenderer renderer;
        TMapViewState::TRenderSettings s = WithTextures(renderer, c.line, c.area);
        s.ClearTextures();
        EXPECT_EQ(renderer.deleted, c.deleted) << c.line << " " << c.area;
        EXPECT_EQ(s.lineTexture, 0u);
        EXPECT_EQ(s.areaTexture, 0u);
        EXPECT_EQ(s.textureOwner, nullptr);
        s.ClearTextures();
        EXPECT_EQ(renderer.deleted, c.deleted) << "the renderer is forgotten";
    }
    TMapViewState::TRenderSettings orphan;
    orphan.lineTexture = 3;
    orphan.ClearTextures();
    EXPECT_EQ(orphan.lineTexture, 3u) << "nothing to delete through without a renderer";
}

// The textures belong to the record that made them: copies and moves carry the settings only, so
// that clearing every record deletes a texture once (a second delete could free a texture that
// the renderer has since handed out again).
TEST(MapViewStateTextures, CopiesAndMovesLeaveTheTexturesWithTheirRecord)
{
    qortest::ObserverRecordingRenderer renderer;
    TMapViewState::TRenderSettings own = WithTextures(renderer, 5, 6);
    own.imageSize = 3.0;
    TMapViewState::TRenderSettings copied(own);
    TMapViewState::TRenderSettings moved(std::move(copied));
    qortest::ObserverRecordingRenderer other;
    TMapViewState::TRenderSettings assigned = WithTextures(other, 7, 0);
    assigned = own;
    TMapViewState::TRenderSettings moveAssigned = WithTextures(other, 8, 0);
    moveAssigned = TMapViewState::TRenderSettings(own);
    TMapViewState state;
    state.renderSettings = own;
    TMapViewState stateCopy(state);
    EXPECT_EQ(copied.imageSize, 3.0);
    EXPECT_EQ(assigned.imageSize, 3.0) << "the settings are copied";
    EXPECT_EQ(stateCopy.renderSettings.imageSize, 3.0);

    for (TMapViewState::TRenderSettings* s : {&own, &copied, &moved, &assigned, &moveAssigned, &state.renderSettings,
                                              &stateCopy.renderSettings})
        s->ClearTextures();
    EXPECT_EQ(renderer.deleted, (Textures{5, 6}));
    EXPECT_EQ(other.deleted, (Textures{7, 8})) << "an assigned record keeps and frees its own";
}

} // namespace

} // namespace MapViewState_test
} // namespace
