// The OpenGL back end's resources: textures, buffer objects, framebuffers, render buffers and
// pixel read-back. The GPU object manager registers and counts what these make; the back end
// keeps a record of its render buffers only.
#include <Platform/Alloc/MemMgr.h>
#include <Renderer/GLFunctions.h>
#include <Renderer/OpenGLRenderer.h>
#include <Renderer/RendererTypes.h>
#include <Renderer/TextureManager.h>

#include <algorithm>
#include <cstring>

namespace renderer {

namespace {

// One row ties a renderer format to what GL needs: internalFormat is how GL stores the texels,
// while glFormat and glType describe the caller's bytes. Upload, partial update and read-back
// share the row, so a change here alters the memory layout expected by all three.
struct TColorFormatGL {
    IRenderer::TColorFormat format;
    GLenum internalFormat;
    GLenum glFormat;
    GLenum glType;
};

// The 16-bit float rows travel as half floats: as 32-bit floats GL would read (and glReadPixels
// write) twice the bytes that the format's bit count promises the caller.
const TColorFormatGL kColorFormats[] = {
    {IRenderer::EClr_A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {IRenderer::EClr_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT},
    {IRenderer::EClr_R32F, GL_R32F, GL_RED, GL_FLOAT},
    {IRenderer::EClr_RG16_8_8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {IRenderer::EClr_RG32F, GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {IRenderer::EClr_RG64F, GL_RG32F, GL_RG, GL_FLOAT},
    {IRenderer::EClr_L8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {IRenderer::EClr_RGB16_5_6_5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {IRenderer::EClr_RGB24_8_8_8, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {IRenderer::EClr_RGBA16_4_4_4_4, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {IRenderer::EClr_RGBA16_5_5_5_1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {IRenderer::EClr_LA16_8_8, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {IRenderer::EClr_RGBA32_8_8_8_8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
};

// The result points into the constant table and stays valid for the whole run. Null means that the
// format has no row, so callers must test it before reading any field.
const TColorFormatGL* FindColorFormat(IRenderer::TColorFormat format)
{
    for (const TColorFormatGL& entry : kColorFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

GLenum BufferTarget(EVBOType type)
{
    return type == EVBO_Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
}

// Any filter value other than EFilter_Nearest counts as linear. A linear minFilter with a nearest
// mipFilter gives GL_LINEAR_MIPMAP_NEAREST: smooth within a level, with no blending between
// levels.
GLenum MinFilterToGL(const IRenderer::TTextureParam& param)
{
    const bool linear = param.minFilter != IRenderer::EFilter_Nearest;
    // This must be decided before mipFilter is looked at: a texture with level 0 alone is
    // incomplete in GL under a mipmap filter and would not sample its image.
    if (param.noMipmaps != 0)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (param.mipFilter != IRenderer::EFilter_Nearest)
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

// The distance between two edges in either order, so a rectangle may run up or down: 4 to 10 and
// 10 to 4 both give 6. Equal edges give 0, which callers treat as empty where it matters.
int32 Extent(int32 from, int32 to)
{
    return to >= from ? to - from : from - to;
}

} // namespace

GLenum WrapToGL(IRenderer::TWrapType wrap)
{
    switch (wrap) {
    case IRenderer::EWrap_MirroredRepeat: return GL_MIRRORED_REPEAT;
    case IRenderer::EWrap_Clamp:
    case IRenderer::EWrap_ClampToEdge:
    // GL ES 2.0 has no border clamp, so all three clamp modes share the edge clamp.
    case IRenderer::EWrap_ClampToBorder: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// On false both outputs keep their old values, so the result must be checked before they are used.
bool GetGLColorFormatType(IRenderer::TColorFormat format, uint32& glFormat, uint32& glType)
{
    const TColorFormatGL* entry = FindColorFormat(format);
    if (entry == nullptr)
        return false;
    glFormat = entry->glFormat;
    glType = entry->glType;
    return true;
}

// An unlisted format is not reported here but becomes GL_RGBA; GetGLColorFormatType is the one
// that tells whether a format is known.
uint32 GetGLColorInternalFormat(IRenderer::TColorFormat format)
{
    const TColorFormatGL* entry = FindColorFormat(format);
    return entry != nullptr ? entry->internalFormat : GL_RGBA;
}

// 0 is no GL texture target and stands for "unknown type"; the methods below test for it and then
// make no GL call.
uint32 COpenGLRenderer::TextureTargetToGL(TTextureType type)
{
    switch (type) {
    case ETex_2D: return GL_TEXTURE_2D;
    case ETex_CubeMap: return GL_TEXTURE_CUBE_MAP;
    case ETex_2DArray: return GL_TEXTURE_2D_ARRAY;
    case ETex_3D: return GL_TEXTURE_3D;
    default: return 0;
    }
}

// The bind has to come before the two setters, since glTexParameteri acts on the bound texture and
// takes no id. The texture has no storage yet and is still bound on return; LoadTextureLayer,
// which takes no id either, fills whatever is bound.
uint32 COpenGLRenderer::CreateTexture(const TTextureParam& param)
{
    FlushDrawCallBatcher();
    // If glGenTextures fails and writes nothing, the caller gets kNoGLObject and not a stray
    // value.
    GLuint id = kNoGLObject;
    GL().glGenTextures(1, &id);
    BindTexture(param.type, id);
    SetTextureFiltering(param);
    SetTextureWrapping(param);
    return id;
}

void COpenGLRenderer::BindTexture(TTextureType type, uint32 id)
{
    const GLenum target = TextureTargetToGL(type);
    // kNoGLObject becomes 0 here, so passing it unbinds the target's texture.
    if (target != 0)
        GL().glBindTexture(target, id == kNoGLObject ? 0 : id);
}

void COpenGLRenderer::SetTextureFiltering(const TTextureParam& param)
{
    const GLenum target = TextureTargetToGL(param.type);
    if (target == 0)
        return;
    GL().glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(MinFilterToGL(param)));
    GL().glTexParameteri(target, GL_TEXTURE_MAG_FILTER,
                         param.magFilter != EFilter_Nearest ? GL_LINEAR : GL_NEAREST);
}

void COpenGLRenderer::SetTextureWrapping(const TTextureParam& param)
{
    const GLenum target = TextureTargetToGL(param.type);
    if (target == 0)
        return;
    GL().glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(WrapToGL(param.wrapS)));
    GL().glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(WrapToGL(param.wrapT)));
}

// Fills level 0 of the texture bound to the type's target, one face per call for a cube map. A
// null pixels pointer is allowed: glTexImage2D then reserves storage with undefined contents. The
// size given to GL comes from the expanded image, not from param.
bool COpenGLRenderer::LoadTextureLayer(const TTextureParam& param, uint32 layer, const void* pixels)
{
    const GLenum target = TextureTargetToGL(param.type);
    const TColorFormatGL* format = FindColorFormat(param.format);
    if (target == 0 || format == nullptr)
        return false;
    // GL ES 2.0 has no way to fill these two.
    if (param.type == ETex_2DArray || param.type == ETex_3D)
        return false;
    const uint8* source = static_cast<const uint8*>(pixels);
    const TExpandedImage image = GetExpandedImage(param, source);
    if (source != nullptr && image.pixels == nullptr)
        return false;
    // The six cube face constants are consecutive, so layer must be 0 to 5: layer 0 is +X and
    // layer 3 is -Y. A 2D texture ignores layer.
    const GLenum imageTarget = param.type == ETex_CubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer : GL_TEXTURE_2D;
    GL().glTexImage2D(imageTarget, 0, GLint(format->internalFormat), image.width, image.height, 0, format->glFormat,
                      format->glType, image.pixels);
    // A pointer other than the caller's is a block made for the expansion and is freed here. GL
    // has copied the texels by the time glTexImage2D returns, so nothing reads the block later.
    if (image.pixels != source)
        pz::MemMgr::Instance()->Free(const_cast<uint8*>(image.pixels));
    if (param.noMipmaps == 0)
        GL().glGenerateMipmap(target);
    return true;
}

// Deletes the GL name only; the GPU object manager's record is not touched here. True means that
// the deletion was issued, as GL silently ignores names it does not know.
bool COpenGLRenderer::ReleaseTexture(uint32 id)
{
    if (id == kNoGLObject)
        return false;
    // Batched geometry may still sample it.
    FlushDrawCallBatcher();
    const GLuint name = id;
    GL().glDeleteTextures(1, &name);
    return true;
}

void COpenGLRenderer::UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels)
{
    const TColorFormatGL* entry = FindColorFormat(format);
    if (entry == nullptr)
        return;
    FlushDrawCallBatcher();
    // Setting an active texture through the manager is only a request, so it is carried into GL
    // first; otherwise the upload could land in the texture bound before.
    if (m_pTextureMgr != nullptr)
        m_pTextureMgr->UpdateTextureUnit(m_pTextureMgr->GetActiveTextureUnit(), ETex_2D);
    GL().glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, rect.top, Extent(rect.left, rect.right),
                         Extent(rect.top, rect.bottom), entry->glFormat, entry->glType, pixels);
}

// Copies from the bound framebuffer into the texture's lower-left corner. With left 10 and right 4
// the width is 6 and reading starts at x = 4. The manager's active 2D texture is swapped for the
// copy and put back afterwards, whether the copy ran or not.
bool COpenGLRenderer::CopyFramebufferToTexture(uint32 texture, const pz::Envelope<int32>& rect)
{
    const int32 width = Extent(rect.left, rect.right), height = Extent(rect.top, rect.bottom);
    if (m_pTextureMgr == nullptr || texture == kNoGLObject || width <= 0 || height <= 0)
        return false;
    FlushDrawCallBatcher();
    const uint32 previous = m_pTextureMgr->GetActiveTexture(ETex_2D);
    // An id the manager does not hold as a 2D texture leaves the request as it was.
    m_pTextureMgr->SetActiveTexture(texture);
    // SetActiveTexture returns nothing, so reading the request back is how a refused id is
    // noticed. In that case no copy is made and the method returns false.
    const bool held = m_pTextureMgr->GetActiveTexture(ETex_2D) == texture;
    if (held) {
        m_pTextureMgr->UpdateTextureUnit(m_pTextureMgr->GetActiveTextureUnit(), ETex_2D);
        GL().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, std::min(rect.left, rect.right),
                                 std::min(rect.top, rect.bottom), width, height);
    }
    // Only requested again: the next draw binds it.
    if (previous == kNoGLObject)
        m_pTextureMgr->ResetActiveTexture(ETex_2D);
    else
        m_pTextureMgr->SetActiveTexture(previous);
    return held;
}

namespace {

// One pixel of RGBA bytes written in a read-back format; GL rounds to the nearest step as well.
void PackRGBA(const uint8* rgba, IRenderer::TColorFormat format, uint8* out)
{
    if (format == IRenderer::EClr_RGB24_8_8_8) {
        out[0] = rgba[0], out[1] = rgba[1], out[2] = rgba[2];
        return;
    }
    // Adding 127, about half of 255, turns the truncating division into rounding: 128 scaled to 31
    // gives (3968 + 127) / 255 = 16, where plain truncation gives 15. 255 gives exactly max, so a
    // channel cannot spill into its neighbour's bits.
    const auto to = [](uint8 c, unsigned max) { return (unsigned(c) * max + 127) / 255; };
    // Red takes the top five bits, green the middle six and blue the low five: 255, 0, 0 becomes
    // 0xF800.
    const uint16 packed = uint16(to(rgba[0], 31) << 11 | to(rgba[1], 63) << 5 | to(rgba[2], 31));
    // memcpy places no alignment demand on the caller's buffer and keeps the host's byte order, as
    // GL does for a packed short.
    std::memcpy(out, &packed, sizeof packed);
}

} // namespace

// OpenGL ES reads RGBA bytes only (its one other pair is the driver's choice): RGB rows are read
// as RGBA in strips through a stack buffer and packed, so that no allocation can fail here.
void COpenGLRenderer::ReadPixelsAsRGBA(const pz::Envelope<int32>& rect, TColorFormat format, void* pixels)
{
    const int32 width = Extent(rect.left, rect.right), height = Extent(rect.top, rect.bottom);
    if (width <= 0 || height <= 0)
        return;
    const std::size_t bytesPerPixel = format == EClr_RGB24_8_8_8 ? 3 : 2;
    constexpr int32 kStripPixels = 4096;
    uint8 strip[kStripPixels * 4];
    uint8* out = static_cast<uint8*>(pixels);
    // Strips hold at most 4096 pixels. A width of 300 is read at full width, 4096 / 300 = 13 rows
    // at a time; a width of 5000 is read one row at a time, in pieces of 4096 and 904 columns.
    const int32 stripWidth = width < kStripPixels ? width : kStripPixels;
    const int32 rowsPerStrip = width < kStripPixels ? kStripPixels / width : 1;
    for (int32 row = 0; row < height; row += rowsPerStrip) {
        const int32 rows = height - row < rowsPerStrip ? height - row : rowsPerStrip;
        for (int32 column = 0; column < width; column += stripWidth) {
            const int32 columns = width - column < stripWidth ? width - column : stripWidth;
            // RGBA rows are multiples of 4 bytes, so a pack alignment of 4 adds no padding and the
            // strip can be indexed by columns alone.
            GL().glReadPixels(rect.left + column, rect.top + row, columns, rows, GL_RGBA, GL_UNSIGNED_BYTE, strip);
            // The strip is indexed by its own column count, the output by the full width: at width
            // 5000, row 1, column 4096 goes to pixel 9096. The std::size_t casts keep large
            // offsets out of 32-bit arithmetic.
            for (int32 y = 0; y < rows; ++y)
                for (int32 x = 0; x < columns; ++x)
                    PackRGBA(strip + (std::size_t(y) * columns + x) * 4, format,
                             out + ((std::size_t(row) + y) * width + column + x) * bytesPerPixel);
        }
    }
}

// False means an unlisted format, with pixels left untouched. True says only that the read was
// issued; GL errors are not queried.
bool COpenGLRenderer::ReadPixels(const pz::Envelope<int32>& rect, TColorFormat format, void* pixels)
{
    const TColorFormatGL* entry = FindColorFormat(format);
    if (entry == nullptr)
        return false;
    if ((format == EClr_RGB24_8_8_8 || format == EClr_RGB16_5_6_5) && GL().IsOpenGLES()) {
        ReadPixelsAsRGBA(rect, format, pixels);
        return true;
    }
    // Callers size their buffers for unpadded rows (3w or 2w bytes); GL's pack alignment of 4
    // would write past them for odd widths.
    GL().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GL().glReadPixels(rect.left, rect.top, Extent(rect.left, rect.right), Extent(rect.top, rect.bottom),
                      entry->glFormat, entry->glType, pixels);
    // Pack alignment is context-wide state, so GL's default of 4 is put back for later reads. It
    // is not a saved value: code that needs another alignment must set it again.
    GL().glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return true;
}

// Ends with nothing bound to the target, because while a buffer is bound GL takes vertex and index
// pointers as offsets into it. A null data pointer reserves size bytes without filling them.
uint32 COpenGLRenderer::CreateVBO(EVBOType type, const void* data, uint32 size)
{
    const GLenum target = BufferTarget(type);
    GLuint id = kNoGLObject;
    GL().glGenBuffers(1, &id);
    GL().glBindBuffer(target, id);
    GL().glBufferData(target, GLsizeiptr(size), data, GL_STATIC_DRAW);
    GL().glBindBuffer(target, 0);
    return id;
}

// offset and size are in bytes and must stay within the size given to CreateVBO: GL rejects a
// range beyond it and writes nothing. As in CreateVBO, the target is left unbound.
void COpenGLRenderer::UpdateVBO(uint32 id, EVBOType type, const void* data, uint32 offset, uint32 size)
{
    if (id == kNoGLObject)
        return;
    const GLenum target = BufferTarget(type);
    GL().glBindBuffer(target, id);
    GL().glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    GL().glBindBuffer(target, 0);
}

// Unlike BindTexture, this ignores kNoGLObject and keeps the current binding; id 0 is what
// unbinds.
void COpenGLRenderer::BindVBO(EVBOType type, uint32 id)
{
    if (id != kNoGLObject)
        GL().glBindBuffer(BufferTarget(type), id);
}

bool COpenGLRenderer::ReleaseVBO(uint32 id)
{
    if (id == kNoGLObject)
        return false;
    const GLuint name = id;
    GL().glDeleteBuffers(1, &name);
    return true;
}

// Attachments apply to the bound framebuffer, so the new one is bound first. A field holding
// kNoGLObject skips its attachment.
uint32 COpenGLRenderer::LoadFramebuffer(const TFramebufferParam& param)
{
    GLuint id = kNoGLObject;
    GL().glGenFramebuffers(1, &id);
    GL().glBindFramebuffer(GL_FRAMEBUFFER, id == 0 ? GL().DefaultFramebufferObject() : id);
    if (param.colorTexture != kNoGLObject)
        GL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, param.colorTexture, 0);
    if (param.depthBuffer != kNoGLObject)
        GL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, param.depthBuffer);
    if (param.stencilBuffer != kNoGLObject)
        GL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, param.stencilBuffer);
    // Drawing goes back to the screen's framebuffer if one is known; otherwise the new framebuffer
    // stays bound. A screen id of 0 stands for the host's default framebuffer, whose GL name need
    // not be 0.
    if (m_screenFramebuffer != kNoGLObject)
        GL().glBindFramebuffer(GL_FRAMEBUFFER,
                               m_screenFramebuffer == 0 ? GL().DefaultFramebufferObject() : m_screenFramebuffer);
    return id;
}

// Attached textures and render buffers survive this call and must be released by their own
// methods.
bool COpenGLRenderer::ReleaseFramebuffer(uint32 id)
{
    if (id == kNoGLObject)
        return false;
    const GLuint name = id;
    GL().glDeleteFramebuffers(1, &name);
    return true;
}

uint32 COpenGLRenderer::CreateRenderBuffer()
{
    GLuint id = kNoGLObject;
    GL().glGenRenderbuffers(1, &id);
    // A record the map cannot take leaves the buffer to its owner alone: it still gets its id.
    if (m_renderBuffers.find(id) == m_renderBuffers.end())
        m_renderBuffers.insert(pz::pair<const uint32, uint32>(id, id));
    return id;
}

// glRenderbufferStorage sizes the bound buffer, hence the bind. On GL ES 2.0 width and height must
// match the framebuffer's other attachments, or it is incomplete.
uint32 COpenGLRenderer::CreateRenderBufferStorage(GLenum internalFormat, int32 width, int32 height)
{
    const uint32 id = CreateRenderBuffer();
    GL().glBindRenderbuffer(GL_RENDERBUFFER, id);
    GL().glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return id;
}

uint32 COpenGLRenderer::CreateDepthBuffer(int32 width, int32 height)
{
    return CreateRenderBufferStorage(GL_DEPTH_COMPONENT16, width, height);
}

uint32 COpenGLRenderer::CreateStencilBuffer(int32 width, int32 height)
{
    return CreateRenderBufferStorage(GL_STENCIL_INDEX8, width, height);
}

// Callers make separate depth and stencil buffers; stencil stays as it was.
uint32 COpenGLRenderer::CreateDepthStencilBuffer(int32, int32, uint32&)
{
    return kNoGLObject;
}

// Off the render thread nothing is deleted and the record is kept, so the caller still owns the
// buffer and can repeat the call on the render thread.
bool COpenGLRenderer::DeleteRenderBuffer(uint32 id)
{
    if (!IsRenderThread() || id == kNoGLObject)
        return false;
    const GLuint name = id;
    GL().glDeleteRenderbuffers(1, &name);
    // GL may hand the freed name out again, so the record must not outlive the buffer.
    m_renderBuffers.erase(id);
    return true;
}

// The core's creations go to the GPU object manager, which registers and counts them.
uint32 COpenGLRenderer::LoadTexture(const TTextureParam& param, const pz::StringW* path, TImageFileFormat format,
                                    pz::Offscreen::PColorDepth depth)
{
    // The manager exists once Init or RegisterObserver has made it. Until then each of these
    // creation methods makes nothing and returns kNoGLObject.
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadTexture(param, path, format, depth) : kNoGLObject;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam& param, pz::Stream* stream, TImageFileFormat format,
                                    pz::Offscreen::PColorDepth depth)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadTexture(param, stream, format, depth) : kNoGLObject;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam& param, const pz::Offscreen* image)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadTexture(param, image) : kNoGLObject;
}

uint32 COpenGLRenderer::LoadTexture(const TTextureParam& param, const void** layers)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadTexture(param, layers) : kNoGLObject;
}

// Callers of the renderer use this one; LoadFramebuffer above makes the bare GL object without
// registering it.
uint32 COpenGLRenderer::CreateFramebuffer(const TFramebufferParam& param)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadFramebuffer(param) : kNoGLObject;
}

// Goes through the manager and not straight to CreateVBO, since UpdateBuffer, DeleteBuffer and
// SetActiveVertexBuffer hand their ids to the manager too. size is in bytes.
uint32 COpenGLRenderer::CreateVertexBuffer(const void* data, uint32 size)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadBufferObject(EVBO_Vertex, data, size) : kNoGLObject;
}

uint32 COpenGLRenderer::CreateIndexBuffer(const void* data, uint32 size)
{
    return m_pTextureMgr != nullptr ? m_pTextureMgr->LoadBufferObject(EVBO_Index, data, size) : kNoGLObject;
}

} // namespace renderer
