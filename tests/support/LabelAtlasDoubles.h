/*
 * Replaces the label atlas with in-memory bookkeeping. AtlasRenderer::Produce creates a
 * RecordingAtlas that holds a reference to the renderer's AtlasLog, so one log gathers the
 * constructions, images and releases of every atlas that renderer made. The renderer must
 * therefore outlive its atlases. Tests set the log's one-shot flags before an upload to steer its
 * outcome, and PaintedIcon supplies pixels that can be predicted and compared with the recorded
 * ones.
 */
#pragma once
// Doubles for the label icon atlas: an atlas that keeps every image handed to it and can report
// a reset, a renderer that produces such atlases and keeps its listeners, and an icon that paints
// a fixed picture (or fails).
#include <Icon/IconImpl.h>
#include <Renderer/ITextureAtlas.h>
#include <Renderer/RenderingListener.h>
#include <support/MeshRecorder.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

struct AtlasImage {
    uint32 width = 0, height = 0;
    int32 inner[4] = {};
    std::vector<uint32> pixels;
};

struct AtlasLog {
    std::vector<std::string> constructs; // "format width height"
    std::vector<AtlasImage> added;
    int released = 0;
    int produced = 0;
    // Cleared by the call that uses it. If refuseNext is set as well, the refusal comes first and
    // the reset stays pending for the following call.
    bool reportResetNext = false; // the next AddTexture says the atlas emptied itself
    bool refuseNext = false;
};

class RecordingAtlas : public renderer::ITextureAtlas {
public:
    RecordingAtlas(AtlasLog& log, uint32 id) : m_Log(log), m_Id(id) {}
    bool Construct(TColorFormat format, uint32 width, uint32 height) override
    {
        m_Format = format;
        m_Log.constructs.push_back(std::to_string(unsigned(format)) + " " + std::to_string(width) + " " +
                                   std::to_string(height));
        return true;
    }
    void Release() override
    {
        ++m_Log.released;
        // The atlas owns itself, so it has to come from new and must not be touched after this
        // call. The count lives in the log and survives it.
        delete this;
    }
    bool AddTexture(const TTextureData& data, pz::Envelope<float>& texCoords, bool& reset, bool) override
    {
        reset = false;
        if (m_Log.refuseNext) {
            m_Log.refuseNext = false;
            return false;
        }
        if (m_Log.reportResetNext) {
            m_Log.reportResetNext = false;
            reset = true;
        }
        AtlasImage image;
        image.width = data.width;
        image.height = data.height;
        image.inner[0] = data.innerLeft;
        image.inner[1] = data.innerTop;
        image.inner[2] = data.innerRight;
        image.inner[3] = data.innerBottom;
        const auto* p = static_cast<const uint32*>(data.pixels);
        // Copies the pixels, so the caller may reuse its buffer. The source is read as width *
        // height 32-bit values with no padding between rows.
        image.pixels.assign(p, p + std::size_t(data.width) * data.height);
        m_Log.added.push_back(image);
        // A distinct rectangle per image, so that a test can tell them apart.
        const float k = float(m_Log.added.size());
        // The first image has k = 1 and spans 1/1024 to 2/1024 horizontally, the second 2/1024 to
        // 3/1024. The log is not emptied by a reset, so the numbering runs on.
        texCoords = pz::Envelope<float>(k / 1024.0f, 0.0f, (k + 1.0f) / 1024.0f, 0.5f, false);
        return true;
    }
    void Reset() override {}
    TColorFormat GetColorFormat() const override { return m_Format; }
    // Fixed, whatever size Construct was given; the requested size is found only in the log.
    uint32 GetWidth() const override { return 512; }
    uint32 GetHeight() const override { return 512; }
    uint32 GetTextureId() const override { return m_Id; }
    void SetActive() override { ++activations; }

    int activations = 0;

private:
    AtlasLog& m_Log;
    uint32 m_Id;
    TColorFormat m_Format = TColorFormat(0);
};

class AtlasRenderer : public RecordingRenderer {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        ++atlases.produced;
        // The counter is raised first, so the first atlas gets texture id 101 and the second 102.
        atlas = new RecordingAtlas(atlases, 100 + uint32(atlases.produced));
        last = static_cast<RecordingAtlas*>(atlas);
        return true;
    }
    void RegisterObserver(renderer::IRenderingListener* l) override { listeners.push_back(l); }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        // Drops every entry of the listener, even if it registered twice; an unknown one changes
        // nothing.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
    }

    AtlasLog atlases;
    // Not owned, and valid only until that atlas is released.
    RecordingAtlas* last = nullptr;
    std::vector<renderer::IRenderingListener*> listeners;
};

// Paints paint(x, y) into every pixel (red in the low byte); fails when paint is empty.
class PaintedIcon : public icon::IAspectRatioIcon {
public:
    using TPaint = std::function<uint32(int, int)>;
    PaintedIcon(uint32 uid, TPaint paint) : m_Uid(uid), m_Paint(std::move(paint)) {}

    int GetUid() const override { return int(m_Uid); }
    int Render(qor::IBitmap& bitmap) const override
    {
        ++renders;
        // Calling an empty std::function would throw. The failed attempt still counts in renders,
        // while the bitmap and lastSize stay as they were.
        if (!m_Paint)
            return -4;
        const qor::SizeType<int> size = bitmap.size();
        auto* p = static_cast<uint32*>(bitmap.begin());
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                p[std::size_t(y) * size.width + x] = m_Paint(x, y);
        bitmap.end();
        lastSize = size;
        return 0;
    }
    using IIconBase::Render;
    qor::SizeType<int> GetSize() const override { return qor::SizeType<int>{32, 32}; }
    qor::IIcon* Clone() const override { return new PaintedIcon(m_Uid, m_Paint); }
    int Assign(const qor::IIcon&) override { return 0; }

    mutable int renders = 0;
    mutable qor::SizeType<int> lastSize;

private:
    uint32 m_Uid;
    TPaint m_Paint;
};

inline uint32 SolidPaint(int, int) { return 0xFF2040C0u; }

} // namespace qortest
