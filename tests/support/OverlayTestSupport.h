#pragma once
// Fakes for the overlay provider: an online cache that answers custom information and tile
// validity, the overlay info a decode maker hands the info decoder, a listener that journals what
// it is asked, and a render layer with a scripted filter.
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class FakeOverlayCache : public dp::cache::ICache {
public:
    void AddListener(pz::weak_ptr<IListener>, uint32) override {}
    void RemoveListener(uint32) override {}
    dp::TTileId GetBestLoadableTileId(dp::TTileId, uint32, uint32& size, int) override { return size = 0, 0; }
    bool IsTileLoadable(dp::TTileId, bool, bool, uint32& size) override { return size = 0, false; }
    bool IsTileExpected(dp::TTileId) const override { return false; }
    bool IsTileCached(dp::TTileId, uint32&, uint32*) const override { return false; }
    bool IsTileZoneCached(dp::TTileId, uint64&, uint32&) const override { return false; }
    bool CheckTileDataValidity(dp::TTileId) override { return valid; }
    bool GetCustomInfo(pz::BinMem& out) const override
    {
        ++customInfoReads;
        if (!hasCustomInfo)
            return false;
        out.Empty();
        out.Write(customInfo.data(), customInfo.size());
        out.SeekStart();
        return true;
    }
    bool GetTile(dp::TTileId, uint32, pz::BinMem&, bool) const override { return false; }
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

    bool valid = true;
    bool hasCustomInfo = true;
    std::string customInfo = "info";
    mutable std::atomic<int> customInfoReads{0};
};

// While it lives, a custom information of "info" decodes to content; any other stream fails.
class ScopedOverlayInfo {
public:
    explicit ScopedOverlayInfo(const tb::TOverlayInfoContent& content) : m_content(new tb::TOverlayInfoContent(content))
    {
        tb::COverlayInfoDecode::SetDecodeMaker([this](pz::Stream& stream, const pz::StringA& language,
                                                      tb::TOverlayInfoContent& out) {
            std::lock_guard<std::mutex> lock(m_sync);
            ++decodes;
            languages.push_back(language.GetPtr());
            std::string bytes(size_t(stream.GetSize()), '\0');
            stream.SeekStart();
            stream.Read(&bytes[0], bytes.size());
            if (bytes != "info" || !m_content)
                return false;
            out = *m_content;
            return true;
        });
    }
    ~ScopedOverlayInfo() { tb::COverlayInfoDecode::SetDecodeMaker(nullptr); }
    // What the next decodings yield.
    void Set(const tb::TOverlayInfoContent& content)
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_content.reset(new tb::TOverlayInfoContent(content));
    }
    // Lets the content's platform strings go (before the platform stops); nothing decodes then.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_content.reset();
    }

    int decodes = 0;
    std::vector<std::string> languages;

private:
    std::mutex m_sync;
    std::unique_ptr<tb::TOverlayInfoContent> m_content;
};

class FakeOverlaySymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
public:
    explicit FakeOverlaySymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) : m_item(item) {}
    pz::Vec2<int> GetPos() const override { return m_item->GetCentreCoord(); }
    const char16_t* GetText() const override { return m_item->GetLabelText(); }
    const icon::CProtofileIcon* GetIcon() const override { return m_item->GetIcon(); }

    pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> m_item;
};

