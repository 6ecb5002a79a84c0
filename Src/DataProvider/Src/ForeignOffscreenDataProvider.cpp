#include <DataProvider/ForeignOffscreenDataProvider.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeDef_Slippy.h>
#include <QTreeTools/QTreeDef_WGS2x1.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dp {

namespace {

// Engine units per degree.
constexpr double kUnitsPerDegree = 3200000.0;
// The WGS 84 equatorial radius of the spherical web-mercator projection, in metres.
constexpr double kEarthRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;

pz::Envelope<double> MapRectOf(TForeignQtree qtree)
{
    switch (qtree) {
    case eForeignQtreeWebMercator:
        return qttools::CQTOps_Slippy::GetWgsMapRect();
    case eForeignQtreeWgs2x1:
        return qttools::CQTOps_WGS2x1::GetWgsMapRect();
    default:
        return pz::Envelope<double>();
    }
}

pz::Envelope<double> ToDegrees(const pz::Envelope<int>& e)
{
    return pz::Envelope<double>(e.left / kUnitsPerDegree, e.top / kUnitsPerDegree, e.right / kUnitsPerDegree,
                                e.bottom / kUnitsPerDegree, false);
}

// Every byte of the rows [y0, y0 + rows) between byte columns [x0, x0 + bytes) becomes 0xFF.
void FillWhite(pz::Offscreen& image, int32 y0, int32 rows, int32 x0, int32 bytes)
{
    byte* pixels = image.GetImage();
    if (!pixels || rows <= 0 || bytes <= 0)
        return;
    const size_t stride = size_t(image.GetStride());
    for (int32 y = y0; y < y0 + rows; ++y)
        std::memset(pixels + size_t(y) * stride + size_t(x0), 0xFF, size_t(bytes));
}

int32 BytesPerPixel(const pz::Offscreen& image) { return (int32(image.GetColorDepth()) + 7) / 8; }

template <class... A> void LogError(int line, const char* function, const char* format, A... args)
{
    pz::LogHelper(pz::Log::eError, __FILE__, line, "DataProvider").LogA(format, "DataProvider", function, args...);
}

} // namespace

CForeignOffscreenDataProvider::CForeignOffscreenDataProvider(TForeignQtree qtree, unsigned int tileSize, bool highRes)
    : m_tileSize(tileSize), m_mapRect(MapRectOf(qtree)), m_qtree(qtree), m_highRes(highRes)
{
}

uint64 CForeignOffscreenDataProvider::GetForeignTileId(uint32 x, uint32 y, uint32 level)
{
    return qttools::TTileIdOps64::BuildID64(x, y, level);
}

size_t CForeignOffscreenDataProvider::GetComponentsCount() const
{
    pz::ThreadSyncLock lock(m_componentsSync);
    return m_components.size();
}

void CForeignOffscreenDataProvider::GetDefaultData(pz::vector<TTileId>& ids) const
{
    if (m_qtree == eForeignQtreeWebMercator) {
        // The composed engine tiles of level 0.
        for (uint32 row = 0; row < 3; ++row)
            for (uint32 column = 0; column < 6; ++column)
                ids.push_back(TTileId(column | row << 4 | 0x80) | kComposedBit);
    } else if (m_qtree == eForeignQtreeWgs2x1) {
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(0x80u, envelope);
        const uint32 level = GetGridEnvelope(envelope, nullptr, nullptr).level;
        for (uint32 row = 0; row < (1u << level); ++row)
            for (uint32 column = 0; column < (2u << level); ++column)
                ids.push_back(GetForeignTileId(column, row, level));
    }
}

