/*
 * Turns the drawing code's calls into lines of text that a test can compare, with side records for
 * data too bulky for a line. The renderer owns the log and hands its shader manager a reference to
 * it, so shader and renderer calls stand in one list in the order they were made. A create call
 * takes the next id, or kNone when refused, and logs the outcome either way. Delete calls log and
 * succeed without checking the id. State set through the renderer, such as viewport, matrices,
 * colour and active texture, is kept so that the matching getters and the line records can use it.
 */
#pragma once
// qortest::GlobeRenderRecorder: a renderer that draws nothing and writes down, in order, the
// object, binding, flag, blend, scissor, viewport, clear and observer calls the globe's drawing
// code makes ("LoadTexture(256x256 0x3180 1/1 1) -> 7", "CreateFramebuffer(7) -> 8",
// "DeleteTexture(7)", "ResetFlag(4)", "SetClearColor(0x80ff0000)", ...). It hands out increasing
// ids from 1 (index buffers from 1000) and can be told to refuse textures, framebuffers, render
// buffers or vertex and index buffers; asked to, it also writes down a frame's calls and reads.
// GlobeShaderRecorder is its shader manager: programs registered by name (refused by name when
// asked), activations and uniform uploads written to the same log ("u_fScale=10,0.25,40,0.0183").
#include <Renderer/IShaderManager.h>
#include <Renderer/IShaderProgram.h>
#include <support/FakeRenderer.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {

// A program object with a handle and two attributes at base and base + 1 (the four programs
// made after each other get slots 0 to 7).
class GlobeShaderProgram : public renderer::IShaderProgram {
public:
    // The named map is borrowed, not copied: it must outlive the program, and entries added to it
    // after the program is made are still found.
    GlobeShaderProgram(const std::string& name, uint32 handle, int32 base,
                       const std::map<std::string, int32>* named = nullptr)
        : m_name(name), m_handle(handle), m_base(base), m_named(named)
    {
    }
    const char* GetName() const override { return m_name.c_str(); }
    uint32 GetHandle() const override { return m_handle; }
    const TListeners& GetListeners() const override { return m_listeners; }
    void AddListener(renderer::IShaderListener* l) override { m_listeners.insert(l); }
    // Answers whether the program has no listeners left, not whether l was found: removing an
    // unknown listener from an empty set also gives true.
    bool RemoveListener(renderer::IShaderListener* l) override
    {
        auto it = m_listeners.find(l);
        if (it != m_listeners.end())
            m_listeners.erase(it);
        return m_listeners.empty();
    }
    const renderer::TShaderAttribute* GetAttribute(uint8) const override { return &m_attribute; }
    uint8 GetAttributeCount() const override { return 2; }
    // The named map is asked first, so it can override even the two built-in names. With base 2
    // and no named entries, a_position gives 2, a_texture gives 3 and other names give -1; a null
    // name is looked up as the empty string.
    int32 GetAttributeIndex(const char* name) const override
    {
        const std::string n = name ? name : "";
        if (m_named && m_named->count(n))
            return m_named->at(n);
        return n == "a_position" ? m_base : n == "a_texture" ? m_base + 1 : -1;
    }

private:
    std::string m_name;
    uint32 m_handle;
    int32 m_base;
    const std::map<std::string, int32>* m_named;
    TListeners m_listeners;
    renderer::TShaderAttribute m_attribute;
};

// Owns the programs it makes and writes to a log it does not own, so the log must outlive it.
class GlobeShaderRecorder : public renderer::IShaderManager {
public:
    explicit GlobeShaderRecorder(std::vector<std::string>& log) : m_log(log) {}

    // Looked at only when the name has no program yet: adding the name of a program already made
    // has no effect until Forget drops that program.
    std::set<std::string> refuse;                 // program names that do not build
    // A location without an entry here is logged by its number, so uploading 1 to location 7 reads
    // "7=1".
    std::map<int32, std::string> uniformNames;    // location -> name, for the log
    // Programs hold a pointer to this map, so a change here also reaches those already made.
    std::map<std::string, int32> attributes;      // attribute indices every program answers first
    // Owns the programs: pointers handed out by CreateProgram dangle after Forget.
    std::map<std::string, std::unique_ptr<GlobeShaderProgram>> programs;
    // Written before the refusal is decided, so a refused program's sources can be read here too;
    // Forget leaves them.
    std::map<std::string, std::pair<std::string, std::string>> sources; // name -> (vertex, fragment) last asked

