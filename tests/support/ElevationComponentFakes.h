/*
 * Every double here turns calls into plain strings and vectors that a test compares afterwards.
 * The renderer owns the shader manager and lends it out, so code under test reaches programs and
 * uniform uploads through the renderer, while each of the two keeps its own log and the order
 * between those logs is not recorded. Creating a program captures the shader texts and attributes
 * first and only then decides whether to refuse. The functions at the end build tiles and tile ids
 * as input, without any provider.
 */
#pragma once
// Doubles for the elevation component and its programs without a GL context: a shader manager
// that hands out programs (or refuses them) and writes every uniform upload down, a renderer over
// it that lends pool objects and records texture uploads, bindings and quads, an elevation layer
// that notes the tile boxes, and elevation tiles made from plain samples.
#include <DataProvider/ElevationDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <support/ObserverRecordingRenderer.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {

// Carries only a name, a handle and its listeners. The attribute queries agree with each other on
// having none: a count of 0, a null attribute and an index of -1 for whatever name is asked.
class ElevationProgram : public renderer::IShaderProgram {
public:
    ElevationProgram(std::string name, uint32 handle) : m_name(std::move(name)), m_handle(handle) {}
    const char* GetName() const override { return m_name.c_str(); }
    uint32 GetHandle() const override { return m_handle; }
    const TListeners& GetListeners() const override { return m_listeners; }
    void AddListener(renderer::IShaderListener* l) override { m_listeners.insert(l); }
    // As the interface says: true when no listener is left.
    bool RemoveListener(renderer::IShaderListener* l) override
    {
        m_listeners.erase(l);
        return m_listeners.empty();
    }
    const renderer::TShaderAttribute* GetAttribute(uint8) const override { return nullptr; }
    uint8 GetAttributeCount() const override { return 0; }
    int32 GetAttributeIndex(const char*) const override { return -1; }

private:
    std::string m_name;
    uint32 m_handle;
    TListeners m_listeners;
};

// Uploads are written "location=v1,v2" (integers and floats to 9 digits), other calls by name.
class ElevationShaderManager : public renderer::IShaderManager {
public:
    std::vector<std::string> log;
    // Set before the call under test: CreateProgram then returns null, yet still logs the call and
    // captures the sources. A refusal adds no program, so it uses up no handle.
    bool refuse = false;
    std::string error = "0:12: syntax error";
    // Owns the programs handed out. UnloadProgram only logs and erases nothing, so pointers stay
    // valid as long as this manager lives and handles do not repeat.
    std::vector<std::unique_ptr<ElevationProgram>> programs;
    std::string vertexSource, fragmentSource, vertexName, fragmentName;
    std::vector<std::string> attributes; // "name/kind" of the vertex shader's declarations