CForeignOffscreenDataProvider::TGridEnvelope
CForeignOffscreenDataProvider::GetGridEnvelope(const pz::Envelope<int>& tileEnvelope, pz::Envelope<double>* coveredArea,
                                               TDataClip* clip) const
{
    TGridEnvelope grid;
    const pz::Envelope<double> degrees = ToDegrees(tileEnvelope);
    if (m_qtree == eForeignQtreeWebMercator || m_qtree == eForeignQtreeWgs2x1) {
        pz::Envelope<double> cut(std::max(degrees.left, m_mapRect.left), std::max(degrees.top, m_mapRect.top),
                                 std::min(degrees.right, m_mapRect.right), std::min(degrees.bottom, m_mapRect.bottom),
                                 false);
        if (!(cut.right - cut.left > 0) || !(cut.bottom - cut.top > 0))
            return grid;
        if (clip) {
            clip->ratio = std::fabs(cut.bottom - cut.top) / std::fabs(degrees.bottom - degrees.top);
            clip->atBottom = cut.bottom == m_mapRect.bottom;
        }
        if (m_qtree == eForeignQtreeWebMercator) {
            const auto project = [](double latitude) {
                return std::log(std::tan(latitude * kPi / 180.0 * 0.5 + kPi / 4.0)) * kEarthRadius;
            };
            const pz::Envelope<double> projected(cut.left * kPi / 180.0 * kEarthRadius, project(cut.top),
                                                 cut.right * kPi / 180.0 * kEarthRadius, project(cut.bottom), false);
            if (coveredArea)
                *coveredArea = projected;
            const qttools::TSchemeGridRange range = qttools::CQTOps_Slippy::GetGridEnvelope(projected, m_highRes);
            grid.range = range.range;
            grid.level = range.level;
        } else {
            if (coveredArea)
                *coveredArea = cut;
            const qttools::TSchemeGridRange range = qttools::CQTOps_WGS2x1::GetGridEnvelope(cut);
            grid.range = range.range;
            grid.level = range.level;
        }
        return grid;
    }
    // The engine's own grid: full coverage, the clip stays as given.
    if (coveredArea)
        *coveredArea = degrees;
    const int64 width = std::llabs(int64(tileEnvelope.right) - tileEnvelope.left);
    const int64 height = std::llabs(int64(tileEnvelope.bottom) - tileEnvelope.top);
    const int64 side = std::min(width, height);
    uint32 level = qttools::CQTDef::Qtree_Levels - 1;
    for (uint32 l = 0; l < qttools::CQTDef::Qtree_Levels; ++l)
        if (int64(qttools::CQTOps::m_QTDefs.GetTileSide(l)) <= side) {
            level = l;
            break;
        }
    grid.level = level;
    qttools::CQTOps::m_QTDefs.GetGridEnvelope(tileEnvelope, level, grid.range);
    return grid;
}

pz::Envelope<double> CForeignOffscreenDataProvider::GetTileEnvelope(unsigned int x, unsigned int y,
                                                                    unsigned int level) const
{
    switch (m_qtree) {
    case eForeignQtreeWebMercator:
        return qttools::CQTOps_Slippy::GetTileEnvelope(x, y, level);
    case eForeignQtreeWgs2x1:
        return qttools::CQTOps_WGS2x1::GetTileEnvelope(x, y, level);
    default: {
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(x, y, level, envelope);
        return ToDegrees(envelope);
    }
    }
}

bool CForeignOffscreenDataProvider::CreateImage(pz::Offscreen& image, int32 width, int32 height) const
{
    return image.Create(width, height, pz::Offscreen::PColorDepth(m_colorDepth), pz::Offscreen::ctBGR, 1);
}

bool CForeignOffscreenDataProvider::LoadComposedTile(COffscreenTile& tile) const
{
    const pz::shared_ptr<cache::ICache>& cache = GetCache();
    pz::BinMem stream(-1);
    if (!cache || !cache->GetTile(tile.m_id | kComposedBit, GetParamId(), stream, false))
        return false;
    LoadImage(stream, stream.Tell(), tile.m_offscreen, pz::Offscreen::ctBGR);
    return true;
}