    GlobeShaderProgram* Program(const std::string& name) const
    {
        auto it = programs.find(name);
        return it == programs.end() ? nullptr : it->second.get();
    }
    // Drops every program, as a lost context does.
    void Forget() { programs.clear(); }

    renderer::IShaderProgram* CreateProgram(const TShaderProgramDesc& desc) override
    {
        const std::string name = desc.name.GetString();
        m_log.push_back("CreateProgram(" + name + ")");
        // A std::string must not be built from a null pointer, so a shader without source is kept
        // as an empty string.
        const auto text = [](const char* source) { return std::string(source ? source : ""); };
        sources[name] = {text(desc.vertexShader ? desc.vertexShader->GetSource() : nullptr),
                         text(desc.fragmentShader ? desc.fragmentShader->GetSource() : nullptr)};
        // The lookup inserts an empty slot for a new name. A refusal has to erase it again, or
        // programs would keep a null entry; the slot reference is dead after that, hence the
        // immediate return.
        std::unique_ptr<GlobeShaderProgram>& slot = programs[name];
        // Asking again for a name that has a program gives the same object and handle and at most
        // adds the listener; the newly given sources do not replace the program.
        if (!slot) {
            if (refuse.count(name)) {
                programs.erase(name);
                return nullptr;
            }
            // The attribute base follows from the handle: 100 gives 0, 101 gives 2, 103 gives 6,
            // and 104 starts again at 0. A refused program uses up no handle, so it does not shift
            // the bases of those after it.
            slot.reset(new GlobeShaderProgram(name, m_nextHandle, int32((m_nextHandle - 100) % 4) * 2, &attributes));
            ++m_nextHandle;
        }
        if (desc.listener)
            slot->AddListener(desc.listener);
        return slot.get();
    }
    renderer::IShaderProgram* CreateProgram(renderer::IShaderListener*, renderer::TDefaultVertexShader,
                                            renderer::TDefaultFragmentShader) override
    {
        return nullptr;
    }
    // Unloading is neither logged nor carried out: the program stays in programs until Forget.
    void UnloadShader(uint32) override {}
    void UnloadProgram(uint32, bool) override {}
    // Any number is taken and remembered; it is not checked against the programs made.
    void SetActiveProgramId(uint32 program) override
    {
        m_active = program;
        char line[48];
        std::snprintf(line, sizeof line, "SetActiveProgramId(%u)", unsigned(program));
        m_log.push_back(line);
    }
    uint32 GetActiveProgramId() const override { return m_active; }
    renderer::IShaderProgram* GetActiveProgram() const override { return nullptr; }
    void ResetActiveProgram() override {}
    int32 GetLastErrorLength() const override { return 0; }
    // The length is not looked at, so buffer must have room for at least the terminating zero.
    char* GetLastError(char* buffer, int32) const override
    {
        buffer[0] = 0;
        return buffer;
    }
    void UploadUniform1f(int32 l, float x) override { Note(l, {x}); }
    // In this and the other vector uploads the element count is ignored and the first element
    // alone is logged: an array of three floats leaves one number in the log.
    void UploadUniform1fv(int32 l, int32, const float* v) override { Note(l, {v[0]}); }
    // The cast is needed because int32 to double inside braces is a narrowing conversion, which
    // the language rejects; float to double is not.
    void UploadUniform1i(int32 l, int32 x) override { Note(l, {double(x)}); }
    void UploadUniform1iv(int32 l, int32, const int32* v) override { Note(l, {double(v[0])}); }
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
    // The smaller matrices are logged without their values, as the name followed by "=".
    void UploadUniformMatrix2fv(int32 l, int32, uint8, const float*) override { Note(l, {}); }
    void UploadUniformMatrix3fv(int32 l, int32, uint8, const float*) override { Note(l, {}); }
    // Logs the first matrix's 16 floats in memory order; the count and the transpose flag are not
    // recorded, so v must hold at least 16 floats.
    void UploadUniformMatrix4fv(int32 l, int32, uint8, const float* v) override
    {
        std::vector<double> m(v, v + 16);
        Note(l, m);
    }

private:
    // Nine significant digits are enough to tell any two floats apart, but they show the float's
    // own rounding: 0.1f is logged as 0.100000001. Integers pass through double as well, so
    // 2147483647 comes out as 2.14748365e+09.
    void Note(int32 location, const std::vector<double>& values)
    {
        auto it = uniformNames.find(location);
        std::string line = (it == uniformNames.end() ? std::to_string(location) : it->second) + "=";
        char number[40];
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", values[i]);
            line += number;
        }
        m_log.push_back(line);
    }

    std::vector<std::string>& m_log;
    uint32 m_nextHandle = 100;
    uint32 m_active = 0xFFFFFFFF;
};

