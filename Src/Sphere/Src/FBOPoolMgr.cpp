// The framebuffer and texture pool: linear scans over short lists, one 16-bit compare per entry.
#include <Sphere/FBOPoolMgr.h>

#include <Platform/Utils/System.h>
#include <Sphere/Layers/DataImageClear.h>

#include <map>

namespace {

using R = renderer::IRenderer;

constexpr uint32 kNoPoolObject = 0xFFFFFFFF;

// log2 of a power of two by the de Bruijn multiply.
uint32 Log2OfPowerOfTwo(uint32 v)
{
    static const uint8 kTable[32] = {0,  1,  28, 2,  29, 14, 24, 3, 30, 22, 20, 15, 25, 17, 4,  8,
                                     31, 27, 13, 23, 21, 19, 16, 7, 26, 12, 18, 6,  11, 5,  10, 9};
    return kTable[uint32(v * 0x077CB531u) >> 27];
}

uint32 ColorClass(R::TColorFormat format)
{
    switch (format) {
    case R::EClr_RGBA16_5_5_5_1:
        return 1;
    case R::EClr_RGB24_8_8_8:
        return 2;
    case R::EClr_RGB16_5_6_5:
        return 3;
    case R::EClr_R32F:
        return 4;
    default:
        return 0;
    }
}

// Rebuilds list in order, keeping the locked entries and the first n unlocked ones of each key;
// destroy is called on every entry dropped.
template <class TItem, class TDestroy> void Compact(pz::vector<TItem>& list, int n, TDestroy destroy)
{
    std::map<uint16, int> unlockedPerKey;
    pz::vector<TItem> kept;
    kept.reserve(list.size());
    if (kept.is_alloc_failed())
        return; // a partial copy would lose locked entries
    for (TItem& item : list) {
        if (!item.bLocked && ++unlockedPerKey[item.key] > n) {
            destroy(item);
            continue;
        }
        kept.push_back(item);
    }
    list.swap(kept);
}

bool HoldsObject(const NCFBOPoolMgr::TTexItem& item) { return item.textureId != kNoPoolObject; }
bool HoldsObject(const NCFBOPoolMgr::TFBOItem& item)
{
    return item.textureId != kNoPoolObject || item.framebufferId != kNoPoolObject;
}

// The first unlocked entry of the key, locked; else a new locked entry made by create, returned
// even when creation failed or the list could not grow. An entry without any object is not
// recorded: its ids cannot be released, so every retry of a refused creation would leave one more.
template <class TItem, class TCreate> TItem Take(pz::vector<TItem>& list, uint16 key, TCreate create)
{
    for (TItem& item : list) {
        if (item.key == key && !item.bLocked) {
            item.bLocked = true;
            return item;
        }
    }
    TItem item;
    create(item);
    item.bLocked = true;
    if (HoldsObject(item))
        list.push_back(item);
    return item;
}

} // namespace

NCFBOPoolMgr::NCFBOPoolMgr()
{
    ResetDepthStencilBuffers();
}

NCFBOPoolMgr::~NCFBOPoolMgr()
{
    Dispose();
}

bool NCFBOPoolMgr::Create()
{
    if (m_pRenderer != nullptr)
        m_pRenderer->RegisterObserver(this);
    m_Textures.reserve(50);
    m_Framebuffers.reserve(100);
    ResetDepthStencilBuffers();
    return true;
}

void NCFBOPoolMgr::Dispose()
{
    if (m_pRenderer != nullptr)
        m_pRenderer->UnregisterObserver(this);
    for (TTexItem& item : m_Textures)
        DestroyTexture(item);
    for (TFBOItem& item : m_Framebuffers)
        DestroyFramebuffer(item);
    m_Textures.clear();
    m_Framebuffers.clear();
    ResetDepthStencilBuffers();
}

void NCFBOPoolMgr::ContextReset()
{
    m_Textures.clear();
    m_Framebuffers.clear();
    ResetDepthStencilBuffers();
}

void NCFBOPoolMgr::ResetDepthStencilBuffers()
{
    for (int64& slot : m_DepthStencil)
        slot = -1;
}

uint16 NCFBOPoolMgr::MakeKey(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter)
{
    return uint16((Log2OfPowerOfTwo(uint32(size.x)) & 0xF) << 12 | (Log2OfPowerOfTwo(uint32(size.y)) & 0xF) << 8 |
                  ColorClass(format) << 4 | (uint32(filter) & 0xF));
}

uint32 NCFBOPoolMgr::LoadPoolTexture(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter)
{
    R::TTextureParam param;
    param.width = size.x;
    param.height = size.y;
    param.format = format;
    param.minFilter = filter;
    param.magFilter = filter;
    const void* noPixels[1] = {nullptr};
    return m_pRenderer->LoadTexture(param, noPixels);
}

