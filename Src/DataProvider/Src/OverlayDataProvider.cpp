/*
 * Keeps the overlay's info, icons and listener, and turns raw tile data into tile features. The
 * info comes from the cache's custom info record and is read and rewritten under m_sync, while the
 * listener has its own lock, m_listenerSync. Calls into the listener go through a CListenerCall,
 * which counts them so that SetListener can wait until the old listener is no longer in use on
 * other threads. Process picks one of two tile layouts by the info's version, so the info should
 * be decoded before tiles arrive.
 */
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>

#include <Platform/IO/Log.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace dp {

// Takes the listener and registers the call in one locked step, so SetListener either sees the
// call or has already replaced the listener. Without a listener nothing is counted, and the
// destructor has nothing to undo.
COverlayDataProvider::CListenerCall::CListenerCall(const COverlayDataProvider& provider) : m_provider(provider)
{
    std::lock_guard<std::mutex> lock(provider.m_listenerSync);
    m_listener = provider.m_listener;
    m_epoch = provider.m_listenerEpoch;
    m_thread = std::this_thread::get_id();
    if (m_listener)
        ++provider.m_listenerCalls[m_epoch][m_thread];
}

COverlayDataProvider::CListenerCall::~CListenerCall()
{
    if (!m_listener)
        return;
    std::lock_guard<std::mutex> lock(m_provider.m_listenerSync);
    auto found = m_provider.m_listenerCalls.find(m_epoch);
    if (found == m_provider.m_listenerCalls.end())
        return;
    auto thread = found->second.find(m_thread);
    // Calls can nest on one thread: two in the same epoch count to 2, and only the end of the
    // outer one removes the entry and wakes the waiters.
    if (thread == found->second.end() || --thread->second != 0)
        return;
    found->second.erase(thread);
    if (found->second.empty())
        m_provider.m_listenerCalls.erase(found);
    m_provider.m_listenerIdle.notify_all();
}

COverlayDataProvider::COverlayDataProvider()
    : m_symbolCustomization(new COverlaySymbolCustomization(this)),
      m_polylineCustomization(new COverlayPolylineCustomization(this)),
      m_polygonCustomization(new COverlayPolygonCustomization(this))
{
}

COverlayDataProvider::~COverlayDataProvider()
{
    m_overlayCache.reset();
    m_icons.clear();
    // The constructor made these three with new, and the provider owns them.
    delete m_symbolCustomization;
    delete m_polylineCustomization;
    delete m_polygonCustomization;
}

// On return no other thread is still inside a call that began with the previous listener, so its
// owner may then destroy it. The caller must hold no lock that a running listener call needs, or
// the wait does not end.
void COverlayDataProvider::SetListener(IListener* listener)
{
    std::unique_lock<std::mutex> lock(m_listenerSync);
    m_listener = listener;
    // Calls taken from here on carry the new epoch and are not waited for. If the epoch goes from
    // 4 to 5, the wait is for entries under 4 and below.
    const uint64 epoch = ++m_listenerEpoch;
    const std::thread::id self = std::this_thread::get_id();
    // A call on this thread is the one that changes the listener (an owner that goes from inside
    // a listener call): it cannot end while this waits, so only the other threads' calls are
    // waited for.
    const bool insideListenerCall = CallsBefore(epoch, self, true);
    PZ_ASSERT(!insideListenerCall);
    // Calls that took the listener before the change may still be inside it.
    m_listenerIdle.wait(lock, [&] { return !CallsBefore(epoch, self, false); });
}

// Tells whether a call older than epoch is running: on the given thread with onThread true, on a
// different one with false. The caller holds m_listenerSync. The loop stops at the first entry not
// below epoch, so it relies on the calls being ordered by epoch.
bool COverlayDataProvider::CallsBefore(uint64 epoch, std::thread::id thread, bool onThread) const
{
    for (auto calls = m_listenerCalls.begin(); calls != m_listenerCalls.end() && calls->first < epoch; ++calls)
        for (const auto& caller : calls->second)
            if ((caller.first == thread) == onThread)
                return true;
    return false;
}

