#pragma once
// Fakes behind the tile render target: a stash that notes the components given back (and the
// thread that gave the last), with a data provider it can name; a layer that counts what it draws
// into the texture and on the screen; a component that counts its uploads (and may note their order). And the model-view a
// tile's mesh is drawn with, worked out apart from the tile for the pixel checks and the peers.
#include <Platform/Math/Matrices/Matrix4.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/Layers/RenderLayer.h>
#include <support/BareComponent.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qortest {

class TileStash : public IGraphicStash {
public:
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override {}
    void ReleaseAllComponents() override {}
    bool IsTileCached(uint64, uint64&) override { return false; }
    bool IsTileExpected(uint64) const override { return false; }
    bool GetComponentS(pz::shared_ptr<IGraphicComponent>&, uint64, bool) override { return false; }
    void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>&, uint64) override {}
    bool IsComponentLoaded(uint64, bool) override { return false; }
    void SetDataProvider(const pz::shared_ptr<dp::CDataProvider>&) override {}
    dp::CDataProvider* GetDataProvider() const override { return provider.get(); }
    void SetCameraSphere(CSphereDataCameraSpecific*) override {}
    void CleanUnusedComponents() override {}
    void ReleaseComponent(uint64 tileId) override
    {
        released.push_back(tileId);
        releasedOn = std::this_thread::get_id();
    }
    pz::shared_ptr<dp::CDataProvider> provider;
    std::vector<uint64> released;
    std::atomic<std::thread::id> releasedOn{std::thread::id()};
};

class TileLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>& c, C3DCameraView*, TRenderBufferData* data) override
    {
        textured.push_back(c->m_tileId);
        lastData = data ? data->m_tileId : 0;
    }
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>&, pz::set<uint64>&, C3DCameraView*, Camera*) override
    {
        ++onScreen;
    }
    void RenderLateOnScreen(const pz::shared_ptr<IGraphicComponent>&, pz::set<uint64>&, C3DCameraView*, Camera*) override
    {
        ++late;
    }
    TFilterAttributes attributes;
    std::vector<uint64> textured;
    uint64 lastData = 0;
    int onScreen = 0;
    int late = 0;
};

class TileComponent : public BareComponent {
public:
    TileComponent() : BareComponent(nullptr, pz::Envelope<int>()) {}
    void Upload() override
    {
        ++uploads;
        if (uploadOrder)
            uploadOrder->push_back(m_tileId);
    }
    int uploads = 0;
    std::vector<uint64>* uploadOrder = nullptr; // when set, the tile id of every upload in turn
};

// The view's model-view with the tile centre as the origin of the vertices: the centre's eye
// position as the translation, in double, then single precision.
inline pz::Mat4<float> TileCentreModelView(const pz::Mat4<double>& modelView, const pz::Vec3<double>& c)
{
    pz::Mat4<double> m = modelView;
    double t[3];
    for (int k = 0; k < 3; ++k)
        t[k] = c.x * m.m[k] + c.y * m.m[4 + k] + c.z * m.m[8 + k] + m.m[12 + k];
    for (int k = 0; k < 3; ++k)
        m.m[12 + k] = t[k];
    pz::Mat4<float> f;
    for (int i = 0; i < 16; ++i)
        f.m[i] = float(m.m[i]);
    return f;
}

} // namespace qortest