bool NCFBOPoolMgr::CreateTexture(TTexItem& item, const pz::Vec2<int>& size, TColorFormat format, TFilterType filter)
{
    DestroyTexture(item);
    item.textureId = LoadPoolTexture(size, format, filter);
    item.key = MakeKey(size, format, filter);
    return item.textureId != kNoPoolObject;
}

bool NCFBOPoolMgr::CreateFramebuffer(TFBOItem& item, const pz::Vec2<int>& size, TColorFormat format,
                                     TFilterType filter)
{
    // A texture left by a refused framebuffer is reused as it is.
    if (IsValidId(item.framebufferId))
        DestroyFramebuffer(item);
    if (item.textureId == kNoPoolObject) {
        // Creating a texture binds it: the caller's binding is put back.
        const uint32 previous = m_pRenderer->GetActiveTexture(R::ETex_2D);
        item.textureId = LoadPoolTexture(size, format, filter);
        m_pRenderer->SetActiveTexture(previous);
    }
    R::TFramebufferParam param;
    param.colorTexture = item.textureId;
    item.framebufferId = m_pRenderer->CreateFramebuffer(param);
    m_pRenderer->ResetFlag(R::EFlg_DepthTest);
    m_pRenderer->ResetFlag(R::EFlg_StencilTest);
    item.key = MakeKey(size, format, filter);
    return item.textureId != kNoPoolObject && item.framebufferId != kNoPoolObject;
}

void NCFBOPoolMgr::DestroyTexture(TTexItem& item)
{
    if (IsValidId(item.textureId))
        m_pRenderer->DeleteTexture(item.textureId);
    item.textureId = kNoPoolObject;
}

void NCFBOPoolMgr::DestroyFramebuffer(TFBOItem& item)
{
    if (IsValidId(item.framebufferId))
        m_pRenderer->DeleteFramebuffer(item.framebufferId);
    item.framebufferId = kNoPoolObject;
    // Also when the framebuffer was refused: else its texture would outlive the entry.
    if (IsValidId(item.textureId))
        m_pRenderer->DeleteTexture(item.textureId);
    item.textureId = kNoPoolObject;
}

NCFBOPoolMgr::TTexItem NCFBOPoolMgr::GetTexture(const pz::Vec2<int>& size, TColorFormat format, TFilterType filter)
{
    return Take(m_Textures, MakeKey(size, format, filter),
                [&](TTexItem& item) { CreateTexture(item, size, format, filter); });
}

NCFBOPoolMgr::TFBOItem NCFBOPoolMgr::GetFramebuffer(const pz::Vec2<int>& size, TColorFormat format,
                                                    TFilterType filter)
{
    const TFBOItem item = Take(m_Framebuffers, MakeKey(size, format, filter),
                               [&](TFBOItem& made) { CreateFramebuffer(made, size, format, filter); });
    // A fresh texture holds whatever the GPU memory held, a reused one its last user's frame:
    // the data images read it before they first draw, so it starts as no data (all zero).
    if (IsValidId(item.framebufferId))
        ClearDataImage(m_pRenderer, item.framebufferId);
    return item;
}

void NCFBOPoolMgr::ReleaseTexture(uint32 texture)
{
    if (texture == kNoPoolObject)
        return;
    for (TTexItem* it = m_Textures.begin(); it != m_Textures.end(); ++it) {
        if (it->textureId != texture)
            continue;
        TTexItem* listItem = it;
        PZ_ASSERT((*listItem).bLocked);
        DestroyTexture(*it);
        m_Textures.erase(it);
        return;
    }
}

void NCFBOPoolMgr::ReleaseFramebuffer(uint32 texture, uint32 framebuffer)
{
    if (texture == kNoPoolObject && framebuffer == kNoPoolObject)
        return;
    for (TFBOItem* it = m_Framebuffers.begin(); it != m_Framebuffers.end(); ++it) {
        if (it->framebufferId == framebuffer && it->textureId == texture) {
            DestroyFramebuffer(*it);
            m_Framebuffers.erase(it);
            return;
        }
    }
}

void NCFBOPoolMgr::CompactPool()
{
    const int64 now = pz::System::GetTimeEllapsedFrom(0);
    if (now - m_nLastCompaction < 5000)
        return;
    m_nLastCompaction = now;
    CompactFramebufferPool(4);
    CompactTexturePool(8);
}

void NCFBOPoolMgr::CompactFramebufferPool(int keptPerKey)
{
    Compact(m_Framebuffers, keptPerKey, [this](TFBOItem& item) { DestroyFramebuffer(item); });
}

void NCFBOPoolMgr::CompactTexturePool(int keptPerKey)
{
    Compact(m_Textures, keptPerKey, [this](TTexItem& item) { DestroyTexture(item); });
}