void COverlayDataProvider::OnDatasetReady(bool ready)
{
    CDataProvider::OnDatasetReady(ready);
    // Forced, because the info in memory may belong to the previous dataset. The listener is told
    // afterwards, so that it finds the new info if the decode succeeded.
    DecodeOverlayInfo(true);
    CListenerCall call(*this);
    if (call)
        call->OnNewDatasetFinish();
}

void COverlayDataProvider::Init(TSourceId source, TParamId param)
{
    CDataProvider::Init(source, param);
    // Has to be set before the decode, as ReadCustomInfo reads from m_overlayCache.
    m_overlayCache = CDataProvider::GetCache();
    DecodeOverlayInfo(false);
}

TTileLevel COverlayDataProvider::GetReduceLevel()
{
    pz::ThreadSyncLock lock(m_sync);
    return m_info.GetMaxTilesLvl();
}

bool COverlayDataProvider::ApplyDataProcessExceptions(const ITileObject& item, uint32 kind, void* out)
{
    // Only kinds with bit 0 or bit 1 set reach the listener: 1, 2 and 3 do, 4 does not. out must
    // then point to a pz::Size<int>.
    if ((kind & 3u) == 0)
        return false;
    CListenerCall call(*this);
    return call && call->OverlayDataProcessExceptions(item, *static_cast<pz::Size<int>*>(out));
}

COverlayDataProvider::EState COverlayDataProvider::DecodeOverlayInfo(bool force)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        // A non-zero id marks info that is already decoded. The lock is let go before the cache is
        // read, so users of the info do not wait for that read.
        if (m_info.GetId() != 0 && !force)
            return eDecoded;
    }
    pz::BinMem stream;
    if (!ReadCustomInfo(stream))
        return eNotAvailable;
    pz::ThreadSyncLock lock(m_sync);
    if (m_info.DecodeProviderInfo(stream, pz::System::GetInterfaceLanguage().ToString()))
        return eDecoded;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
        .LogA("<%s><%s> error, could not decode overlay info", "DataProvider", PZ_FUNC_NAME);
    return eDecodeFailed;
}

bool COverlayDataProvider::ReadCustomInfo(pz::BinMem& stream) const
{
    // A copy of the pointer keeps the cache alive for the length of the read.
    const pz::shared_ptr<cache::ICache> cache = m_overlayCache;
    return cache && cache->GetCustomInfo(stream) && stream.SeekStart();
}

bool COverlayDataProvider::IsOverlayInfoAvailable() const
{
    pz::BinMem scratch;
    return ReadCustomInfo(scratch);
}

COverlayDataProvider::EState COverlayDataProvider::LanguageChanged(const pz::StringA& language)
{
    pz::BinMem stream;
    if (!ReadCustomInfo(stream))
        return eNotAvailable;
    // Only the translations are decoded again, from the same stored record; the lock keeps readers
    // from seeing them half replaced.
    pz::ThreadSyncLock lock(m_sync);
    return m_info.DecodeTranslations(stream, language) ? eDecoded : eDecodeFailed;
}

float COverlayDataProvider::GetVersion() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_info.GetVersion();
}

uint32 COverlayDataProvider::GetLayerIconId() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_info.GetLayerIconId();
}