// A renderer for tests that compares by log: ids depend only on the creations that succeeded
// before, so the same calls give the same lines.
class GlobeRenderRecorder : public FakeRenderer {
public:
    std::vector<std::string> log;
    // The refusals can be switched at any time and apply to the next creation. A refused call is
    // still logged, with kNone as its result, and takes no id; refuseVertexBuffers covers index
    // buffers too.
    bool refuseTextures = false;
    bool refuseFramebuffers = false;
    bool refuseVertexBuffers = false;
    bool refuseRenderBuffers = false;
    // Set by SetActiveTexture and by creating a texture from layers; creating one from an image or
    // deleting one leaves it as it is.
    uint32 activeTexture = 0;
    // Not owned. An observer registered twice stands here twice and has to be unregistered twice.
    std::vector<renderer::IRenderingListener*> observers;
    // Bound to this object's own log, so clearing log in place also clears the shader lines and
    // recording goes on.
    GlobeShaderRecorder shaders{log};
    // Filled even when the buffer itself is refused.
    std::vector<float> lastVertexBuffer; // the floats of the last CreateVertexBuffer
    // The bytes given to each vertex and index buffer made, and the first layer's pixels of each
    // texture made from layers, by id (kept after deletion, which the log tells).
    std::map<uint32, std::vector<uint8_t>> bufferBytes;
    std::map<uint32, std::vector<uint8_t>> textureBytes;
    std::vector<TMeshDesc> drawn;
    // Line drawings, kept beside the log: strip or not, the colour, the points.
    struct Lines {
        bool strip;
        uint32 colour;
        // Three floats, x, y and z, for each point.
        std::vector<float> points;
    };
    std::vector<Lines> lines;
    // Vertex and index counts of each packed polygon drawn as lines.
    std::vector<std::pair<int, int>> packedCounts;
    // SetColor is not logged; a colour shows up in the entry of lines made while it was set.
    renderer::TColor colour;
    float penWidth = 0;