void CForeignOffscreenDataProvider::FetchComponent(TComponent& component, uint64 id, uint32 x, uint32 y,
                                                   uint32 level, const char* function) const
{
    const pz::shared_ptr<cache::ICache>& cache = GetCache();
    pz::BinMem stream(-1);
    if (cache && cache->GetTile(id, GetParamId(), stream, false) && stream.GetSize() > stream.Tell()) {
        if (!LoadImage(stream, stream.Tell(), component.image, pz::Offscreen::ctBGR))
            LogError(__LINE__, function, "<%s><%s> Error loading data for slippy tile: lev %u, y %u, x %u", level,
                     y, x);
    }
    pz::ThreadSyncLock lock(component.sync);
    component.loaded = true;
    component.condition.SignalAll();
}

void CForeignOffscreenDataProvider::SyncLoadTile(TTilePtr tilePtr, LoadFinishCallback loaded)
{
    auto* tile = dynamic_cast<COffscreenTile*>(tilePtr.get());
    if (!tile) {
        if (loaded)
            loaded(tilePtr, false);
        return;
    }
    TDataClip clip;
    pz::Envelope<double> covered;
    const TGridEnvelope grid = GetGridEnvelope(tile->GetTileEnvelope(), &covered, &clip);

    const int32 s = int32(m_tileSize);
    // Before the coarse branch: an empty range reports level 0, which would pass for a coarse
    // tile and ask for a composed tile that does not exist.
    if (grid.IsEmpty()) {
        // Outside the grid's area: a blank white tile.
        const bool made = CreateImage(tile->m_offscreen, s, s);
        if (made)
            FillWhite(tile->m_offscreen, 0, s, 0, tile->m_offscreen.GetInfo().GetRowBytes());
        tile->m_texCoords = pz::Envelope<float>(0.f, 0.f, 1.f, 1.f, false);
        if (loaded)
            loaded(tilePtr, made);
        return;
    }
    if (m_qtree == eForeignQtreeWebMercator && grid.level < kComposedLevels) {
        const bool got = LoadComposedTile(*tile);
        if (loaded)
            loaded(tilePtr, got);
        return;
    }

    // Each foreign tile is taken from the map or made there; only the load that made it fetches it.
    pz::vector<TComponentPtr> list;
    pz::Envelope<double> union_;
    bool first = true;
    for (int32 y = grid.range.top; y < grid.range.bottom; ++y) {
        for (int32 x = grid.range.left; x < grid.range.right; ++x) {
            const uint64 id = GetForeignTileId(uint32(x), uint32(y), grid.level);
            TComponentPtr component;
            bool fetch = false;
            {
                pz::ThreadSyncLock lock(m_componentsSync);
                auto found = m_components.find(id);
                if (found != m_components.end()) {
                    component = found->second;
                } else {
                    component = pz::make_shared<TComponent>();
                    if (component) {
                        m_components[id] = component;
                        fetch = true;
                    }
                }
            }
            list.push_back(component);
            if (fetch)
                FetchComponent(*component, id, uint32(x), uint32(y), grid.level, PZ_FUNC_NAME);
            const pz::Envelope<double> e = GetTileEnvelope(uint32(x), uint32(y), grid.level);
            if (first) {
                union_ = e;
                first = false;
            } else {
                union_.left = std::min(union_.left, e.left);
                union_.top = std::min(union_.top, e.top);
                union_.right = std::max(union_.right, e.right);
                union_.bottom = std::max(union_.bottom, e.bottom);
            }
        }
    }

    const int32 rows = grid.range.bottom - grid.range.top;
    const int32 cols = grid.range.right - grid.range.left;
    const int32 band = int32(std::round((1.0 - clip.ratio) * rows * s));
    const int32 offset = clip.atBottom ? band : 0;
    if (list.size() != size_t(rows) * size_t(cols) || !CreateImage(tile->m_offscreen, cols * s, band + rows * s)) {
        if (loaded)
            loaded(tilePtr, false);
        return;
    }
    pz::Offscreen& image = tile->m_offscreen;
    const int32 bpp = BytesPerPixel(image);
    if (band != 0)
        FillWhite(image, clip.atBottom ? 0 : rows * s, band, 0, image.GetInfo().GetRowBytes());
    for (int32 r = 0; r < rows; ++r) {
        for (int32 c = 0; c < cols; ++c) {
            TComponent* component = list[size_t(r) * size_t(cols) + size_t(c)].get();
            if (!component) {
                FillWhite(image, r * s + offset, s, c * s * bpp, s * bpp);
                continue;
            }
            {
                pz::ThreadSyncLock lock(component->sync);
                while (!component->loaded) {
                    ++component->waiters;
                    component->condition.Wait(component->sync);
                    --component->waiters;
                }
            }
            // A square the foreign image does not fill (no image, or a smaller one) is white, so
            // that no uncleared pixel reaches the screen.
            const pz::Offscreen& source = component->image;
            const int32 w = std::min(s, source.GetWidth());
            const int32 h = std::min(s, source.GetHeight());
            if (!source.IsValid() || w < s || h < s)
                FillWhite(image, r * s + offset, s, c * s * bpp, s * bpp);
            if (source.IsValid() && w > 0 && h > 0)
                image.BitBlt(c * s, r * s + offset, w, h, source, 0, 0, pz::Offscreen::ropCopy);
        }
    }

    // Texture coordinates: the covered area T within the union C of the foreign tiles, both grown
    // by the band on its side.
    pz::Envelope<double> t = covered;
    if (clip.ratio != 1.0) {
        const double d = (1.0 - clip.ratio) * std::fabs(t.bottom - t.top);
        if (clip.atBottom) {
            union_.bottom += d;
            t.bottom += d;
        } else {
            union_.top -= d;
            t.top -= d;
        }
    }
    const double w = std::fabs(union_.right - union_.left);
    const double h = std::fabs(union_.bottom - union_.top);
    tile->m_texCoords = pz::Envelope<float>(float((t.left - union_.left) / w), float((union_.bottom - t.bottom) / h),
                                            float((t.right - union_.left) / w), float((union_.bottom - t.top) / h), false);
    list.clear();
    if (loaded)
        loaded(tilePtr, true);
}