// Decodes one tile's data into its features. Missing, empty or expired tiles, a disabled listener
// and tiles of another type end it without a change to the tile.
void COverlayDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    if (!tile || data.GetSize() == 0)
        return;
    if (IsTileDataExpired(*tile))
        return;
    {
        // The call ends with this block, so a SetListener on another thread does not have to wait
        // for the whole decode. Having no listener does not stop the decode.
        CListenerCall call(*this);
        if (call && !call->IsEnabled())
            return;
    }
    COverlayTile* overlayTile = dynamic_cast<COverlayTile*>(tile.get());
    if (!overlayTile)
        return;
    const float version = GetVersion();
    // Decoded in place: only the info block is copied.
    pz::BinMem stream(const_cast<unsigned char*>(data.GetBuffer()), static_cast<unsigned long>(data.GetSize()), false);
    uint64 infoOffset = 0, infoSize = 0, featuresOffset = 0, featuresSize = 0;
    // Up to 2.0 a tile holds features only, and its keys and values are looked up in the
    // provider's info. From 2.0 it brings its own info block with strings and key lists.
    const bool sectioned = double(version) >= 2.0;
    // The sizes are outside input: an info or feature section running past the tile fails the tile.
    if (!tb::GetTileSections(stream, version, infoOffset, infoSize, featuresOffset, featuresSize)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> tile decoding failed", "DataProvider", PZ_FUNC_NAME);
        return;
    }
    // From 2.0 the feature stream is the M bytes after its size: what follows them is no feature.
    const uint64 start = uint64(stream.Tell());
    const uint64 length = sectioned ? featuresSize : uint64(stream.GetSize());
    bool failed = false;
    tb::TGeoTileDec features;
    if (length > 0) {
        pz::BinMem featureStream(const_cast<unsigned char*>(data.GetBuffer()) + start, static_cast<unsigned long>(length),
                                 false);
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(features));
        // A decode that fails is logged but does not end the method: whatever features holds by
        // then still goes into the tile.
        if (!decoder || decoder->decode_all(featureStream) != pz::eDone)
            failed = true;
    }
    features.EndTile();
    if (failed)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
            .LogA("<%s><%s> tile decoding failed", "DataProvider", PZ_FUNC_NAME);
    if (!sectioned) {
        overlayTile->AddFeatures(tile->m_id, features);
        return;
    }
    pz::BinMem info;
    // The info block starts at byte 8 of the tile. With no info the stream stays empty, and
    // GetTileInfo then finds no strings and no keys.
    if (infoSize > 0)
        info.CopyFrom(stream, 8, 0, static_cast<unsigned long>(infoSize));
    info.SeekStart();
    // Must come before GetFeatures, which picks the default labels with the key offsets and
    // strings read here.
    overlayTile->GetTileInfo(info);
    overlayTile->GetFeatures(tile->m_id, features);
}

TTilePtr COverlayDataProvider::CreateTile(TTileId id)
{
    const pz::shared_ptr<CDataProvider> base = weak_from_this().lock();
    // Shares ownership with base but points at this, which gives a pointer of the derived type
    // without a cast. The provider must itself be held by a shared pointer.
    const pz::shared_ptr<COverlayDataProvider> self(base, this);
    return pz::make_shared<COverlayTile>(id, self);
}

// Creates the tile's symbols if no one has yet, and returns the list, or null while it is empty.
// Unlike PrepareItemsAccess it applies no layer filter.
pz::vector<pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol>>*
COverlayDataProvider::GetTileSymbols(TTilePtr tile) const
{
    COverlayTile* overlayTile = dynamic_cast<COverlayTile*>(tile.get());
    if (!overlayTile)
        return nullptr;
    auto* symbols = static_cast<COverlayTile::COverlaySymbolTile*>(overlayTile->ToSymbolTile());
    const pz::shared_ptr<COverlayDataProvider> provider = overlayTile->GetProvider();
    // The same mutex guards the fill in PrepareItemsAccess, so only one of the two builds the
    // list.
    std::lock_guard<std::mutex> fill(overlayTile->m_fillSync);
    if (symbols->m_items.empty() && !overlayTile->GetSerialFeats().empty() && provider) {
        CListenerCall call(*provider);
        if (call) {
            for (const pz::shared_ptr<COverlayItemData>& item : overlayTile->GetSerialFeats()) {
                if (!item)
                    continue;
                pz::shared_ptr<CSymbolDataProvider::CSymbolTile::CSymbol> symbol = call->CreateSymbol(item);
                if (symbol)
                    symbols->m_items.push_back(symbol);
            }
            // Stored after the list is complete: a thread that loads a non-zero count with acquire
            // also sees the finished items.
            symbols->m_count.store(uint32(symbols->m_items.size()), std::memory_order_release);
        }
    }
    // A list still empty is filled later, on another thread: its holder would read it unguarded
    // while it grows. A filled list never changes again.
    return symbols->m_count.load(std::memory_order_acquire) ? &symbols->m_items : nullptr;
}

uint32 COverlayDataProvider::MakeIconKey(uint32 iconId) const
{
    pz::ThreadSyncLock lock(m_sync);
    // The overlay's id is part of the key, so the same icon id under another overlay gets a
    // separate cache entry. Overlay 12 with icon 5 hashes the text "12_5".
    return pz::StringA::FormatString("%u_%u", m_info.GetOverlayInfo().m_id, iconId).HashCode();
}