    renderer::IShaderProgram* CreateProgram(const TShaderProgramDesc& desc) override
    {
        log.push_back(std::string("CreateProgram ") + desc.name.GetString());
        // These captures hold the latest CreateProgram call only. They are taken before the
        // refusal check, so a test of the failure path can still inspect what was submitted. Both
        // shader pointers must be set, since they are dereferenced unchecked.
        vertexSource = desc.vertexShader->GetSource();
        fragmentSource = desc.fragmentShader->GetSource();
        // Generic shaders over source texts have no name.
        vertexName = desc.vertexShader->GetName() ? desc.vertexShader->GetName() : "";
        fragmentName = desc.fragmentShader->GetName() ? desc.fragmentShader->GetName() : "";
        // Cleared first so that a second program does not inherit the declarations of the one
        // before.
        attributes.clear();
        for (uint8 i = 0; i < desc.vertexShader->GetAttributeCount(); ++i)
            attributes.push_back(std::string(desc.vertexShader->GetAttribute(i)->name.GetString()) + "/" +
                                 std::to_string(desc.vertexShader->GetAttribute(i)->kind));
        if (refuse)
            return nullptr;
        // The size is read before the element is added, so the first program gets handle 500, the
        // second 501 and so on.
        programs.emplace_back(new ElevationProgram(desc.name.GetString(), uint32(500 + programs.size())));
        programs.back()->AddListener(desc.listener);
        return programs.back().get();
    }
    renderer::IShaderProgram* CreateProgram(renderer::IShaderListener*, renderer::TDefaultVertexShader,
                                            renderer::TDefaultFragmentShader) override
    {
        return nullptr;
    }
    void UnloadShader(uint32) override {}
    // The active id is left alone, so an unloaded program can still be reported as active.
    void UnloadProgram(uint32 program, bool keep) override
    {
        log.push_back("UnloadProgram " + std::to_string(program) + (keep ? " keep" : ""));
    }
    void SetActiveProgramId(uint32 program) override
    {
        m_active = program;
        log.push_back("SetActiveProgramId " + std::to_string(program));
    }
    uint32 GetActiveProgramId() const override { return m_active; }
    renderer::IShaderProgram* GetActiveProgram() const override
    {
        // Looks the id up among the created programs. Before any activation m_active is
        // 0xFFFFFFFF, which no program carries, so the answer is null, as it is for an id that was
        // not handed out here.
        for (const auto& p : programs)
            if (p->GetHandle() == m_active)
                return p.get();
        return nullptr;
    }
    void ResetActiveProgram() override {}
    // The length leaves out the terminator: 18 for the default text.
    int32 GetLastErrorLength() const override { return int32(error.size()); }
    char* GetLastError(char* buffer, int32 maxChars) const override
    {
        // Writes up to maxChars characters and then the terminator, so the buffer needs maxChars +
        // 1 bytes. With the default error and maxChars 18 that is 19 bytes; a smaller maxChars
        // cuts the text short.
        std::snprintf(buffer, size_t(maxChars) + 1, "%s", error.c_str());
        return buffer;
    }
    void UploadUniform1f(int32 l, float x) override { Note(l, {x}); }
    // The single-component array uploads log all n values. The 2, 3 and 4 component array forms
    // below ignore the count and log the first vector only.
    void UploadUniform1fv(int32 l, int32 n, const float* v) override { Note(l, std::vector<double>(v, v + n)); }
    // The cast is required: a braced list does not allow the narrowing from int32 to double, while
    // float widens without one.
    void UploadUniform1i(int32 l, int32 x) override { Note(l, {double(x)}); }
    void UploadUniform1iv(int32 l, int32 n, const int32* v) override { Note(l, std::vector<double>(v, v + n)); }
    void UploadUniform2f(int32 l, float x, float y) override { Note(l, {x, y}); }
    void UploadUniform2fv(int32 l, int32, const float* v) override { Note(l, {v[0], v[1]}); }
    void UploadUniform2i(int32 l, int32 x, int32 y) override { Note(l, {double(x), double(y)}); }
    void UploadUniform2iv(int32 l, int32, const int32* v) override { Note(l, {double(v[0]), double(v[1])}); }
    void UploadUniform3f(int32 l, float x, float y, float z) override { Note(l, {x, y, z}); }
    void UploadUniform3fv(int32 l, int32, const float* v) override { Note(l, {v[0], v[1], v[2]}); }
    void UploadUniform3i(int32 l, int32 x, int32 y, int32 z) override { Note(l, {double(x), double(y), double(z)}); }
    void UploadUniform3iv(int32 l, int32, const int32* v) override { Note(l, {double(v[0]), double(v[1]), double(v[2])}); }
    void UploadUniform4f(int32 l, float x, float y, float z, float w) override { Note(l, {x, y, z, w}); }
    void UploadUniform4fv(int32 l, int32, const float* v) override { Note(l, {v[0], v[1], v[2], v[3]}); }
    void UploadUniform4i(int32 l, int32 x, int32 y, int32 z, int32 w) override
    {
        Note(l, {double(x), double(y), double(z), double(w)});
    }
    void UploadUniform4iv(int32 l, int32, const int32* v) override
    {
        Note(l, {double(v[0]), double(v[1]), double(v[2]), double(v[3])});
    }
    // The 2x2 and 3x3 matrices log just the location, such as "7=". Only the 4x4 upload writes its
    // values, the 16 floats of the first matrix in memory order.
    void UploadUniformMatrix2fv(int32 l, int32, uint8, const float*) override { Note(l, {}); }
    void UploadUniformMatrix3fv(int32 l, int32, uint8, const float*) override { Note(l, {}); }
    void UploadUniformMatrix4fv(int32 l, int32, uint8, const float* v) override { Note(l, std::vector<double>(v, v + 16)); }

private:
    // The single place where uploads become text, so the format is the same for each overload.
    // Location 3 with 0.5 and 2 gives "3=0.5,2", and a float 0.1 shows as 0.100000001, because
    // nine significant digits tell any two floats apart. Whole numbers print in full up to nine
    // digits.
    void Note(int32 location, const std::vector<double>& values)
    {
        std::string line = std::to_string(location) + "=";
        char number[40];
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", values[i]);
            line += number;
        }
        log.push_back(line);
    }

    uint32 m_active = 0xFFFFFFFF;
};

// Adds texture and quad recording to the base renderer. Entries of uploads and uploadRects with
// the same index belong to one call, and the n-th "draw" in the log matches quads[n].
class ElevationRenderer : public ObserverRecordingRenderer {
public:
    ElevationShaderManager shaders;
    bool withShaders = true;
    std::vector<std::vector<unsigned char>> uploads; // the texels of each UpdateTexture, rows packed
    std::vector<pz::Envelope<int32>> uploadRects;
    std::vector<std::string> log;                    // bindings, units and draws in order
    std::vector<std::vector<float>> quads;           // x, y, s, t of each drawn strip
    // Kept from the last SetActiveTextureUnit call, which writes no log line itself. The unit
    // shows up in the next binding: unit 1 followed by texture 7 logs "bind 1:7".
    uint32 unit = 0;

