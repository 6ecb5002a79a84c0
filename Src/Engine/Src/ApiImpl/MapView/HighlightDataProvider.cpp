// The data provider of one highlight: its items, tiles, layer properties and contour paths.
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>
#include "InfoToolMapLabels.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/SDKHttp.h>
#include <Sphere/Labels/LabelRecords.h>

#include <algorithm>

namespace qorImpl {

namespace {

constexpr char16_t kIconPlaceholder[] = u"%%0%%";
constexpr char16_t kIconPrefix[] = u"%%0%% ";
// Labels of lower ids go first; the base keeps every 16-bit id's priority positive.
constexpr int kPriorityBase = 65790;
// Label sizes are capped (millimetres).
constexpr double kMaxImageSizeMM = 200.0;
constexpr double kMaxTextSizeMM = 30.0;

// Group shows the labels, whether or not ShowLandmark was asked for.
int EffectiveOptions(int options)
{
    return (options & CHighlightDataProvider::eGroup) ? options | CHighlightDataProvider::eShowLandmark : options;
}

} // namespace

// ---- CItem ----------------------------------------------------------------------------------

CHighlightDataProvider::CItem::CItem(const CLandmark& landmark, const CHighlightDataProvider* provider)
    : m_provider(provider)
{
    infotool::CopyLandmark(landmark, m_landmark);
    const int options = provider->m_settings.options;
    if (options & eIconInText) {
        m_text = m_landmark.GetName();
        if (m_text.Find(kIconPlaceholder) < 0)
            m_text.Insert(kIconPrefix, uint32(0));
    } else if (!(options & eOverlap)) {
        m_text = m_landmark.GetName();
    }
}

int CHighlightDataProvider::CItem::GetOverlapPolicy() const
{
    const int options = m_provider->m_settings.options;
    if (!(options & eOverlap))
        return 0;
    return (options & eGroup) ? 2 : 3;
}

bool CHighlightDataProvider::CItem::IsFading() const { return !(m_provider->m_settings.options & eNoFading); }

int CHighlightDataProvider::CItem::GetLabelPriority() const { return kPriorityBase - int(m_provider->m_id); }

pz::vector<pz::shared_ptr<qor::IIcon>> CHighlightDataProvider::CItem::GetIcons() const
{
    pz::vector<pz::shared_ptr<qor::IIcon>> icons;
    if (const pz::shared_ptr<qor::IIcon>& icon = m_landmark.GetIcon().GetHolder())
        icons.push_back(icon);
    return icons;
}

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> CHighlightDataProvider::TTile::GetItemAt(uint32 index,
                                                                                                     uint32 access)
{
    (void)access;
    if (index >= m_items.size())
        return pz::shared_ptr<CSymbol>();
    return m_items[index];
}

// ---- The provider ---------------------------------------------------------------------------

CHighlightDataProvider::CHighlightDataProvider(CInfoTool* tool, CMapView* view, unsigned int id)
    : m_tool(tool), m_view(view), m_id(id)
{
}

CHighlightDataProvider::~CHighlightDataProvider()
{
    Destroy();
    // Without a tool Destroy does nothing, yet a download still running would append into the
    // buffers that go with this provider: it is stopped (and waited for) first.
    if (!m_pending.empty())
        CSDKHttpEngine::CancelContourRequest(GetContourRequestId());
}

void CHighlightDataProvider::SetInfoTool(CInfoTool* tool)
{
    m_tool = tool;
    if (!tool)
        m_view = nullptr;
}

bool CHighlightDataProvider::Init(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks, const TSettings& settings)
{
    dp::CDataProvider::Init(kSource, kParam);
    m_settings = settings;
    m_settings.options = EffectiveOptions(settings.options);
    if (m_settings.options & eShowLandmark) {
        // Made before the layer is: its loads may read them on other threads at once.
        for (const pz::shared_ptr<CLandmark>& landmark : landmarks)
            if (landmark)
                m_items.push_back(pz::make_shared<CItem>(*landmark, this));
        if (m_layerId == 0) {
            const long layer = m_view ? m_view->CreateLayer(*this, -1) : -1;
            if (layer == -1) {
                m_items.clear();
                return false;
            }
            m_layerId = layer;
        }
    }
    if (m_settings.options & eShowContour)
        for (const pz::shared_ptr<CLandmark>& landmark : landmarks)
            if (landmark)
                ShowContour(*landmark);
    return true;
}

bool CHighlightDataProvider::IsSame(const pz::vector<pz::shared_ptr<CLandmark>>& landmarks,
                                    const TSettings& settings) const
{
    const TSettings& mine = m_settings;
    // A highlight whose layer could not be made shows nothing: it is never the same as one asked for.
    if ((mine.options & eShowLandmark) && m_layerId == 0)
        return false;
    if (EffectiveOptions(settings.options) != mine.options || settings.innerColor != mine.innerColor ||
        settings.outerColor != mine.outerColor || settings.innerSizeMM != mine.innerSizeMM ||
        settings.outerSizeMM != mine.outerSizeMM || settings.imageSizeMM != mine.imageSizeMM ||
        settings.textSizeMM != mine.textSizeMM || settings.textColor != mine.textColor ||
        settings.reserved != mine.reserved)
        return false;
    if (landmarks.size() != m_items.size())
        return false;
    for (size_t i = 0; i < landmarks.size(); ++i) {
        const CLandmark& given = *landmarks[i];
        const CLandmark& held = m_items[i]->GetLandmark();
        if (!given.GetCoordinates().Equals(held.GetCoordinates()) || given.GetName().Compare(held.GetName().GetPtr()) != 0 ||
            !given.GetIcon().Equals(held.GetIcon()))
            return false;
    }
    return true;
}

void CHighlightDataProvider::Destroy()
{
    if (!m_tool)
        return;
    if (m_settings.options & eShowContour) {
        CSDKHttpEngine::CancelContourRequest(GetContourRequestId());
        m_pending.clear();
        if (m_view && !m_contourPaths.empty())
            m_view->PathCollection()->RemoveSiblingsPaths(m_contourPaths);
        m_contourPaths.clear();
    }
    if (m_layerId != 0) {
        if (m_view)
            m_view->RemoveLayer(static_cast<unsigned long>(m_layerId));
        m_layerId = 0;
    }
}

pz::Envelope<int> CHighlightDataProvider::GetRect() const
{
    pz::Envelope<int> rect;
    bool any = false;
    auto unite = [&rect, &any](const pz::Envelope<int>& e) {
        if (!any) {
            rect = e;
            any = true;
            return;
        }
        rect.left = std::min(rect.left, e.left);
        rect.top = std::min(rect.top, e.top);
        rect.right = std::max(rect.right, e.right);
        rect.bottom = std::max(rect.bottom, e.bottom);
    };
    for (const pz::shared_ptr<CItem>& item : m_items) {
        const pz::Vec2<int>& p = item->GetLandmark().GetPosition();
        unite(pz::Envelope<int>(p.x, p.y, p.x, p.y, false));
    }
    if (m_settings.options & eShowContour)
        for (const pz::shared_ptr<CItem>& item : m_items) {
            pz::Envelope<int> box;
            if (highlight::GetDisplayBox(item->GetLandmark().GetExtraInfo(), box))
                unite(box);
        }
    return rect;
}

bool CHighlightDataProvider::IsTileCached(dp::TTileId id, dp::TTileId& best)
{
    best = id;
    return !Reduce(best);
}

void CHighlightDataProvider::Process(dp::TTilePtr tile, const pz::BinMem& data) const
{
    (void)data;
    TTile* items = static_cast<TTile*>(tile.get());
    if (!items || !items->m_items.empty())
        return;
    const pz::Envelope<int> envelope = tile->GetTileEnvelope();
    for (const pz::shared_ptr<CItem>& item : m_items) {
        const pz::Vec2<int>& p = item->GetLandmark().GetPosition();
        if (envelope.left <= p.x && p.x < envelope.right && envelope.top <= p.y && p.y < envelope.bottom)
            items->m_items.push_back(item);
    }
}

dp::TTilePtr CHighlightDataProvider::CreateTile(dp::TTileId id) { return pz::make_shared<TTile>(uint32(id), this); }

pz::shared_ptr<dp::CDataProvider> CHighlightDataProvider::GetDataProvider() const { return weak_from_this().lock(); }

void CHighlightDataProvider::UpdateProperties(const dp::ITileObject& item, unsigned level,
                                              TProperties& properties) const
{
    (void)item, (void)level;
    CMapView* view = SDK::GetCurrentMapView();
    TSymbolProperties* symbol = dynamic_cast<TSymbolProperties*>(&properties);
    if (!symbol)
        return;
    // Millimetres to pixels at the screen's whole DPI, over 25.4 as stored in single precision.
    const double dpi = view ? double(view->GetDPI()) : 0.0;
    const double mmPerInch = double(25.4f);
    if (view && m_settings.imageSizeMM > 0)
        symbol->m_iconSize = dpi * std::min(m_settings.imageSizeMM, kMaxImageSizeMM) / mmPerInch;
    if (view && m_settings.textSizeMM > 0)
        symbol->m_textSize = dpi * std::min(m_settings.textSizeMM, kMaxTextSizeMM) / mmPerInch;
    if (m_settings.textColor.Value() != 0)
        symbol->m_textColor = m_settings.textColor.Value();
    if (m_settings.innerColor.Value() != 0)
        symbol->m_iconColor = m_settings.innerColor.Value();
}

int CHighlightDataProvider::GetDataType() const
{
    if (m_settings.options & eIconInText)
        return 6;
    return (m_settings.options & eGroup) ? 8 : 4;
}

// ---- Contours -------------------------------------------------------------------------------

void CHighlightDataProvider::ShowContour(const CLandmark& landmark)
{
    highlight::TContourRequest request;
    if (!highlight::DisplayContour_ParseExtraInfo(landmark.GetExtraInfo(), request) || request.ids.empty())
        return;
    uint32 openVersion = 0;
    const bool local = highlight::GetOpenMapVersion(openVersion) && openVersion == request.mapVersion;
    pz::vector<uint64> missing;
    for (uint64 id : request.ids) {
        const uint32 tile = uint32(id), offset = uint32(id >> 32);
        const bool read = local && (request.kind == highlight::kRoadLinks
                                        ? highlight::ReadLinkContourInfo(offset, tile, m_contour)
                                        : highlight::ReadNodeContourInfo(offset, tile, m_contour));
        if (!read)
            missing.push_back(id);
    }
    if (missing.empty())
        DisplayContour_Render(m_contour);
    else
        DisplayContour_Request(request.mapVersion, missing, request.kind);
}

bool CHighlightDataProvider::DisplayContour_Request(uint32 mapVersion, const pz::vector<uint64>& missing, uint8 kind)
{
    if (missing.empty())
        return false;
    const pz::shared_ptr<TPending> pending = pz::make_shared<TPending>();
    if (!pending)
        return false;
    // The pieces read locally are drawn with the downloaded ones, which continue their ends.
    pending->pieces.points.swap(m_contour.points);
    pending->pieces.ends.swap(m_contour.ends);
    pz::vector<uint32> tiles, offsets;
    pz::vector<uint8> kinds;
    for (uint64 id : missing) {
        tiles.push_back(uint32(id));
        offsets.push_back(uint32(id >> 32));
        kinds.push_back(kind != highlight::kRoadLinks ? 1 : 0);
    }
    const pz::weak_ptr<dp::CDataProvider> self = weak_from_this();
    const TPending* key = pending.get();
    const pz::procedure<void> done([self, key] {
        if (const pz::shared_ptr<dp::CDataProvider> alive = self.lock())
            static_cast<CHighlightDataProvider*>(alive.get())->OnContoursDownloaded(key);
    });
    const CSDKHttpEngine::TOperationObserver observer(done, pz::procedure<void>(), pz::make_shared<int32>(0));
    m_pending.push_back(pending);
    if (CWorldMapDB::DownloadMissingContours(mapVersion, tiles, offsets, kinds, pending->pieces.ends,
                                             pending->pieces.points, GetContourRequestId(), observer) != 0) {
        m_pending.pop_back();
        return false;
    }
    return true;
}

void CHighlightDataProvider::OnContoursDownloaded(const TPending* pending)
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].get() != pending)
            continue;
        const pz::shared_ptr<TPending> done = m_pending[i];
        m_pending.erase(m_pending.begin() + i);
        DisplayContour_Render(done->pieces);
        return;
    }
}

bool CHighlightDataProvider::DisplayContour_Render(highlight::TContourPieces& pieces)
{
    CPathCollection::TPaths made;
    uint32 start = 0;
    for (uint32 end : pieces.ends) {
        if (end <= start || end > pieces.points.size())
            continue;
        CPath::TCoordinateList coordinates;
        for (uint32 i = start; i < end; ++i)
            coordinates.AppendItem(CCoordinates(pieces.points[i], 0.0));
        if (const pz::shared_ptr<CPath> path = CPath::Produce(coordinates, nullptr, false))
            made.push_back(path);
        start = end;
    }
    pieces.points.clear();
    pieces.ends.clear();
    if (made.empty())
        return false;
    for (const pz::shared_ptr<CPath>& path : made)
        m_contourPaths.push_back(path);
    if (!m_view)
        return false;
    return m_view->PathCollection()->AddSiblingsPaths(made, m_settings.outerColor, m_settings.innerColor,
                                                      m_settings.outerSizeMM, m_settings.innerSizeMM) == 0;
}

} // namespace qorImpl