// Looks the icon up by key and builds it from the info's bytes on a miss. The pointer leads into
// m_icons and is good only as long as that entry. A failure stores nothing, so the next call tries
// again.
const COverlayDataProvider::COverlayIcon* COverlayDataProvider::GetIcon(pz::pair<uint32, uint32> iconIdAndKey) const
{
    pz::ThreadSyncLock lock(m_sync);
    const uint32 key = iconIdAndKey.second;
    auto found = m_icons.find(key);
    if (found != m_icons.end())
        return &found->second;
    pz::BinMem bytes;
    if (!m_info.GetIconContentById(iconIdAndKey.first, bytes, tb::eIconType0))
        return nullptr;
    // A copy of its own: the info's bytes change when the overlay info is decoded again.
    pz::shared_ptr<pz::BinMem> copy = pz::make_shared<pz::BinMem>(bytes);
    if (!copy)
        return nullptr;
    pz::shared_ptr<COverlayIconBlobDataSource> source =
        pz::make_shared<COverlayIconBlobDataSource>(key, 0, pz::shared_ptr<pz::Stream>(copy));
    if (!source)
        return nullptr;
    const pz::Icon image{pz::shared_ptr<pz::IconBlobDataSource>(source)};
    auto inserted = m_icons.emplace(key, COverlayIcon(image, source));
    return inserted.second ? &inserted.first->second : nullptr;
}

// When the layer's own icon cannot be had, the first icon in the cache stands in; null only when
// the cache is empty too.
const COverlayDataProvider::COverlayIcon* COverlayDataProvider::GetLayerIcon() const
{
    const uint32 id = GetLayerIconId();
    const COverlayIcon* icon = GetIcon(pz::pair<uint32, uint32>(id, MakeIconKey(id)));
    pz::ThreadSyncLock lock(m_sync);
    if (!icon && !m_icons.empty())
        return &m_icons.begin()->second;
    return icon;
}

// Asks the base class listeners, not m_listener, and the first valid icon wins. The const_cast is
// there only because GetReduceLevel is not const; it just reads the info.
pz::shared_ptr<icon::CProtofileIcon> COverlayDataProvider::GetOverlayStyleIcon() const
{
    const uint32 level = const_cast<COverlayDataProvider*>(this)->GetReduceLevel();
    for (CDataProvider::IListener* listener : GetListeners()) {
        pz::shared_ptr<icon::CProtofileIcon> icon = listener->GetItemStyleIcon(level);
        if (icon && icon->IsValid())
            return icon;
    }
    return pz::shared_ptr<icon::CProtofileIcon>();
}

// The first listener with a non-empty expression wins, and an empty string means that none had
// one.
pz::StringW COverlayDataProvider::GetOverlayItemLabelExpression() const
{
    const uint32 level = const_cast<COverlayDataProvider*>(this)->GetReduceLevel();
    for (CDataProvider::IListener* listener : GetListeners()) {
        pz::StringW expression = listener->GetItemStringExpresion(level);
        if (!expression.IsEmpty())
            return expression;
    }
    return pz::StringW();
}

int COverlayDataProvider::GetLabelOffsetsCount() const
{
    pz::ThreadSyncLock lock(m_sync);
    return int(m_info.GetLabelKeyOffsets().size());
}

// out is replaced even when the result is false, and is then empty.
bool COverlayDataProvider::GetLabelOffsets(pz::vector<uint64>& out) const
{
    pz::ThreadSyncLock lock(m_sync);
    out = m_info.GetLabelKeyOffsets();
    return !out.empty();
}

pz::shared_ptr<CDataProvider> COverlayDataProvider::COverlayCustomization::GetDataProvider() const
{
    return m_provider->weak_from_this().lock();
}

void COverlayDataProvider::COverlaySymbolCustomization::UpdateProperties(const ITileObject& item, unsigned level,
                                                                         TProperties& properties) const
{
    (void)level;
    // A cast on the pointer gives null for properties of another kind, and those are left as they
    // are.
    TSymbolProperties* symbol = dynamic_cast<TSymbolProperties*>(&properties);
    CListenerCall call(*m_provider);
    if (call && symbol)
        call->UpdateLabel(item, *symbol);
}

} // namespace dp
