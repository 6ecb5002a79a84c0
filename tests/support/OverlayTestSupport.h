#pragma once
// Fakes for the overlay provider: an online cache that answers custom information (an overlay-info
// stream made by the payload writer) and tile validity, a listener that journals what it is asked,
// and a render layer with a scripted filter.
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>

#include "support/InfoStreamTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// What an overlay's info stream holds; OverlayInfoBytes writes it chunk by chunk.
struct OverlayInfoContent {
    float version = 2.0f;
    uint32_t id = 42;
    uint32_t maxTilesLvl = 0;
    uint32_t layerIconId = 0;
    std::string placeholder; // set: texts are placeholders to translate
    // Each icon's image bytes: from 1.1 a slice of the image blob (type 0) and inline content as
    // well, below 1.1 inline content only.
    std::vector<std::pair<uint32_t, std::string>> icons;
    // The key and value texts blobs; a text's offset is payloadwriter::TextsBlobOffsets's.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    std::vector<uint64_t> iconIds;
    std::vector<uint64_t> labelKeyOffsets;
    // Placeholder i is translated by text i of each language (an iso code such as "eng").
    std::vector<std::string> placeholders;
    std::vector<std::pair<std::string, std::vector<std::string>>> languages;
    uint32_t priority = 0;
    std::string previewUrl; // the items' preview URL template
};

// "ores", then "kres", "tres" and "ires" where the content has any of theirs.
inline std::string OverlayInfoBytes(const OverlayInfoContent& content)
{
    using payloadwriter::OverlayInfoPath;
    payloadwriter::OverlayInfoBody info;
    info.hasVersion = true;
    info.version = content.version;
    info.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 1, content.id));
    if (content.layerIconId)
        info.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 4, content.layerIconId));
    if (content.maxTilesLvl)
        info.fields.push_back(InfoVarint(OverlayInfoPath::Tile, 3, content.maxTilesLvl));
    if (!content.placeholder.empty())
        info.fields.push_back(InfoText(OverlayInfoPath::Transl, 1, content.placeholder));
    if (content.priority)
        info.fields.push_back(InfoVarint(OverlayInfoPath::Layer, 6, content.priority));
    if (!content.previewUrl.empty())
        info.fields.push_back(InfoText(OverlayInfoPath::Preview, 1, content.previewUrl));
    std::vector<payloadwriter::InfoChunk> chunks = {{"ores", payloadwriter::WriteOverlayInfoBody(info)}};
    if (!content.keys.empty() || !content.values.empty() || !content.iconIds.empty() || !content.labelKeyOffsets.empty())
        chunks.push_back({"kres", KeyValBodyOf(content.keys, content.values, content.iconIds, content.labelKeyOffsets)});
    if (!content.placeholders.empty()) {
        payloadwriter::TranslationsBody transl;
        for (size_t i = 0; i < content.placeholders.size(); ++i)
            transl.placeholders.emplace_back(content.placeholders[i], i);
        for (const auto& language : content.languages)
            transl.languages.emplace_back(language.first, payloadwriter::WriteTextsBlob(language.second));
        chunks.push_back({"tres", payloadwriter::WriteTranslationsBody(transl)});
    }
    if (!content.icons.empty()) {
        payloadwriter::IconsBody icons;
        icons.withBlob = double(content.version) >= 1.1;
        for (const auto& icon : content.icons) {
            payloadwriter::IconRecord record = IconOf(icon.first, icon.second);
            if (icons.withBlob) {
                record.hasSlices = true;
                record.length0 = uint32_t(icon.second.size());
                record.offset0 = icons.blob.size();
                icons.blob += icon.second;
            }
            icons.icons.push_back(record);
        }
        chunks.push_back({"ires", payloadwriter::WriteIconsBody(icons)});
    }
    return payloadwriter::WriteInfoStream(chunks);
}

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
    std::string customInfo = OverlayInfoBytes(OverlayInfoContent());
    mutable std::atomic<int> customInfoReads{0};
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
        Add("label " + std::string(pz::StringA(properties.m_defaultText).GetPtr()));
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
    FakeOverlayLayer() { m_pStyles = &styles; }
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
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

    bool hasFilters = true;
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
// overlay 42) decoded from the cache's stream.
template <class P> pz::shared_ptr<P> MakeDecodedOverlayProvider()
{
    pz::shared_ptr<P> provider = pz::make_shared<P>();
    provider->SetCache(pz::make_shared<FakeOverlayCache>());
    return provider->DecodeOverlayInfo(true) == dp::COverlayDataProvider::eDecoded ? provider : pz::shared_ptr<P>();
}

// The UTF-8 text of a UTF-16 one.
inline std::string OverlayUtf8(const char16_t* text) { return text ? std::string(pz::StringA(text).GetPtr()) : std::string(); }

} // namespace qortest
