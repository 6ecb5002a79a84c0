#pragma once
// qortest::SizedIcon, an image of a given size whose drawing answers a given result, and
// qortest::TextureRenderer, a FakeRenderer that records each surface upload and texture delete;
// for code that makes textures from images. The renderer may be called from several threads.
#include "support/FakeRenderer.h"
#include <API/Icon.h>

#include <mutex>
#include <vector>

namespace qortest {

class SizedIcon : public qor::IIcon {
public:
    // uid -1 makes an invalid image.
    SizedIcon(int w, int h, int rendered, int uid = 1) : m_size{w, h}, m_rendered(rendered), m_uid(uid) {}
    // Deletes itself: a test may have no SDK to hand it to.
    int getPointerManagement() const override { return 1; }
    int GetType() const override { return 0; }
    int GetUid() const override { return m_uid; }
    int Assign(const qor::IIcon&) override { return 0; }
    int Render(qor::IBitmap&) const override { return m_rendered; }
    qor::SizeType<int> GetSize() const override { return m_size; }
    std::pair<float, float> GetAspectRatio() const override { return {1.0f, 1.0f}; }
    qor::IIcon* Clone() const override { return new SizedIcon(m_size.width, m_size.height, m_rendered, m_uid); }
    qor::SizeType<int> m_size;
    int m_rendered;
    int m_uid;
};

// Every upload answers m_answer (kNone: refused).
class TextureRenderer : public FakeRenderer {
public:
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen* image) override
    {
        std::lock_guard<std::mutex> hold(m_sync);
        m_params.push_back(param);
        m_depth = image ? int(image->GetColorDepth()) : 0;
        return m_answer;
    }
    using FakeRenderer::LoadTexture;
    bool DeleteTexture(uint32 id) override
    {
        std::lock_guard<std::mutex> hold(m_sync);
        m_deleted.push_back(id);
        return true;
    }
    size_t Uploads() const
    {
        std::lock_guard<std::mutex> hold(m_sync);
        return m_params.size();
    }
    std::vector<TTextureParam> m_params;
    std::vector<uint32> m_deleted;
    int m_depth = 0;
    uint32 m_answer = 5;
    mutable std::mutex m_sync;
};

} // namespace qortest