    // The entries of log that begin with prefix.
    std::vector<std::string> Of(const std::string& prefix) const
    {
        // A prefix without its closing bracket can match too much: "DeleteTexture(1" also finds
        // "DeleteTexture(12)". An empty prefix gives the whole log, and a line shorter than the
        // prefix does not match.
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line);
        return out;
    }

    uint32 LoadTexture(const TTextureParam& p, const void** layers) override
    {
        // A null layers array is refused like a set flag, whereas an array whose first entry is
        // null makes a texture with no bytes kept.
        const uint32 id = refuseTextures || layers == nullptr ? kNone : m_next++;
        // The filters as min/mag, then the no-mip-map flag.
        Note("LoadTexture(%dx%d 0x%x %d/%d %d) -> %d", p.width, p.height, unsigned(p.format), int(p.minFilter),
             int(p.magFilter), int(p.noMipmaps), int(id));
        if (id != kNone) {
            activeTexture = id; // creating a texture binds it, as in GL
            // Bits per pixel sit in bits 4..11 of the format.
            const size_t bytes = size_t(p.width) * size_t(p.height) * ((unsigned(p.format) >> 4) & 0xFFu) / 8;
            // The first layer must hold the computed number of bytes, with no padding between
            // rows. Format 0x3180 has 0x18 = 24 in bits 4 to 11, so a 256x256 texture copies 256 *
            // 256 * 24 / 8 = 196608 bytes.
            const uint8_t* first = static_cast<const uint8_t*>(layers[0]);
            textureBytes[id] = first ? std::vector<uint8_t>(first, first + bytes) : std::vector<uint8_t>();
        }
        return id;
    }
    // Textures, framebuffers, depth buffers and vertex buffers draw on one counter, so a number in
    // the log does not name two of these at once.
    uint32 CreateFramebuffer(const TFramebufferParam& p) override
    {
        const uint32 id = refuseFramebuffers ? kNone : m_next++;
        Note("CreateFramebuffer(%d) -> %d", int(p.colorTexture), int(id));
        return id;
    }
    uint32 CreateDepthBuffer(int32 w, int32 h) override
    {
        const uint32 id = refuseRenderBuffers ? kNone : m_next++;
        Note("CreateDepthBuffer(%dx%d) -> %d", int(w), int(h), int(id));
        return id;
    }
    bool DeleteRenderBuffer(uint32 id) override
    {
        Note("DeleteRenderBuffer(%d)", int(id));
        return true;
    }
    // Always succeeds; deleting the same id twice shows as two lines in the log. The id is not
    // handed out again.
    bool DeleteTexture(uint32 id) override
    {
        Note("DeleteTexture(%d)", int(id));
        return true;
    }
    bool DeleteFramebuffer(uint32 id) override
    {
        Note("DeleteFramebuffer(%d)", int(id));
        return true;
    }
    void SetActiveTexture(uint32 id) override
    {
        activeTexture = id;
        Note("SetActiveTexture(%d)", int(id));
    }
    uint32 GetActiveTexture(TTextureType) const override { return activeTexture; }
    // The getter is const but the interface returns a manager that can be changed, hence the cast;
    // it is valid as long as the recorder itself was not created const.
    renderer::IShaderManager* GetShaderManager() const override
    {
        return const_cast<GlobeShaderRecorder*>(&shaders);
    }
    // The last flag is 1 only when both wrap modes clamp to the edge. A null image is refused and
    // logged with size 0x0; no pixels are kept for this kind of texture.
    uint32 LoadTexture(const TTextureParam& p, const pz::Offscreen* image) override
    {
        const uint32 id = refuseTextures || image == nullptr ? kNone : m_next++;
        Note("LoadTexture(image %dx%d 0x%x %d %d %d %d) -> %d", image ? image->GetWidth() : 0,
             image ? image->GetHeight() : 0, unsigned(p.format), int(p.minFilter), int(p.magFilter),
             int(p.noMipmaps), int(p.wrapS == renderer::IRenderer::EWrap_ClampToEdge && p.wrapT == renderer::IRenderer::EWrap_ClampToEdge), int(id));
        return id;
    }
    // The data is read as floats before the refusal is decided, so it must be readable in any
    // case. Bytes beyond a multiple of four are missing from lastVertexBuffer but present in
    // bufferBytes.
    uint32 CreateVertexBuffer(const void* data, uint32 bytes) override
    {
        const float* f = static_cast<const float*>(data);
        lastVertexBuffer.assign(f, f + bytes / 4);
        const uint32 id = refuseVertexBuffers ? kNone : m_next++;
        Note("CreateVertexBuffer(%u) -> %d", unsigned(bytes), int(id));
        KeepBytes(id, data, bytes);
        return id;
    }
    // Index buffers count from 1000, apart from the other objects' ids.
    uint32 CreateIndexBuffer(const void* data, uint32 bytes) override
    {
        const uint32 id = refuseVertexBuffers ? kNone : m_nextIndexBuffer++;
        Note("CreateIndexBuffer(%u) -> %d", unsigned(bytes), int(id));
        KeepBytes(id, data, bytes);
        return id;
    }
    bool DeleteBuffer(uint32 id) override
    {
        Note("DeleteBuffer(%d)", int(id));
        return true;
    }
    void EnableScissors(int32 x, int32 y, int32 w, int32 h) override
    {
        Note("EnableScissors(%d,%d,%d,%d)", int(x), int(y), int(w), int(h));
    }
    void DisableScissors() override { Note("DisableScissors"); }
    void SetViewport(int32 x, int32 y, int32 w, int32 h) override
    {
        Note("SetViewport(%d,%d,%d,%d)", int(x), int(y), int(w), int(h));
        SetKept(x, y, w, h);
    }
    // Logs width and height rather than edges, so both overloads give the same line: edges 10, 20,
    // 110, 220 read "SetViewport(10,20,100,200)".
    void SetViewport(const pz::Envelope<int32>& r) override
    {
        Note("SetViewport(%d,%d,%d,%d)", int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
        SetKept(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }

    // With recordFrames the frame, framebuffer and read calls are written to the log too
    // ("BeginFrame(false)", "ReadPixels(0,530,10,580 0x4200)"), the framebuffers answered are the
    // two below, the viewport answered is the last one set, and a read fills each GL row's bytes with the low byte of its row number (rows
    // counted from the bottom, as GL counts them).
    bool recordFrames = false;
    // Rows outside the last viewport set are left untouched by a read, as GL leaves those beyond
    // the framebuffer.
    bool readOnlyViewport = false;
    // Fixed answers for a test to choose; SetActiveFramebuffer and SetScreenFramebuffer do not
    // change them.
    uint32 systemFramebuffer = 5, activeFramebuffer = 9;
    uint32 GetSystemActiveFrameBuffer() override
    {
        // The comma runs the logging first and then yields the id.
        return Frame("GetSystemActiveFrameBuffer"), recordFrames ? systemFramebuffer : kNone;
    }
    void SetScreenFramebuffer(uint32 id) override { Frame("SetScreenFramebuffer(%u)", unsigned(id)); }
    void LoadDefaultState() override { Frame("LoadDefaultState"); }
    void BeginFrame(bool clear) override { Frame(clear ? "BeginFrame(true)" : "BeginFrame(false)"); }
    void EndFrame() override { Frame("EndFrame"); }
    uint32 GetActiveFramebuffer() const override
    {
        return const_cast<GlobeRenderRecorder*>(this)->Frame("GetActiveFramebuffer"), recordFrames ? activeFramebuffer : kNone;
    }
    void SetActiveFramebuffer(uint32 id) override { Frame("SetActiveFramebuffer(%u)", unsigned(id)); }
    // The viewport is kept even while recordFrames is off, though zeros are answered then;
    // switching it on later reveals the viewport set before.
    void GetViewport(int32& x, int32& y, int32& width, int32& height) const override
    {
        const int32* v = recordFrames ? m_viewport : kNoViewport;
        x = v[0], y = v[1], width = v[2], height = v[3];
    }
    void GetViewport(pz::Envelope<int32>& rect) const override
    {
        int32 x, y, w, h;
        GetViewport(x, y, w, h);
        rect = pz::Envelope<int32>(x, y, x + w, y + h, false);
    }
    // Without recordFrames the read fails, leaving pixels and log untouched. Otherwise pixels must
    // hold the whole rectangle: format 0x4200 has 0x20 = 32 bits a pixel, so columns 0 to 10 and
    // rows 530 to 580 take 50 rows of 40 bytes, the first filled with 530 - 512 = 18.
    bool ReadPixels(const pz::Envelope<int32>& r, TColorFormat format, void* pixels) override
    {
        if (!recordFrames)
            return false;
        Note("ReadPixels(%d,%d,%d,%d 0x%x)", int(r.left), int(r.top), int(r.right), int(r.bottom), unsigned(format));
        const size_t row = size_t(r.right - r.left) * (((unsigned(format) >> 4) & 0xFFu) / 8);
        uint8_t* out = static_cast<uint8_t*>(pixels);
        // The output pointer also moves past skipped rows, so the rows that are filled land in
        // their proper place. With a viewport at y 0 and height 560, rows 560 to 579 keep what the
        // caller had there; columns are not checked.
        for (int32 y = r.top; y < r.bottom; ++y, out += row)
            if (!readOnlyViewport || (y >= m_viewport[1] && y < m_viewport[1] + m_viewport[3]))
                std::memset(out, uint8_t(y), row);
        return true;
    }
    void SetClearColor(renderer::TColor c) override { Note("SetClearColor(0x%08x)", unsigned(c.value)); }
    void ClearBuffers() override { Note("ClearBuffers"); }
    void SetColor(renderer::TColor c) override { colour = c; }
    renderer::TColor GetColor() const override { return colour; }
    using FakeRenderer::DrawLineStrip;
    using FakeRenderer::DrawLines;
    void DrawLines(const TPolygonUnpacked& p) override { KeepLines(false, p); }
    // Float positions only; the segments as their end points (x, y, 0) in index order, and the
    // polygon's counts beside them.
    void DrawLines(const renderer::IPackedPolygon& p) override
    {
        // Counted before the position format is looked at, so a polygon whose positions cannot be
        // read still leaves its counts here and an entry without points in lines.
        packedCounts.push_back({int(p.vertexCount), int(p.indexCount)});
        // The code takes three fields from this word: the number of components in the lowest byte,
        // the storage type in the next, and the offset within the vertex in the top byte.
        const uint32 position = p.GetPositionAttribute();
        std::vector<float> points;
        if ((position >> 8 & 0xFFu) == renderer::ESto_Float && p.vertices != nullptr) {
            const uint8_t* bytes = static_cast<const uint8_t*>(p.vertices);
            // Without indices the vertices are taken in their stored order.
            const int count = p.indices ? int(p.indexCount) : int(p.vertexCount);
            for (int i = 0; i < count; ++i) {
                float xy[2] = {0, 0};
                const int v = p.indices ? int(p.indices[i]) : i;
                // With vertices of 20 bytes and an offset of 12, vertex 3 is read from byte 3 * 20
                // + 12 = 72. Copying bytes avoids any demand on alignment, and a position with a
                // single component leaves y at 0.
                std::memcpy(xy, bytes + size_t(v) * p.GetVertexSize() + (position >> 24), (position & 0xFFu) >= 2 ? 8 : 4);
                points.insert(points.end(), {xy[0], xy[1], 0.f});
            }
        }
        lines.push_back({false, colour.value, points});
    }
    void SetPenWidth(float w) override { penWidth = w; }
    float GetPenWidth() const override { return penWidth; }
    void DrawLineStrip(const TPolygonUnpacked& p) override { KeepLines(true, p); }
    void Draw(const TMeshDesc& mesh) override
    {
        drawn.push_back(mesh);
        Note("Draw(%d %d)", int(mesh.primitive), int(mesh.vertexCount));
    }
    // One stack per matrix type: Push copies the top, Pop keeps the bottom (all zero at first).
    bool PushMatrix(TMatrixType type) override
    {
        // Pushing a vector's own last element is well defined even when the vector has to grow.
        Stack(type).push_back(Stack(type).back());
        Note("PushMatrix(%d)", int(type));
        return true;
    }
    void PopMatrix(TMatrixType type) override
    {
        // The bottom matrix must stay, because LoadMatrix, PushMatrix and TopMatrix use back()
        // without asking whether the stack is empty. A pop too many is still logged.
        if (Stack(type).size() > 1)
            Stack(type).pop_back();
        Note("PopMatrix(%d)", int(type));
    }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override
    {
        Stack(type).back() = m;
        Note("LoadMatrix(%d)", int(type));
    }
    // The reference points into the stack: a push may move it and a load overwrites it, so copy
    // the matrix to keep it.
    const pz::Mat4<float>& TopMatrix(TMatrixType type) const override
    {
        return const_cast<GlobeRenderRecorder*>(this)->Stack(type).back();
    }
    void EnableShaderAutoselect() override { Note("EnableShaderAutoselect"); }
    void DisableShaderAutoselect() override { Note("DisableShaderAutoselect"); }
    void SetActiveTextureUnit(uint32 unit) override { Note("SetActiveTextureUnit(%u)", unsigned(unit)); }
    void SetBlendOperation(TBlendOperation colour, TBlendOperation alpha) override
    {
        Note("SetBlendOperation(%d,%d)", int(colour), int(alpha));
    }
    void SetBlendFactorMode(TBlendFactorMode sc, TBlendFactorMode dc, TBlendFactorMode sa, TBlendFactorMode da) override
    {
        Note("SetBlendFactorMode(%d,%d,%d,%d)", int(sc), int(dc), int(sa), int(da));
    }
    void SetFrontFaceOrientation(TFrontFaceOrientation o) override { Note("SetFrontFaceOrientation(%d)", int(o)); }
    void SetFlag(int mask) override
    {
        FakeRenderer::SetFlag(mask);
        Note("SetFlag(%d)", mask);
    }
    void ResetFlag(int mask) override
    {
        FakeRenderer::ResetFlag(mask);
        Note("ResetFlag(%d)", mask);
    }
    void RegisterObserver(renderer::IRenderingListener* l) override
    {
        observers.push_back(l);
        Note("RegisterObserver");
    }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        // Removes the first match and stops, as erasing invalidates the iterator. An observer that
        // was not registered changes nothing but is logged all the same.
        for (auto it = observers.begin(); it != observers.end(); ++it)
            if (*it == l) {
                observers.erase(it);
                break;
            }
        Note("UnregisterObserver");
    }

protected:
    // Copies the points with the colour set at that moment; null positions give an entry without
    // points, so the call can still be counted.
    void KeepLines(bool strip, const TPolygonUnpacked& p)
    {
        const float* f = p.positions;
        lines.push_back({strip, colour.value, f ? std::vector<float>(f, f + 3 * p.vertexCount) : std::vector<float>()});
    }
    // Types outside 0 to 2 share the first stack, which keeps the index in range; the unsigned
    // cast sends negative values there too.
    std::vector<pz::Mat4<float>>& Stack(TMatrixType type) { return m_matrices[unsigned(type) < 3 ? unsigned(type) : 0]; }

    // Refused buffers share the id kNone and are left out, so bufferBytes holds only buffers that
    // were made. Null data leaves an empty entry.
    void KeepBytes(uint32 id, const void* data, uint32 bytes)
    {
        if (id == kNone)
            return;
        const uint8_t* b = static_cast<const uint8_t*>(data);
        bufferBytes[id] = b ? std::vector<uint8_t>(b, b + bytes) : std::vector<uint8_t>();
    }
    // A line is cut after 159 characters. The arguments go through C varargs unchecked, so they
    // must match the format, which is why callers cast ids and enums to int or unsigned.
    template <class... A> void Note(const char* format, A... args)
    {
        char line[160];
        std::snprintf(line, sizeof line, format, args...);
        log.push_back(line);
    }

    void SetKept(int32 x, int32 y, int32 w, int32 h)
    {
        m_viewport[0] = x, m_viewport[1] = y, m_viewport[2] = w, m_viewport[3] = h;
    }
    // The gate for the frame and framebuffer calls: without recordFrames they leave no line, so
    // logs of plain drawing stay free of them.
    template <class... A> void Frame(const char* format, A... args)
    {
        if (recordFrames)
            Note(format, args...);
    }

    static constexpr int32 kNoViewport[4] = {0, 0, 0, 0};
    int32 m_viewport[4] = {0, 0, 0, 0};
    uint32 m_next = 1;
    uint32 m_nextIndexBuffer = 1000;
    // Starts each stack with one matrix, which the pop guard then preserves.
    std::vector<pz::Mat4<float>> m_matrices[3] = {{pz::Mat4<float>()}, {pz::Mat4<float>()}, {pz::Mat4<float>()}};
};

} // namespace qortest
