#pragma once
// Fakes for the raster tile providers: online caches (persistent and volatile) that answer tile
// bytes and loadability per id, block a fetch on demand and count fetches; image bytes made by
// Qt (one fill colour with marked corners); and pixel reads of decoded images.
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"

#include <DataProvider/Cache/ICache.h>
#include <DataProvider/DataProvider.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// What the raster caches hold and were asked, shared by every cache made in the scope.
struct RasterCacheState {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<uint64, std::string> tiles;
    // IsTileLoadable answers true with the info for the ids here, false for others.
    std::map<uint64, uint32> loadable;
    // Fetches of these ids wait until released (a bounded wait of seconds that only ends a hang).
    std::set<uint64> blocked;
    std::map<uint64, int> gets;
    int waitingGets = 0;
    // Each IsTileLoadable question: id, the provider flag and the request flag.
    struct Ask {
        uint64 id;
        bool flag;
        bool request;
    };
    std::vector<Ask> asks;
    // The pairs and kinds ("persistent", "volatile") of the caches made, in order.
    std::vector<std::string> made;

    void Release(uint64 id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        blocked.erase(id);
        changed.notify_all();
    }
    // Until n fetches wait at once; false when the deadline passed first.
    bool WaitForWaitingGets(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return waitingGets >= n; });
    }
    int Gets(uint64 id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = gets.find(id);
        return found == gets.end() ? 0 : found->second;
    }
    int AllGets()
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& g : gets)
            n += g.second;
        return n;
    }
};

class FakeRasterCache : public dp::cache::ICache {
public:
    explicit FakeRasterCache(std::shared_ptr<RasterCacheState> state) : m_pState(std::move(state)) {}
    void AddListener(pz::weak_ptr<IListener>, uint32) override {}
    void RemoveListener(uint32) override {}
    dp::TTileId GetBestLoadableTileId(dp::TTileId id, uint32, uint32&, int) override { return id; }
    bool IsTileLoadable(dp::TTileId id, bool flag, bool request, uint32& info) override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->asks.push_back({id, flag, request});
        auto found = m_pState->loadable.find(id);
        if (found == m_pState->loadable.end()) {
            info = 0;
            return false;
        }
        info = found->second;
        return true;
    }
    bool IsTileExpected(dp::TTileId) const override { return false; }
    bool IsTileCached(dp::TTileId, uint32&, uint32*) const override { return false; }
    bool IsTileZoneCached(dp::TTileId, uint64&, uint32&) const override { return false; }
    bool CheckTileDataValidity(dp::TTileId) override { return true; }
    // A leading byte that is not the tile's: the stream is left at the payload.
    bool GetTile(dp::TTileId id, uint32, pz::BinMem& out, bool) const override
    {
        std::unique_lock<std::mutex> lock(m_pState->mutex);
        ++m_pState->gets[id];
        if (m_pState->blocked.count(id)) {
            ++m_pState->waitingGets;
            m_pState->changed.notify_all();
            m_pState->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_pState->blocked.count(id); });
            --m_pState->waitingGets;
        }
        auto found = m_pState->tiles.find(id);
        if (found == m_pState->tiles.end())
            return false;
        out.Write(static_cast<uint8>(0xEE));
        out.Write(found->second.data(), static_cast<unsigned long>(found->second.size()));
        out.Seek(1, pz::Stream::eSeekStart);
        return true;
    }
    pz::pair<uint64, uint64> TrimCache(const char16_t*, double, uint32) override { return pz::pair<uint64, uint64>(0, 0); }
    pz::StringW GetCacheFileType() const override { return pz::StringW(); }
    int64 GetCacheFileSize(const char16_t*) const override { return -1; }
    bool GrabTiles(const pz::vector<dp::TTileId>&, pz::function<void, dp::TAsyncOpStatus, int>,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>) override
    {
        return false;
    }
    void CancelAllRequests() override {}
    bool IsDataExpected() const override { return false; }

