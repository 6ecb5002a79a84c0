/*
 * Overrides of the renderer's calls turn their arguments into text and append it through Add to
 * one shared log, which Lines later filters by prefix. Draw calls go through Polygon first, which
 * reads the vertices out of the packed buffer at the time of the call. What the text leaves out is
 * kept beside the log: matrix values, texture pixels and the registered observers. The flag and
 * batching overrides also run the base class's version before they log.
 */
#pragma once
// qortest::DrawRecordingRenderer: a renderer that draws nothing and writes, in order, one line per
// state change, texture operation, matrix load and draw ("SetColor ff0000ff", "DrawLineStrip 3
// (0,0) (1,1) (2,0)"), so that a replay can be compared with the commands that were recorded.
// Textures get fresh ids from 100; the pixels handed to each are kept.
#include <Renderer/PackedPolygon.h>
#include <support/FakeRenderer.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qortest {

class DrawRecordingRenderer : public FakeRenderer {
public:
    std::vector<std::string> log;
    std::vector<std::vector<unsigned char>> texturePixels; // one per LoadTexture from pixels
    // Plain pointers, not owned; a listener registered twice is held twice. Registering adds no
    // log line, while unregistering does.
    std::vector<renderer::IRenderingListener*> observers;
    // Holds the latest matrix of each type, indexed by the type's number; a later load overwrites
    // the earlier one.
    pz::Mat4<float> matrices[3];

    void SetColor(renderer::TColor c) override { Add("SetColor " + Hex(c.value)); }
    void SetActiveTexture(uint32 t) override { Add("SetActiveTexture " + std::to_string(t)); }
    void SetActiveTextureUnit(uint32 u) override { Add("SetActiveTextureUnit " + std::to_string(u)); }
    void SetPenWidth(float w) override { Add("SetPenWidth " + Num(w)); }
    void SetFlag(int mask) override
    {
        FakeRenderer::SetFlag(mask);
        Add("SetFlag " + std::to_string(mask));
    }
    void ResetFlag(int mask) override
    {
        FakeRenderer::ResetFlag(mask);
        Add("ResetFlag " + std::to_string(mask));
    }
    void EnableDrawCallBatching() override
    {
        FakeRenderer::EnableDrawCallBatching();
        Add("EnableDrawCallBatching");
    }
    void DisableDrawCallBatching() override
    {
        FakeRenderer::DisableDrawCallBatching();
        Add("DisableDrawCallBatching");
    }
    using FakeRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam& p, const void** layers) override
    {
        // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits take 9 bytes, so the
        // stride is 12.
        const uint64 stride = (uint64(p.width) * (GetColorBits(p.format) / 8u) + 3u) & ~uint64(3);
        // Just the first layer is copied, and it must hold stride times height bytes.
        const unsigned char* bytes = static_cast<const unsigned char*>(layers[0]);
        texturePixels.emplace_back(bytes, bytes + stride * uint64(p.height));
        Add("LoadTexture " + std::to_string(p.width) + "x" + std::to_string(p.height) + " " + Hex(uint32(p.format)) +
            " -> " + std::to_string(m_next));
        return m_next++;
    }
    uint32 LoadTexture(const TTextureParam&, const pz::StringW*, renderer::TImageFileFormat,
                       pz::Offscreen::PColorDepth) override
    {
        // Takes its id from the same counter but adds no entry to texturePixels, so after a file
        // load an entry's index is no longer its id minus 100.
        Add("LoadTextureFile -> " + std::to_string(m_next));
        return m_next++;
    }
    bool DeleteTexture(uint32 t) override
    {
        Add("DeleteTexture " + std::to_string(t));
        return true;
    }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        // A type outside 0 to 2 is logged but not stored.
        if (type >= 0 && type < 3)
            matrices[type] = m;
        Add("LoadMatrix " + std::to_string(int(type)));
    }
    void RegisterObserver(renderer::IRenderingListener* l) override { observers.push_back(l); }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        for (auto it = observers.begin(); it != observers.end(); ++it)
            if (*it == l) {
                // Erasing invalidates the iterator, so the loop must stop here; a second
                // registration of the same listener stays.
                observers.erase(it);
                break;
            }
        Add("UnregisterObserver");
    }
    void DrawPoints(const renderer::IPackedPolygon& p) override { Add(Polygon("DrawPoints", p)); }
    void DrawLines(const renderer::IPackedPolygon& p) override { Add(Polygon("DrawLines", p)); }
    void DrawLineStrip(const renderer::IPackedPolygon& p) override { Add(Polygon("DrawLineStrip", p)); }
    void DrawTriangles(const renderer::IPackedPolygon& p) override { Add(Polygon("DrawTriangles", p)); }
    void DrawTriangleStrip(const renderer::IPackedPolygon& p) override { Add(Polygon("DrawTriangleStrip", p)); }

    // The log's lines that start with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // A prefix can match more than one call: "SetActiveTexture" also returns the
        // "SetActiveTextureUnit" lines. An empty prefix returns the whole log.
        for (const auto& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    static std::string Num(float v)
    {
        char text[32];
        // Six significant digits without trailing zeros: 1.0 gives "1" and 1234567 gives
        // "1.23457e+06", so values that differ only beyond that log alike.
        std::snprintf(text, sizeof text, "%g", double(v));
        return text;
    }
    static std::string Hex(uint32 v)
    {
        char text[16];
        // No leading zeros: 0x00ff00ff gives "ff00ff".
        std::snprintf(text, sizeof text, "%x", v);
        return text;
    }
    // "name n (x,y) ...", with " tex" and " colour" when the layout has them, and " [i ...]" for
    // indices.
    static std::string Polygon(const char* name, const renderer::IPackedPolygon& p)
    {
        std::string line = std::string(name) + " " + std::to_string(p.vertexCount);
        if (p.GetTexCoordAttribute() & 0xFF)
            line += " tex";
        if (p.GetColorAttribute() & 0xFF)
            line += " colour";
        const unsigned char* v = static_cast<const unsigned char*>(p.vertices);
        // With a null vertex pointer the line keeps the count but lists no points.
        for (int32 i = 0; i < p.vertexCount && v; ++i) {
            float xy[2];
            // The position is taken as the first two floats of each vertex, copied bytewise so
            // that the buffer needs no float alignment.
            std::memcpy(xy, v + std::size_t(i) * p.GetVertexSize(), sizeof xy);
            line += " (" + Num(xy[0]) + "," + Num(xy[1]) + ")";
        }
        if (p.indexCount) {
            line += " [";
            for (int32 i = 0; i < p.indexCount; ++i)
                line += (i ? " " : "") + std::to_string(p.indices[i]);
            line += "]";
        }
        return line;
    }

private:
    void Add(std::string line) { log.push_back(std::move(line)); }
    uint32 m_next = 100;
};

} // namespace qortest
