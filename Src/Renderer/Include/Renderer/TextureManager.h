#pragma once
// renderer::CGPUObjectManager: the renderer's bookkeeper of GL objects. It registers every
// texture, buffer object and framebuffer under its GL name with the bytes it is counted for,
// releases deleted objects on the render thread at frame start, keeps the texture-unit table so
// that binds happen lazily, skips repeated buffer and framebuffer binds, and tells the rendering
// listeners about a context reset. It makes no GL call itself: it drives the back-end operations
// of its renderer.
#include <Platform/Containers/mbuffer.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>
#include <Renderer/IRenderer.h>
#include <Renderer/RendererTypes.h>

namespace renderer {

class CRenderer;
class IRenderingListener;

class CGPUObjectManager : public pzAlloc {
public:
    using TTextureType = IRenderer::TTextureType;
    using TTextureParam = IRenderer::TTextureParam;

    // The kinds, as the registration warning prints them.
    enum : uint32 { EObj_Texture = 0, EObj_Buffer = 1, EObj_Framebuffer = 2 };

    struct TTexture {
        uint32 m_objectType = EObj_Texture;
        uint32 m_id = 0xFFFFFFFF; // GL name, registry key and the callers' id
        uint64 m_size = 0;        // bytes counted
        uint32 m_textureType = IRenderer::ETex_2D;
    };

    struct TBufferObject {
        uint32 m_objectType = EObj_Buffer;
        uint32 m_id = 0xFFFFFFFF;
        uint64 m_size = 0;
        uint32 m_isIndexBuffer = 0; // 1 for every EVBOType but EVBO_Vertex
    };

    struct TFramebuffer {
        uint32 m_objectType = EObj_Framebuffer;
        uint32 m_id = 0xFFFFFFFF;
        uint64 m_size = 0;
    };

    template <class T> struct TObjectData {
        pz::map<uint32, T> m_objects; // by GL name
        pz::deque<T> m_deletionList;  // oldest first
        // Registered and still pending records; a record leaves it when its GL object goes.
        uint64 m_memoryUsed = 0;
    };

    // Per texture type: what the next draw needs and what GL has bound; 0xFFFFFFFF is none.
    struct TTextureUnit {
        uint32 m_requested[4];
        uint32 m_bound[4];
    };

    explicit CGPUObjectManager(CRenderer* renderer);
    // Releases no GL object: the owner has released them before.
    ~CGPUObjectManager();
    CGPUObjectManager(const CGPUObjectManager&) = delete;
    CGPUObjectManager& operator=(const CGPUObjectManager&) = delete;

    // The registration step of every creation: counts the bytes, then registers. Answers the id,
    // or 0xFFFFFFFF when it is already registered (its bytes stay counted). A record the map
    // cannot take still answers its id and stays unregistered.
    template <class TObj> uint32 AddObjectToMap(const TObj& object);

    // Deletion requests, from any thread that holds the engine lock: no GL call; true when the id
    // was registered (and false when the list cannot take it: the object then stays registered).
    // The GL object goes at the next DeleteRegisteredObjects.
    bool DeleteTexture(uint32 id);
    bool DeleteBufferObject(uint32 id);
    bool DeleteFramebuffer(uint32 id);
    // Render thread: releases every pending object in GL.
    void DeleteRegisteredObjects();
    // The context is gone: forgets the pending objects without GL calls.
    void ClearDeletionLists();
    // Makes every registered object pending and lets the back end drop its own GL objects.
    void CleanAllObjects(bool deleteGLObjects);