    renderer::IShaderManager* GetShaderManager() const override
    {
        // The interface method is const but lends a mutable manager, hence the cast on the member.
        // With withShaders false it returns null, for testing a renderer that has no shader
        // manager.
        return withShaders ? const_cast<ElevationShaderManager*>(&shaders) : nullptr;
    }
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels) override
    {
        // Unpacked as GL does by default: each row starts 4-byte aligned.
        const size_t bytes = format == renderer::IRenderer::EClr_RGB24_8_8_8 ? 3 : 4;
        // Right and bottom are exclusive. The rectangle must not be inverted, because a negative
        // difference would wrap to a huge size_t.
        const size_t width = size_t(rect.right - rect.left), height = size_t(rect.bottom - rect.top);
        // Rounds the row size up to a multiple of 4. Five RGB texels take 15 bytes, so the next
        // row starts at 16; the padding byte is skipped when the row is copied. Four-byte texels
        // need no padding.
        const size_t stride = (width * bytes + 3) & ~size_t(3);
        const auto* p = static_cast<const unsigned char*>(pixels);
        std::vector<unsigned char> texels;
        for (size_t r = 0; r < height; ++r)
            texels.insert(texels.end(), p + r * stride, p + r * stride + width * bytes);
        uploads.push_back(texels);
        uploadRects.push_back(rect);
    }
    void SetActiveTexture(uint32 t) override { log.push_back("bind " + std::to_string(unit) + ":" + std::to_string(t)); }
    void SetActiveTextureUnit(uint32 u) override { unit = u; }
    void Draw(const TMeshDesc& mesh) override
    {
        // Flattens the first two attributes, two floats each, so a four-vertex strip yields 16
        // floats. The upload data must be readable client memory.
        std::vector<float> q;
        for (int v = 0; v < mesh.vertexCount; ++v)
            for (int a = 0; a < 2; ++a) {
                const auto& up = mesh.attributes[a].upload;
                // The stride is counted in bytes, so the offset is added to a byte pointer before
                // the cast to float. It has to be given explicitly: with 0, each vertex would read
                // the first one again.
                const auto* base = static_cast<const unsigned char*>(up.data) + v * up.stride;
                const auto* f = reinterpret_cast<const float*>(base);
                q.push_back(f[0]);
                q.push_back(f[1]);
            }
        quads.push_back(q);
        log.push_back("draw");
    }
};

// Notes each tile box as "id min max".
class BoxNotingLayer : public IElevationLayer {
public:
    std::vector<std::string> boxes;
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
    // False with the output arguments left untouched, so callers must not read them.
    bool GetAABox(uint64, int&, int&, uint64&) override { return false; }
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) override { return 0; }
    int GetElevationOnPointLocalCache(const pz::Vec2<int>&, eElevationOnPointMode) override { return 0; }
    int GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*, double) override
    {
        return 0;
    }
    void AddTileBox(uint64 tileId, int minimum, int maximum) override
    {
        boxes.push_back(std::to_string(tileId) + " " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
};

// An elevation tile of N x N samples (row-major) and an optional grid of the division.
inline pz::shared_ptr<dp::CElevationDataProvider::CElevationTile>
MakeElevationTile(uint64 id, int n, const std::vector<uint16_t>& samples, int precision = 0,
                  const std::vector<int>& grid = {}, int division = 0)
{
    auto tile = pz::make_shared<dp::CElevationDataProvider::CElevationTile>(id);
    // The resolution is taken as given and not checked against the samples, so the caller passes n
    // * n of them.
    tile->m_dataResolution = n;
    tile->m_dataPrecision = precision;
    if (!samples.empty()) {
        // With no samples this is skipped, giving a tile without elevation data. Otherwise the
        // 16-bit pattern is kept in a signed short, so 65535 is stored as -1.
        tile->m_elevationData = pz::make_shared<short[]>(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            tile->m_elevationData[i] = short(samples[i]);
    }
    // The division is stored only along with a grid; without one the argument has no effect.
    if (!grid.empty()) {
        tile->m_elevationGrid = pz::make_shared<int[]>(grid.size());
        for (size_t i = 0; i < grid.size(); ++i)
            tile->m_elevationGrid[i] = grid[i];
        tile->m_gridDivision = division;
    }
    // The seeds lie outside the expected heights, so the first grid value replaces both. A grid of
    // 5, -3, 9 ends with lo -3 and hi 9.
    int lo = 1 << 30, hi = -(1 << 30);
    for (int v : grid) {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    // The range comes from the grid alone, not from the samples. An empty grid gives 0 and 0
    // instead of the untouched seeds.
    tile->m_minElevation = grid.empty() ? 0 : lo;
    tile->m_maxElevation = grid.empty() ? 0 : hi;
    return tile;
}

// The arguments go column, row, level; all three are uint32, so a swapped pair would compile
// unnoticed.
inline uint64 TileId(uint32 column, uint32 row, uint32 level) { return qttools::TTileIdOps64::BuildID64(column, row, level); }

} // namespace qortest