bool CForeignOffscreenDataProvider::IsTileCached(TTileId id, TTileId& best)
{
    const pz::shared_ptr<cache::ICache>& cache = GetCache();
    const bool flag = (GetBestTileFlags() & 4) != 0;
    bool request = true;
    best = id;
    for (int32 level = int32(qttools::TTileIdOps64::GetLevel64(id)); level >= 0; --level) {
        const TTileId current = qttools::TTileIdOps64::BuildParentId64(id, uint32(level));
        best = current;
        pz::Envelope<int> envelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(current, envelope);
        const TGridEnvelope grid = GetGridEnvelope(envelope, nullptr, nullptr);
        bool ok = false;
        if (grid.IsEmpty()) {
            // Outside the grid's area: nothing to ask for at this level.
        } else if (m_qtree == eForeignQtreeWebMercator && grid.level < kComposedLevels) {
            uint32 info = 0;
            ok = cache && cache->IsTileLoadable(current | kComposedBit, flag, request, info);
            if (!ok)
                request = false;
        } else {
            ok = true;
            for (int32 y = grid.range.top; ok && y < grid.range.bottom; ++y)
                for (int32 x = grid.range.left; ok && x < grid.range.right; ++x) {
                    uint32 info = 0;
                    if (!cache || !cache->IsTileLoadable(GetForeignTileId(uint32(x), uint32(y), grid.level), flag,
                                                         request, info)) {
                        request = false;
                        ok = false;
                    } else if (info == 0) {
                        ok = false;
                    }
                }
        }
        if (ok)
            return best == id;
    }
    best = 0;
    return false;
}

void CForeignOffscreenDataProvider::CleanupExpiredData()
{
    CDataProvider::CleanupExpiredData();
    // Loads in progress hold their components through their own lists.
    pz::ThreadSyncLock lock(m_componentsSync);
    m_components.clear();
}

} // namespace dp