    // Creation, on the render thread: each answers the new object's id (its GL name), registered
    // and counted, or 0xFFFFFFFF; a texture whose layer fails is released at once. The sources
    // hold one entry per layer (a cube map's six, a 2D array's layer count); a stream holds the
    // layers' images one after another, BMP or JPEG only.
    uint32 LoadTexture(const TTextureParam& param, const pz::StringW* paths, TImageFileFormat format,
                       pz::Offscreen::PColorDepth depth);
    uint32 LoadTexture(const TTextureParam& param, pz::Stream* stream, TImageFileFormat format,
                       pz::Offscreen::PColorDepth depth);
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen* images);
    uint32 LoadTexture(const TTextureParam& param, const void** layers);
    // An empty texture, bound on the active unit; neither registered nor counted.
    uint32 CreateTexture(const TTextureParam& param);
    // One layer of the bound texture. Images of 16, 24 and 32 bits feed 2D textures and cube
    // faces; other depths are refused.
    bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const pz::Offscreen& image);
    bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const pz::StringW& path, TImageFileFormat format,
                          pz::Offscreen::PColorDepth depth);
    bool LoadTextureLayer(const TTextureParam& param, uint32 layer, pz::Stream* stream, TImageFileFormat format,
                          pz::Offscreen::PColorDepth depth);
    bool LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* data);
    uint32 LoadBufferObject(EVBOType type, const void* data, uint32 size);
    uint32 LoadFramebuffer(const IRenderer::TFramebufferParam& param);
    // The bytes a layer is counted for: rows padded to 4 bytes.
    static uint64 LayerBytes(int32 width, int32 height, uint32 bitsPerPixel);

    // Listeners register and unregister from any thread, under the listener lock.
    void RegisterObserver(IRenderingListener* listener);
    void UnregisterObserver(IRenderingListener* listener);
    // Tells every listener of a context reset, then forgets every binding. ContextReset runs under
    // the listener lock (so a listener cannot be freed mid-call); a listener must not wait there
    // for a lock that another thread may hold while it registers or unregisters: that deadlocks.
    void NotifyObservers();

    // Unit 0 is a new table's first entry; a table that cannot be had leaves 0 units.
    void SetTextureUnitsCount(uint32 count);
    uint32 GetTextureUnitsCount() const { return uint32(m_textureUnits.size()); }
    // Null past the unit count.
    const TTextureUnit* GetTextureUnit(uint32 unit) const;
    void SetActiveTextureUnit(uint32 unit);
    uint32 GetActiveTextureUnit() const { return m_activeTextureUnit; }
    // Records the texture for the active unit; bound at the next unit update.
    void SetActiveTexture(uint32 id);
    void ResetActiveTexture(TTextureType type);
    // The active unit's requested texture of the type, 0xFFFFFFFF for none.
    uint32 GetActiveTexture(TTextureType type) const;
    void UpdateTextureUnit(uint32 unit);
    void UpdateTextureUnit(uint32 unit, TTextureType type);
    // force: rebinds every unit in use (GL's bindings are not trusted); answers true. Otherwise
    // binds only what differs and answers whether anything was bound.
    bool UpdateAllTextureUnits(bool force);
    bool AllTextureUnitsUpdated() const;

    void SetActiveVertexBuffer(uint32 id);
    void ResetActiveVertexBuffer();
    uint32 GetActiveVertexBuffer() const { return m_activeVertexBuffer; }
    void SetActiveIndexBuffer(uint32 id);
    void ResetActiveIndexBuffer();
    uint32 GetActiveIndexBuffer() const { return m_activeIndexBuffer; }
    // Writes what fits into the buffer from offset on; leaves no buffer bound in GL.
    void UpdateBuffer(uint32 id, const void* data, uint32 offset, uint32 size);

    // 0xFFFFFFFF is the screen framebuffer.
    void SetActiveFramebuffer(uint32 id);
    void SetDefaultFramebuffer();
    uint32 GetActiveFramebuffer() const { return m_activeFramebuffer; }

    uint64 GetCurMemoryUsed() const;
    uint64 GetTextureMemoryUsed() const { return m_textures.m_memoryUsed; }
    uint64 GetBufferMemoryUsed() const { return m_buffers.m_memoryUsed; }
    uint64 GetMaxMemoryUsed() const { return m_maxMemoryUsed; }
    void AdjustMaxMemoryUse();
    void PrintPeakMemoryUse() const;

private:
    TObjectData<TTexture>& DataOf(const TTexture*) { return m_textures; }
    TObjectData<TBufferObject>& DataOf(const TBufferObject*) { return m_buffers; }
    TObjectData<TFramebuffer>& DataOf(const TFramebuffer*) { return m_framebuffers; }
    template <class TObject> bool AddObjectToDeletionList(TObjectData<TObject>& data, uint32 id);
    template <class TObject, class TRelease> void ReleasePending(TObjectData<TObject>& data, TRelease release);
    template <class TObject> static void ForgetPending(TObjectData<TObject>& data);
    // Moves the record at it to the back of the list and advances it; false, the record staying
    // registered, when the list cannot grow.
    template <class TObject>
    static bool MoveToDeletionList(TObjectData<TObject>& data, typename pz::map<uint32, TObject>::iterator& it);
    template <class TObject> static void MoveAllToDeletionList(TObjectData<TObject>& data);
    uint32 UnitsInUse() const;
    TTextureUnit* ActiveUnit();
    const TTextureUnit* ActiveUnit() const;
    // A released name must not stay in the table: binding it again would make GL create a new,
    // empty texture under that name that nothing would ever delete.
    void ForgetTexture(uint32 id);
    void BindUnitType(uint32 unit, uint32 type);
    // Binds a registered buffer of the kind unless it is active already; false when there is none.
    bool BindBuffer(uint32& active, uint32 id, uint32 isIndexBuffer);

    // Creates the texture and uploads its layers through upload(layer) in the order of its type
    // (cube faces and 2D-array layers from the last down, or from 0 up in stream order).
    template <class TUpload> uint32 LoadTextureLayers(const TTextureParam& param, bool streamOrder, TUpload upload);

    CRenderer* m_renderer;
    TObjectData<TTexture> m_textures;
    TObjectData<TBufferObject> m_buffers;
    TObjectData<TFramebuffer> m_framebuffers;
    pz::set<IRenderingListener*> m_observers;
    pz::ThreadSync m_observersSync;
    uint32 m_activeVertexBuffer = 0xFFFFFFFF;
    uint32 m_activeIndexBuffer = 0xFFFFFFFF;
    uint32 m_activeFramebuffer = 0xFFFFFFFF;
    uint64 m_maxMemoryUsed = 0;
    uint32 m_activeTextureUnit = 0xFFFFFFFF;
    uint32 m_lastTextureType = 0;
    uint32 m_glTextureUnit = 0xFFFFFFFF;
    pz::mbuffer<TTextureUnit> m_textureUnits;
    uint32 m_maxUsedTextureUnit = 0;
    uint64 m_loadedLayerBytes = 0; // of the texture being loaded
};

} // namespace renderer