// Makes a symbol of every item whose feature id is not in refused; journals every call.
class FakeOverlayListener : public dp::COverlayDataProvider::IListener {
public:
    void OnNewDatasetFinish() override { Add("finish"); }
    pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>
    CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item) override
    {
        Add("symbol " + std::to_string(item->GetFeatureId()));
        if (onCreateSymbol)
            onCreateSymbol();
        for (uint64 id : refused)
            if (id == item->GetFeatureId())
                return pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol>();
        return pz::make_shared<FakeOverlaySymbol>(item);
    }
    pz::shared_ptr<dp::CPolylineDataProvider::CPolylineTile::CPolyline>
    CreatePolyline(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData>) override
    {
        return pz::shared_ptr<dp::CPolylineDataProvider::CPolylineTile::CPolyline>();
    }
    pz::shared_ptr<dp::CPolygonDataProvider::CPolygonTile::CPolygon>
    CreatePolygon(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData>) override
    {
        return pz::shared_ptr<dp::CPolygonDataProvider::CPolygonTile::CPolygon>();
    }
    bool UpdateLabel(const dp::ITileObject&, TSymbolProperties& properties) override
    {
        Add("label " + std::string(pz::StringA(properties.m_labelExpression).GetPtr()));
        return true;
    }
    bool OverlayDataProcessExceptions(const dp::ITileObject&, pz::Size<int>& size) override
    {
        Add("exceptions");
        size = pz::Size<int>(7, 8);
        return true;
    }
    bool IsEnabled() const override { return enabled; }

    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(m_sync);
        return m_journal;
    }

    std::atomic<bool> enabled{true};
    std::vector<uint64> refused;
    std::function<void()> onCreateSymbol;

private:
    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_sync);
        m_journal.push_back(line);
    }
    std::mutex m_sync;
    std::vector<std::string> m_journal;
};

// A layer whose filter accepts what accept says, and which keeps a copy of the last map it was
// given; onCheck (when set) sees each map while the filter runs, on the caller's thread.
class FakeOverlayLayer : public IRenderLayer {
public:
    bool HasFilters() const override { return hasFilters; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) override
    {
        if (onCheck)
            onCheck(attributes);
        std::lock_guard<std::mutex> lock(m_sync);
        checked = true;
        given = attributes;
        checkedStyle = style;
        return accept;
    }
    TFilterAttributes& GetFilterAttributes() override { return attributes; }
    const pz::vector<IStyleContainer*>* GetStyles() const override { return hasStyles ? &styles : nullptr; }

    bool hasFilters = true;
    bool hasStyles = true;
    bool accept = true;
    pz::vector<IStyleContainer*> styles;
    TFilterAttributes attributes;
    bool checked = false;
    TFilterAttributes given;
    IStyleContainer* checkedStyle = nullptr;
    std::function<void(const TFilterAttributes&)> onCheck;

private:
    std::mutex m_sync;
};

// Tells whether two calls of a hook ever ran at once: the first call waits (bounded by a second)
// for another one to enter, which only comes when the callers are not kept apart.
class OverlapProbe {
public:
    std::function<void()> Hook()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(m_sync);
            ++m_inside;
            m_changed.notify_all();
            if (!m_waited) {
                m_waited = true;
                m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_inside > 1; });
            }
            m_overlapped = m_overlapped || m_inside > 1;
            --m_inside;
        };
    }
    bool Overlapped()
    {
        std::lock_guard<std::mutex> lock(m_sync);
        return m_overlapped;
    }

private:
    std::mutex m_sync;
    std::condition_variable m_changed;
    int m_inside = 0;
    bool m_waited = false;
    bool m_overlapped = false;
};

// A provider of type P (an overlay provider) over the fake cache, with its info (version 2.0,
// overlay 42) decoded from what info, made here, yields while it lives.
template <class P>
pz::shared_ptr<P> MakeDecodedOverlayProvider(std::unique_ptr<ScopedOverlayInfo>& info)
{
    tb::TOverlayInfoContent content;
    content.m_version = 2.0f;
    content.m_info.m_id = 42;
    info.reset(new ScopedOverlayInfo(content));
    pz::shared_ptr<P> provider = pz::make_shared<P>();
    provider->SetCache(pz::make_shared<FakeOverlayCache>());
    return provider->DecodeOverlayInfo(true) == dp::COverlayDataProvider::eDecoded ? provider : pz::shared_ptr<P>();
}

// The UTF-8 text of a UTF-16 one.
inline std::string OverlayUtf8(const char16_t* text) { return text ? std::string(pz::StringA(text).GetPtr()) : std::string(); }

} // namespace qortest