private:
    std::shared_ptr<RasterCacheState> m_pState;
};

// Every online cache made in the scope is a FakeRasterCache over State().
class ScopedRasterCaches {
public:
    ScopedRasterCaches()
    {
        std::shared_ptr<RasterCacheState> state = m_pState;
        dp::cache::CPersistentOnlineCache::SetCreateCallback([state](const dp::cache::TOnlineCacheRequest& r) {
            Note(*state, "persistent", r.source, r.param, r.minLevel);
            return pz::shared_ptr<dp::cache::ICache>(new FakeRasterCache(state), [](dp::cache::ICache* c) { delete c; });
        });
        dp::cache::CVolatileOnlineCache::SetCreateCallback([state](const dp::cache::TVolatileCacheRequest& r) {
            Note(*state, "volatile", r.source, r.param, 0);
            return pz::shared_ptr<dp::cache::ICache>(new FakeRasterCache(state), [](dp::cache::ICache* c) { delete c; });
        });
    }
    ~ScopedRasterCaches()
    {
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        dp::cache::CVolatileOnlineCache::RemoveCreateCallback();
    }
    ScopedRasterCaches(const ScopedRasterCaches&) = delete;
    ScopedRasterCaches& operator=(const ScopedRasterCaches&) = delete;
    RasterCacheState& State() { return *m_pState; }

private:
    static void Note(RasterCacheState& state, const char* kind, uint32 source, uint32 param, uint32 minLevel)
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.made.push_back(std::string(kind) + " " + std::to_string(source) + "," + std::to_string(param) + " min " +
                             std::to_string(minLevel));
    }
    std::shared_ptr<RasterCacheState> m_pState = std::make_shared<RasterCacheState>();
};

// A width x height picture of one fill colour whose four corner blocks of 8 x 8 pixels are red
// (top left), green (top right), blue (bottom left) and black (bottom right), encoded by Qt in
// format ("PNG", "JPG").
inline std::string RasterImageBytes(const char* format, int width, int height, QRgb fill)
{
    QImage q(width, height, QImage::Format_RGB32);
    q.fill(fill);
    const int b = 8;
    const QRgb corners[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)};
    for (int y = 0; y < b && y < height; ++y)
        for (int x = 0; x < b && x < width; ++x) {
            q.setPixel(x, y, corners[0]);
            q.setPixel(width - 1 - x, y, corners[1]);
            q.setPixel(x, height - 1 - y, corners[2]);
            q.setPixel(width - 1 - x, height - 1 - y, corners[3]);
        }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    q.save(&buffer, format);
    return std::string(out.constData(), size_t(out.size()));
}

// The bytes decoded as a provider decodes them, for comparing pixels; empty on failure.
inline pz::Offscreen DecodeRaster(const std::string& bytes, int depth, int colorType)
{
    pz::Offscreen image;
    pz::BinMem view(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    image.Load(view, pz::Offscreen::otMemory, pz::Offscreen::PColorDepth(depth), pz::Offscreen::PColorTypes(colorType), 1);
    return image;
}

// The bytes of one pixel of a memory image.
inline std::string RasterPixel(const pz::Offscreen& image, int x, int y)
{
    const int bytes = (int(image.GetColorDepth()) + 7) / 8;
    const unsigned char* row = image.GetImage() + size_t(y) * size_t(image.GetStride());
    return std::string(reinterpret_cast<const char*>(row + size_t(x) * size_t(bytes)), size_t(bytes));
}

// Whether the rows [y0, y1) of the image hold only 0xFF bytes.
inline bool RasterRowsAllFF(const pz::Offscreen& image, int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = image.GetImage() + size_t(y) * size_t(image.GetStride());
        for (int i = 0; i < image.GetInfo().GetRowBytes(); ++i)
            if (row[i] != 0xFF)
                return false;
    }
    return true;
}

} // namespace qortest
