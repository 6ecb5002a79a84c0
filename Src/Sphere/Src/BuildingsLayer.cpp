// The buildings layer and its per-tile component (see BuildingsLayer.h).
#include <Sphere/Layers/BuildingsLayer.h>

#include <DataProvider/BuildingDataProvider.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <climits>
#include <cmath>

namespace {

// One unit of 1/32 m on the unit sphere (mean earth radius 6,371,000 m).
constexpr double kUnitPerHeight = 4.905038455501491e-9;
// Bounds of the altitude search: 8,912 m and -432 m in 1/32 m.
constexpr int kLowStart = 285184;
// The two bounds start crossed, low at the top and high at the bottom, so that the first known
// sample replaces both. A low still equal to kLowStart tells that no sample was known.
constexpr int kHighStart = -13824;
// Texture rows for the foot and the top of a wall, read as normalised shorts: 0xFFFF becomes 1.0,
// the last row of the 256-row gradient, and 0x0040 becomes about 0.001, which falls in row 0.
constexpr uint16 kGroundT = 0xFFFF;
constexpr uint16 kRoofT = 0x0040;
constexpr int kDefaultEasing = 1;

using TBuilding = dp::CBuildingDataProvider::CBuildingTile::CBuildingData;

// Gives null for a null layer, a missing style list or an empty one, so callers can pass the
// result on after one test.
IStyleContainer* FirstStyle(const IRenderLayer* layer)
{
    const pz::vector<IStyleContainer*>* styles = layer ? layer->GetStyles() : nullptr;
    return styles && !styles->empty() ? (*styles)[0] : nullptr;
}

// Raises the capacity in whole steps and keeps the vector at least that long, so that elements can
// be written by index: capacity 100, needed 250 and step 100 give 300. The resize may move the
// data, so pointers into it must be taken afterwards.
void Grow(pz::vector<float>& data, int& capacity, int needed, int step)
{
    while (needed > capacity)
        capacity += step;
    if (int(data.size()) < capacity)
        data.resize(size_t(capacity));
}
void Grow(pz::vector<unsigned short>& data, int& capacity, int needed, int step)
{
    while (needed > capacity)
        capacity += step;
    if (int(data.size()) < capacity)
        data.resize(size_t(capacity));
}

// Packs a vertex into 16 bytes: three floats and two shorts. Positions are relative to the tile
// centre because a float near 1.0 has steps of about 6e-8, roughly 0.4 m on the earth, too coarse
// for walls.
void WriteVertex(float* out, const pz::Vec3<double>& p, const pz::Vec3<double>& centre, uint16 t)
{
    out[0] = float(p.x - centre.x);
    out[1] = float(p.y - centre.y);
    out[2] = float(p.z - centre.z);
    const uint16 st[2] = {0, t};
    // The shorts are copied as raw bits into the place of the fourth float. DrawChunks reads them
    // back as shorts at byte 12.
    memcpy(out + 3, st, 4);
}

// Rescales the vector to 1 plus the height: 320, or 10 m, gives a length of about 1.00000157. A
// zero vector has no direction and is returned unchanged, which avoids a division by zero.
pz::Vec3<double> AtHeight(pz::Vec3<double> p, int height)
{
    const double length = p.Length();
    if (length == 0.0)
        return p;
    const double scale = (1.0 + double(height) * kUnitPerHeight) / length;
    return pz::Vec3<double>(p.x * scale, p.y * scale, p.z * scale);
}

} // namespace

// ---------------------------------------------------------------------------------------------
CVBOBuildings::CVBOBuildings(renderer::IRenderer* renderer, const pz::Envelope<int>& envelope)
    : IGraphicComponent(renderer, envelope), m_textureRect(0.0f, 0.0f, 1.0f, 1.0f, false)
{
    // The renderer is given a raw pointer to this component, so the destructor has to unregister
    // it.
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

CVBOBuildings::~CVBOBuildings()
{
    // The presence of the polygon buffer decides what to free, not the layer's drawing mode, since
    // the layer may already be gone.
    if (m_pPolygonBuffer) {
        if (m_pPolygonBuffer->IsSetup())
            m_pPolygonBuffer->Release(m_pRenderer, true);
        m_pPolygonBuffer = pz::shared_ptr<PrimitiveBufferPolygon>();
    } else {
        ReleaseBuffers(true);
    }
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
}

// Unchecked cast: the component must belong to a buildings layer. A null layer stays null.
CLayerBuildings* CVBOBuildings::Layer() const { return static_cast<CLayerBuildings*>(m_pLayer); }

bool CVBOBuildings::Is3D() const
{
    return m_pLayer && m_pLayer->m_pCameraSpecific && m_pLayer->m_pCameraSpecific->Is3DMap();
}

// Extracts the roof from a wall-and-roof strip and renumbers it by point. Odd strip positions swap
// their last two corners to keep one winding: strip 1, 3, 5, 7 gives triangles 0, 1, 2 and 1, 3,
// 2. The result is appended, so callers clear the vector first.
void CVBOBuildings::StripToTriangles(const uint16* strip, int count, pz::vector<unsigned short>& out)
{
    for (int i = 0; i + 2 < count; ++i) {
        const uint16 a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // The lowest bit marks a roof vertex, so one ground corner is enough to drop a triangle.
        // Triangles with a repeated index have no area and only join parts of the strip.
        if (!(a & b & c & 1) || a == b || b == c || a == c)
            continue;
        out.push_back(uint16(a / 2));
        out.push_back(uint16((i & 1) ? c / 2 : b / 2));
        out.push_back(uint16((i & 1) ? b / 2 : c / 2));
    }
}

// Samples the terrain at the box's centre and corners and returns the lowest known height, with
// the difference to the highest in spread. Samples of 3200, 3264 and 3168 return 3168 with a
// spread of 96. A flat map gives 0, and no known sample gives -1 with a spread of 0.
int CVBOBuildings::GetAltitude(const pz::Envelope<int>& box, int& spread)
{
    spread = 0;
    if (!Is3D())
        return 0;
    pz::Envelope<int> tile;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, tile);
    // Clamped to the tile, because a building's box may reach beyond it. The right and bottom
    // limits are exclusive, hence the minus one.
    const int left = std::max(box.left, tile.left), top = std::max(box.top, tile.top);
    const int right = std::min(box.right, tile.right - 1), bottom = std::min(box.bottom, tile.bottom - 1);
    CSphereDataCameraSpecific* view = m_pLayer->m_pCameraSpecific;
    // The sums are made in 64 bits, since two large int coordinates could overflow before the
    // halving.
    const pz::Vec2<int> points[5] = {pz::Vec2<int>(int((int64(left) + right) / 2), int((int64(top) + bottom) / 2)),
                                     pz::Vec2<int>(left, top), pz::Vec2<int>(right, top),
                                     pz::Vec2<int>(left, bottom), pz::Vec2<int>(right, bottom)};
    int low = kLowStart, high = kHighStart;
    for (const pz::Vec2<int>& p : points) {
        const int h = view->GetElevationOnPoint(p, eElevationOnPointNearestVertexRaised, true);
        // An unknown height would otherwise become the minimum and pull the building far below the
        // ground.
        if (h == INT_MIN)
            continue;
        low = std::min(low, h);
        high = std::max(high, h);
    }
    if (low == kLowStart)
        return -1;
    spread = high - low;
    return low;
}

// Turns the tile's buildings into CPU arrays for Upload to send. It returns false when the tile,
// layer or sphere is missing, when the buffers exist already, or when the tile holds no building
// data.
bool CVBOBuildings::BuildBuffers()
{
    if (!m_tile || (m_vertexBuffer != -1 && m_indexBuffer != -1) || m_pPolygonBuffer)
        return false;
    CLayerBuildings* layer = Layer();
    if (!layer || !m_pSphere)
        return false;
    dp::CBuildingDataProvider::CBuildingTile* tile =
        dynamic_cast<dp::CBuildingDataProvider::CBuildingTile*>(m_tile.get());
    if (!tile)
        return false;
    // Has to come before GetDrawingMode below, because the layer's first tile settles the mode
    // inside this call.
    const bool flat = layer->ChooseMode(Is3D(), tile->AreBuildingsTileClipped());
    TPolygonProperties properties;
    const int zoom = layer->m_pCameraSpecific ? layer->m_pCameraSpecific->GetZoomLevel() : 0;
    CLayerUtils::GetPolygonProperties(FirstStyle(layer), properties, zoom);
    if (layer->GetDrawingMode() == CLayerBuildings::eModeTexture)
        return BuildPolygons();

    Grow(m_vertices, m_verticesCapacity, kFloatStep, kFloatStep);
    m_indices.resize(kIndexStep);
    m_indicesCapacity = kIndexStep;
    m_outlines.resize(kIndexStep);
    m_outlinesCapacity = kIndexStep;
    // The arrays keep their size and are overwritten from the start; these counters, not the
    // vector sizes, tell how much is valid.
    m_floatsUsed = m_indicesUsed = m_outlineUsed = 0;

    const pz::Envelope<int>& e = m_envelope;
    // Origin of the vertices written below. RenderOnScreen adds it back through the view matrix,
    // so both must use the same point.
    m_tileCentre = m_pSphere->TransformShiftedToCartesian(pz::Vec2<int>(int((int64(e.left) + e.right) / 2),
                                                                        int((int64(e.top) + e.bottom) / 2)));
    TChunks& chunks = flat ? m_flatChunks : m_volumeChunks;
    chunks.clear();
    // A chunk is a pair of first vertex and first index. The one at 0, 0 exists even for a tile
    // without buildings.
    chunks.push_back(pz::make_pair(0, 0));
    m_outlineChunks.clear();
    m_outlineChunks.push_back(0);
    const bool outline = flat && properties.m_outlineColorSet;
    int base = 0;
    int k = 0;
    pz::vector<unsigned short> triangles;
    for (const TBuilding& building : tile->GetBuildings()) {
        const int n = building.GetVerticesCount();
        // Strip indices name 2 x point + roof bit in 16 bits: 32,768 points or more cannot be
        // addressed, and 2 n would wrap the vertex base.
        if (n >= 0x8000) {
            pz::System::Assert(false, "building with 32768 points or more skipped", PZ_FUNC_NAME, __FILE__, __LINE__);
            continue;
        }
        const uint16* strip = building.GetIndices();
        const int stripCount = strip ? building.GetIndicesCount() : 0;
        bool inRange = true;
        for (int i = 0; i < stripCount; ++i)
            inRange = inRange && strip[i] < 2 * n;
        if (!inRange) {
            // A bad tile would otherwise draw vertices of other buildings or past the buffer.
            pz::System::Assert(false, "building strip index out of range skipped", PZ_FUNC_NAME, __FILE__, __LINE__);
            continue;
        }
        // The filter sees the height through the shared attribute map. A rejected building is left
        // before anything is appended, so it takes no vertex slots and does not advance k.
        if (layer->HasFilters()) {
            pz::ThreadSyncLock lock(layer->GetFilterLock());
            m_attributes[pz::StringW(u"Height")] = KeyContainer(int32(building.GetHeight()));
            if (!layer->CheckFilter(m_attributes, FirstStyle(layer)))
                continue;
        }
        int spread = 0;
        const int ground = GetAltitude(building.GetBoundingBox(), spread);
        // Two slots per point are reserved in flat mode too, although just the first n are then
        // written. Vertex offsets and index bases thus advance alike in both modes.
        const int m = 2 * n;
        // Indices have 16 bits and count from the chunk's first vertex, so a building that would
        // pass the limit opens a new chunk and the base restarts at 0. Both chunk lists grow
        // together, as DrawChunks uses one position for both.
        if (base + m > kChunkSlots) {
            chunks.push_back(pz::make_pair(m_floatsUsed / 4, m_indicesUsed));
            m_outlineChunks.push_back(m_outlineUsed);
            base = 0;
        }
        // The height is counted from the highest sampled ground, while the walls start at the
        // lowest. The last term shifts the roof by up to 1.875 units, about 6 cm, so that
        // overlapping roofs of equal height differ in depth. Height 10, ground 3168 and spread 96
        // give 3584; with k = 0 the shift of -1.875 makes it 3582.
        const int roof = int(float(int(uint16(building.GetHeight() * 32)) + spread + ground) +
                             float((16 * k) % 31 - 15) * 0.125f);
        triangles.clear();
        // Flat tiles need separate roof triangles numbered by point. Volumes keep the strip as it
        // is, with the repeated indices that join its parts.
        if (flat)
            StripToTriangles(strip, stripCount, triangles);
        else
            triangles.assign(strip, strip + stripCount);
        Grow(m_indices, m_indicesCapacity, m_indicesUsed + int(triangles.size()), kIndexStep);
        for (unsigned short index : triangles)
            m_indices[size_t(m_indicesUsed++)] = uint16(index + base);
        if (outline) {
            // Room is made for the full outline, two indices per edge, before skipped edges are
            // left out.
            Grow(m_outlines, m_outlinesCapacity, m_outlineUsed + 2 * n, kIndexStep);
            const uint16* skips = building.GetEdgeSkips();
            const int skipCount = skips ? building.GetEdgeSkipsCount() : 0;
            for (int i = 0; i < n; ++i) {
                bool skipped = false;
                for (int s = 0; s < skipCount && !skipped; ++s)
                    skipped = skips[s] == i;
                // Edge i runs from point i to the next one, and the skip list names edges by that
                // i. These edges get no outline, though the filled shape is unaffected.
                if (skipped)
                    continue;
                m_outlines[size_t(m_outlineUsed++)] = uint16(i + base);
                // The last edge closes the ring: four points give 0-1, 1-2, 2-3 and 3-0.
                m_outlines[size_t(m_outlineUsed++)] = uint16((i + 1 == n ? 0 : i + 1) + base);
            }
        }
        Grow(m_vertices, m_verticesCapacity, m_floatsUsed + m * 4, kFloatStep);
        const pz::Envelope<int>& box = building.GetBoundingBox();
        const pz::Vec2<int>* points = building.GetVertices();
        // Taken after Grow, which may have moved the array.
        float* out = m_vertices.data() + m_floatsUsed;
        for (int i = 0; i < n; ++i) {
            // The points are stored relative to the corner of the building's box.
            const pz::Vec3<double> p =
                m_pSphere->TransformShiftedToCartesian(pz::Vec2<int>(box.left + points[i].x, box.top + points[i].y));
            if (flat) {
                WriteVertex(out + 4 * i, AtHeight(p, ground), m_tileCentre, kRoofT);
            } else {
                // Point i takes slot 2i for the ground and 2i + 1 for the roof, which is the
                // numbering the strip indices use. Changing this order would break the strips.
                WriteVertex(out + 8 * i, AtHeight(p, ground), m_tileCentre, kGroundT);
                WriteVertex(out + 8 * i + 4, AtHeight(p, roof), m_tileCentre, kRoofT);
            }
        }
        m_floatsUsed += m * 4;
        base += m;
        // Counts built buildings, and so picks the roof shift of the next one.
        ++k;
    }
    // Kept per component, because the layer's own flag can change when later tiles are built,
    // while drawing has to follow the layout written here.
    m_bFlat = flat;
    return true;
}

// Works in two passes: the first adds up points and triangle indices, the second sets up the
// buffer with these totals and adds the polygons. BuildBuffers has already checked the tile type
// and the layer, which this method relies on.
bool CVBOBuildings::BuildPolygons()
{
    dp::CBuildingDataProvider::CBuildingTile* tile =
        static_cast<dp::CBuildingDataProvider::CBuildingTile*>(m_tile.get());
    CLayerBuildings* layer = Layer();
    TPolygonProperties properties;
    const int zoom = layer->m_pCameraSpecific ? layer->m_pCameraSpecific->GetZoomLevel() : 0;
    CLayerUtils::GetPolygonProperties(FirstStyle(layer), properties, zoom);
    int indexTotal = 0, pointTotal = 0;
    pz::vector<unsigned short> triangles;
    for (const TBuilding& building : tile->GetBuildings()) {
        triangles.clear();
        // Must extract the same triangles as the second pass, since the buffer is set up with this
        // count.
        if (building.GetIndices())
            StripToTriangles(building.GetIndices(), building.GetIndicesCount(), triangles);
        indexTotal += int(triangles.size());
        pointTotal += building.GetVerticesCount();
    }
    m_pPolygonBuffer = pz::make_shared<PrimitiveBufferPolygon>();
    bool first = true;
    pz::Envelope<int> envelope = m_envelope;
    for (const TBuilding& building : tile->GetBuildings()) {
        PrimitiveDataPolygon data(EPrimitivePolygon);
        // Setup runs at the first building, so a tile without buildings leaves the buffer without
        // it.
        if (first) {
            m_pPolygonBuffer->SetRect(m_envelope);
            m_pPolygonBuffer->Setup(pointTotal, indexTotal, nullptr);
            first = false;
        }
        data.SetPoints(building.GetVertices(), building.GetVerticesCount());
        if (building.GetIndices()) {
            triangles.clear();
            StripToTriangles(building.GetIndices(), building.GetIndicesCount(), triangles);
            data.SetIndices(triangles.data(), unsigned(triangles.size()));
        }
        // The opacity goes into the top byte and the colour into the lower 24 bits: opacity 128
        // with 0xC0C0C0 gives 0x80C0C0C0.
        data.SetInnerColor(uint32(pz::SaturateToInt32(properties.m_fillOpacity)) << 24 | (properties.m_fillColor & 0xFFFFFF));
        const pz::Envelope<int>& box = building.GetBoundingBox();
        m_pPolygonBuffer->AddPolygonToBuffer(&data, m_pMapTexture, &envelope, pz::Vec2<int>(box.left, box.top), false);
    }
    return true;
}

// A component in texture mode that has no tile of its own uploads nothing; it works out which part
// of its parent's picture covers it. The others send their arrays.
void CVBOBuildings::Upload()
{
    CLayerBuildings* layer = Layer();
    if (layer && layer->GetDrawingMode() == CLayerBuildings::eModeTexture && !m_tile && m_parent) {
        const int level = int(qttools::TTileIdOps64::GetLevel64(m_tileId));
        const int d = level - int(qttools::TTileIdOps64::GetLevel64(m_parent->m_tileId));
        if (d < 0) {
            pz::System::Assert(false, "lvlDiff >= 0", PZ_FUNC_NAME, "Src/Sphere/Src/BuildingsLayer", 477);
            // An empty window: the fallback is drawn for nothing of this tile.
            m_textureRect = pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false);
            return;
        }
        // The parent is 2^d tiles wide, and the low d bits of column and row give the place inside
        // it. With d = 2, column 5 and row 6, the place is 1, 2 and the window runs from 0.25, 0.5
        // to 0.5, 0.75.
        const float scale = 1.0f / float(1u << d);
        const uint32 mask = (1u << d) - 1;
        uint32 column = 0, row = 0, unused = 0;
        qttools::TTileIdOps64::UnbuildID64(m_tileId, column, row, unused);
        const float left = float(column & mask) * scale;
        const float top = float(row & mask) * scale;
        m_textureRect = pz::Envelope<float>(left, top, left + scale, top + scale, false);
        return;
    }
    if (!m_tile)
        return;
    m_bUploaded = UploadData();
}

// Sends what BuildBuffers prepared and returns false when there is nothing to send or a buffer is
// refused. In texture mode the window is reset to the whole picture, since the component now has
// its own tile.
bool CVBOBuildings::UploadData()
{
    CLayerBuildings* layer = Layer();
    if (layer && layer->GetDrawingMode() == CLayerBuildings::eModeTexture) {
        const bool ok = m_pPolygonBuffer && m_pPolygonBuffer->IsSetup() && m_pPolygonBuffer->LoadBufferToGPU(m_pRenderer);
        m_textureRect = pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false);
        return ok;
    }
    if (m_vertices.empty() || (m_indices.empty() && m_outlines.empty()) || !m_pRenderer)
        return false;
    // Sizes are in bytes and come from the used counters, so the spare capacity at the end of the
    // arrays is not sent.
    m_vertexBuffer = int(m_pRenderer->CreateVertexBuffer(m_vertices.data(), uint32(m_floatsUsed) * 4));
    if (m_indicesUsed)
        m_indexBuffer = int(m_pRenderer->CreateIndexBuffer(m_indices.data(), uint32(m_indicesUsed) * 2));
    if (m_outlineUsed)
        m_outlineBuffer = int(m_pRenderer->CreateIndexBuffer(m_outlines.data(), uint32(m_outlineUsed) * 2));
    // A refused buffer keeps the CPU arrays, so that the next upload tries again rather than
    // leaving the tile empty for good.
    if (m_vertexBuffer == -1 || (m_indicesUsed && m_indexBuffer == -1) || (m_outlineUsed && m_outlineBuffer == -1)) {
        // Buffers that did get created are deleted again, because the next attempt creates the
        // whole set anew and would lose their ids.
        for (int* id : {&m_vertexBuffer, &m_indexBuffer, &m_outlineBuffer}) {
            if (*id != -1)
                m_pRenderer->DeleteBuffer(uint32(*id));
            *id = -1;
        }
        return false;
    }
    // Assigning empty vectors gives the memory back, where clear would keep it. The used counters
    // stay, as DrawChunks needs them for the end of the last chunk, and the capacities go to 0 to
    // match the empty arrays.
    m_vertices = pz::vector<float>();
    m_indices = pz::vector<unsigned short>();
    m_outlines = pz::vector<unsigned short>();
    m_verticesCapacity = m_indicesCapacity = m_outlinesCapacity = 0;
    return true;
}

// Issues one draw per chunk, with the attribute pointers moved to the chunk's first vertex because
// its indices start again at 0. Pass 1 draws the outline, any other pass the fill.
void CVBOBuildings::DrawChunks(int pass)
{
    const TChunks& chunks = m_bFlat ? m_flatChunks : m_volumeChunks;
    renderer::IRenderer::TMeshDesc mesh;
    for (size_t j = 0; j < chunks.size(); ++j) {
        mesh.Reset();
        const int firstVertex = chunks[j].first;
        renderer::IRenderer::TAttributeDesc position;
        position.kind = renderer::EAttr_Position;
        // A byte offset into the vertex buffer, not an address: vertex 1000 lies at byte 16000.
        position.upload = {3, renderer::ESto_Float, false, 16, reinterpret_cast<const void*>(intptr_t(firstVertex) * 16)};
        position.buffer = uint32(m_vertexBuffer);
        mesh.SetAttribute(0, position);
        if (pass == 1) {
            const int first = m_outlineChunks[j];
            // A chunk ends where the next one starts, and the last one ends at the used count.
            const int end = j + 1 < m_outlineChunks.size() ? m_outlineChunks[j + 1] : m_outlineUsed;
            mesh.primitive = renderer::IRenderer::EPrim_Lines;
            mesh.indexBuffer = uint32(m_outlineBuffer);
            mesh.indices = reinterpret_cast<const uint16*>(intptr_t(first) * 2);
            mesh.indexCount = end - first;
        } else {
            const int first = chunks[j].second;
            const int end = j + 1 < chunks.size() ? chunks[j + 1].second : m_indicesUsed;
            if (!m_bFlat) {
                renderer::IRenderer::TAttributeDesc tex;
                tex.kind = renderer::EAttr_TexCoord;
                // The two shorts follow the three floats, at byte 12 of the vertex. Normalising
                // maps them to 0..1, as the gradient texture expects.
                tex.upload = {2, renderer::ESto_UnsignedShort, true, 16,
                              reinterpret_cast<const void*>(intptr_t(firstVertex) * 16 + 12)};
                tex.buffer = uint32(m_vertexBuffer);
                mesh.SetAttribute(1, tex);
            }
            mesh.primitive = m_bFlat ? renderer::IRenderer::EPrim_Triangles : renderer::IRenderer::EPrim_TriangleStrip;
            mesh.indexBuffer = uint32(m_indexBuffer);
            mesh.indices = reinterpret_cast<const uint16*>(intptr_t(first) * 2);
            mesh.indexCount = end - first;
        }
        // A chunk can be empty, for instance when the tile's buildings were skipped or their edges
        // have no outline.
        if (mesh.indexCount > 0)
            m_pRenderer->Draw(mesh);
    }
}

// In texture mode the polygons are drawn with matrices set here and the pass number is ignored.
// Otherwise pass 0 fills and pass 1 outlines a flat tile, both under the view matrix the caller
// has loaded.
void CVBOBuildings::Render(int pass)
{
    CLayerBuildings* layer = Layer();
    if (!layer || !m_pRenderer)
        return;
    renderer::IRenderer& r = *m_pRenderer;
    if (layer->GetDrawingMode() == CLayerBuildings::eModeTexture) {
        r.ResetFlag(renderer::IRenderer::EFlg_DepthTest);
        // Upload leaves an empty window when the parent does not lie above the tile; the divisions
        // by the window's size below also need it to be non-empty.
        if (m_textureRect.right <= m_textureRect.left || m_textureRect.bottom <= m_textureRect.top)
            return;
        // With a parent, its polygon buffer is drawn through this tile's window; otherwise the
        // component draws its own.
        CVBOBuildings* source = m_parent ? static_cast<CVBOBuildings*>(m_parent.get()) : this;
        const float dx = std::fabs(m_textureRect.right - m_textureRect.left);
        const float dy = std::fabs(m_textureRect.bottom - m_textureRect.top);
        int w = std::abs(m_envelope.right - m_envelope.left);
        // The width of the parent in map units: a tile 256 wide with a window of 0.25 gives 1024.
        if (m_parent && dx > 0.0f)
            w = int(float(w) / dx);
        pz::Mat4<float> identity;
        identity.Identity();
        r.LoadMatrix(renderer::IRenderer::EMatrix_Projection, identity);
        pz::Mat4<float> mv = identity;
        float* m = mv.GetData();
        // Scales the window's width to the 2 units of clip space: 1024 * 0.5 * 0.25 gives 1/128.
        m[0] = m[5] = 1.0f / float(double(w) * 0.5 * dx);
        // Moves the window's left edge to -1. With left and dx both 0.25 the shift is -3, so x =
        // 256 lands at 256/128 - 3 = -1 and x = 512 at 1.
        m[12] = -1.0f - 2.0f * m_textureRect.left / dx;
        m[13] = -1.0f - 2.0f * m_textureRect.top / dy;
        r.LoadMatrix(renderer::IRenderer::EMatrix_View, mv);
        PrimitiveBufferPolygon* buffer = source->m_pPolygonBuffer.get();
        if (buffer && buffer->m_nVertexBuffer != PrimitiveBuffer::kNoBuffer && layer->m_pPrimitivesRenderer) {
            // Set before each draw, because a parent's buffer is shared by its children and may
            // still hold the window of another one.
            buffer->SetTexCoordinate(m_textureRect);
            buffer->SetRect(m_envelope);
            if (auto* polygons = static_cast<PrimitivePolygonRenderer*>(layer->m_pPrimitivesRenderer->GetSpecificPrimitiveRenderer(2)))
                polygons->SetTextureID(int(buffer->GetTextureID()));
            layer->m_pPrimitivesRenderer->RenderBuffer(buffer);
            r.ResetActiveTexture(renderer::IRenderer::ETex_2D);
        }
        return;
    }
    if (m_vertexBuffer == -1)
        return;
    TPolygonProperties properties;
    const int zoom = layer->m_pCameraSpecific ? layer->m_pCameraSpecific->GetZoomLevel() : 0;
    if (pass == 0 && m_bFlat) {
        CLayerUtils::GetPolygonProperties(FirstStyle(layer), properties, zoom);
        // A flat fill takes its colour from the style, so the gradient texture that
        // LoadBuildingTexture switched on is turned off.
        r.ResetFlag(renderer::IRenderer::EFlg_Textured);
        r.SetFlag(renderer::IRenderer::EFlg_Blend);
        r.SetColor(renderer::TColor(uint32(pz::SaturateToInt32(properties.m_fillOpacity)) << 24 | (properties.m_fillColor & 0xFFFFFF)));
        if (m_indicesUsed && m_indexBuffer != -1)
            DrawChunks(0);
    } else if (pass == 0) {
        // Comes first, since loading the defaults after the flags below would undo them.
        r.LoadDefaultState();
        r.SetFlag(renderer::IRenderer::EFlg_Textured);
        r.SetFlag(renderer::IRenderer::EFlg_Blend);
        r.SetColor(renderer::TColor(0xFFFFFFFFu));
        // Batching is off just for the volumes and is switched on again below, whether or not
        // there was an index buffer to draw.
        r.DisableDrawCallBatching();
        r.SetFlag(renderer::IRenderer::EFlg_DepthTest);
        if (m_indexBuffer != -1)
            DrawChunks(0);
        r.EnableDrawCallBatching();
    } else if (pass == 1 && m_bFlat && m_outlineUsed && m_outlineBuffer != -1) {
        CLayerUtils::GetPolygonProperties(FirstStyle(layer), properties, zoom);
        // The style is read again at drawing time: the outline may have been built at a zoom where
        // it had a colour and be drawn where it has none.
        if (!properties.m_outlineColorSet)
            return;
        r.SetPenWidth(1.0f);
        r.SetFlag(renderer::IRenderer::EFlg_Blend);
        r.ResetFlag(renderer::IRenderer::EFlg_Textured);
        r.SetColor(renderer::TColor(uint32(pz::SaturateToInt32(properties.m_outlineOpacity)) << 24 | (properties.m_outlineColor & 0xFFFFFF)));
        DrawChunks(1);
    }
}

// Frees by the layer's drawing mode, unlike the destructor. With releaseGpu false, the ids of the
// vertex and index buffers are forgotten without a call to the renderer.
void CVBOBuildings::Release(bool releaseGpu)
{
    CLayerBuildings* layer = Layer();
    if (layer && layer->GetDrawingMode() == CLayerBuildings::eModeTexture) {
        if (m_pPolygonBuffer && m_pPolygonBuffer->IsSetup())
            m_pPolygonBuffer->Release(m_pRenderer, releaseGpu);
        m_pPolygonBuffer = pz::shared_ptr<PrimitiveBufferPolygon>();
    } else {
        ReleaseBuffers(releaseGpu);
    }
    // Cleared in both modes, so that the buffers count as not requested after a release.
    m_bBuffersRequested = false;
}

// The buffers are deleted before ContextReset, which overwrites the ids needed for it. With
// deleteGpu false this is a plain reset.
void CVBOBuildings::ReleaseBuffers(bool deleteGpu)
{
    if (deleteGpu && m_pRenderer)
        for (int id : {m_vertexBuffer, m_indexBuffer, m_outlineBuffer})
            if (id != -1)
                m_pRenderer->DeleteBuffer(uint32(id));
    ContextReset();
}

// The layer is not asked for its drawing mode: the destructor comes here, and tiles and the
// renderer's observer list may hold a component after its layer has gone. In flat-polygon mode
// there is nothing to forget (the polygon buffer keeps its own ids), so the result is the same.
void CVBOBuildings::ContextReset()
{
    // Makes no renderer call, so it also suits ids that have already lost their meaning. With the
    // ids at -1, Render returns early for volumes and outlines, and BuildBuffers will build again.
    m_vertexBuffer = m_indexBuffer = m_outlineBuffer = -1;
    m_floatsUsed = m_indicesUsed = m_outlineUsed = 0;
    m_volumeChunks.clear();
    m_flatChunks.clear();
    m_outlineChunks.clear();
}

// ---------------------------------------------------------------------------------------------
void CStashBuildings::Preprocess(pz::shared_ptr<IGraphicComponent>& component)
{
    // Gives the component its sphere and map texture. This must happen before BuildBuffers, which
    // returns false without a sphere; components of other types are left alone.
    CVBOBuildings* buildings = dynamic_cast<CVBOBuildings*>(component.get());
    if (!buildings)
        return;
    buildings->SetSphere(m_pSphere);
    buildings->SetMapTexture(m_pMapOperations ? m_pMapOperations->GetMapTexture() : nullptr);
}

// ---------------------------------------------------------------------------------------------
CLayerBuildings::CLayerBuildings(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
{
    m_pSphere = sphere;
    m_pRenderer = renderer;
    m_pCameraSpecific = viewState;
    m_pPrimitivesRenderer = primitives;
    m_pMapOperations = operations;
    m_pStyles = styles;
    if (styles)
        InitStyleData();
    m_pStash = pz::make_shared<CStashBuildings>(sphere, renderer, operations);
    // Reads the style list through the layer itself, so m_pStyles has to be assigned before this
    // point.
    IStyleContainer* first = FirstStyle(this);
    IStyleContainer* paint = first ? first->GetStyleAtId(20) : nullptr;
    unsigned value = 1;
    // Flat drawing needs a paint style whose value is present and 0. A missing style or value
    // means volumes are allowed to stand.
    m_bFlat = paint && paint->GetUInt32Value(100, value) && value == 0;
    // Remembered separately, so that the destructor unregisters from the same renderer even if
    // m_pRenderer has changed.
    m_pListenRenderer = renderer;
    if (renderer)
        renderer->RegisterObserver(this);
}

CLayerBuildings::~CLayerBuildings()
{
    if (m_pListenRenderer)
        m_pListenRenderer->UnregisterObserver(this);
}

// Returns whether this tile is built flat, and fixes the layer's drawing mode at the first call.
// The exchange succeeds just while the mode is undecided, so tiles built at the same time cannot
// settle on different modes.
bool CLayerBuildings::ChooseMode(bool is3D, bool clipped)
{
    int32 undecided = eModeUndecided;
    if (is3D && !clipped) {
        // An unclipped tile on a 3D map turns flat drawing off for the whole layer, so clipped
        // tiles built later become volumes too.
        m_bFlat.store(false);
        m_drawingMode.compare_exchange_strong(undecided, eModeVolumes);
        return false;
    }
    const bool flat = m_bFlat.load();
    // Texture mode needs both a clipped tile and a flat style; the other combinations give
    // volumes, which may still be flat polygons drawn on screen.
    m_drawingMode.compare_exchange_strong(undecided, clipped && flat ? eModeTexture : eModeVolumes);
    return flat;
}

void CLayerBuildings::RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                      TRenderBufferData* data)
{
    (void)size;
    (void)view;
    (void)data;
    // The counterpart of RenderOnScreen, which returns in this mode, so a component is drawn by
    // one of the two.
    if (GetDrawingMode() == eModeTexture && component)
        component->Render(0);
}

void CLayerBuildings::RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn,
                                     C3DCameraView* view, Camera* camera)
{
    (void)drawn;
    (void)camera;
    // The texture test stands last, since it may build and load the gradient and also changes the
    // renderer's state. If loading fails, nothing is drawn.
    if (!component || !view || GetDrawingMode() == eModeTexture || !m_pRenderer || !LoadBuildingTexture())
        return;
    IGraphicComponent* target = component.get();
    if (!component->m_tile) {
        // Several tiles without data can share a parent. The flag lets the first of them draw it
        // and stops the others from blending it again in the same frame.
        if (!component->m_parent || component->m_parent->m_bRenderedInFrame)
            return;
        component->m_parent->m_bRenderedInFrame = true;
        target = component->m_parent.get();
    }
    CVBOBuildings* buildings = static_cast<CVBOBuildings*>(target);
    m_pRenderer->PushMatrix(renderer::IRenderer::EMatrix_View);
    pz::Mat4<double> translation;
    translation.Identity();
    const pz::Vec3<double>& c = buildings->GetTileCentre();
    // Elements 12 to 14 hold the translation that undoes the subtraction of the tile centre in
    // WriteVertex.
    translation.GetData()[12] = c.x;
    translation.GetData()[13] = c.y;
    translation.GetData()[14] = c.z;
    // The matrices are stored as GL reads them (column by column) while Mat4's product works on
    // rows: "translate, then the view" is translation * view here.
    const pz::Mat4<double> modelView = translation * view->GetModelViewd();
    pz::Mat4<float> mv;
    // Narrowed to float after the product: the large shifts of tile centre and camera cancel in
    // double, and what remains is small enough for a float.
    for (int i = 0; i < 16; ++i)
        mv.GetData()[i] = float(modelView.GetData()[i]);
    m_pRenderer->LoadMatrix(renderer::IRenderer::EMatrix_View, mv);
    buildings->Render(0);
    // The outline follows the fill, so that it lies on top of it.
    if (GetDrawingMode() == eModeVolumes && IsFlat())
        buildings->Render(1);
    m_pRenderer->PopMatrix(renderer::IRenderer::EMatrix_View);
}

// Combines opacity and colour into one number that changes with either. Without styles the opacity
// is 1.0, giving 175 or 0xAF in the top byte, and the grey default makes the key 0xAFC0C0C0. The
// caller gets the colour before the opacity is merged in.
uint32 CLayerBuildings::ComputeTextureKey(uint32* colourOut) const
{
    IStyleContainer* first = FirstStyle(this);
    IStyleContainer* paint = first ? first->GetStyleAtId(20) : nullptr;
    IStyleContainer* fill = paint ? paint->GetStyleAtId(21) : nullptr;
    IStyleContainer* colourStyle = fill ? fill->GetStyleAtId(22) : nullptr;
    IStyleContainer* opacityStyle = paint ? paint->GetStyleAtId(24) : nullptr;
    const int zoom = m_pCameraSpecific ? m_pCameraSpecific->GetZoomLevel() : 0;
    double opacity = 1.0;
    if (opacityStyle)
        IStyleContainer::ComputeDoubleValueFromStops(opacity, opacityStyle->GetStyleAtId(25), 11, zoom, kDefaultEasing);
    unsigned colour = 0xFFC0C0C0u;
    if (colourStyle)
        IStyleContainer::ComputeColorUINT32ValueFromStops(colour, colourStyle, 10, zoom, kDefaultEasing);
    if (colourOut)
        *colourOut = colour;
    // Opacities come from the style file: a cast of one far out of range would be undefined.
    return uint32(pz::SaturateToInt32(175.0 * opacity)) << 24 | (colour & 0xFFFFFF);
}

// Opacity of a gradient row, falling from the roof to the ground. Row 0 gives x = 2.11 and an
// alpha of 180; row 255 gives x = -0.99 and a result near 0, which is lifted to the minimum of 40.
int CLayerBuildings::GradientAlpha(int row)
{
    const float x = float(256 - row) * 0.00390625f * 1.5574077f * 2.0f - 1.0f;
    const double angle = std::atan(double(x));
    const double v = std::log(std::pow((angle + 1.0) * 0.5, 0.15000000596046448) + 1.0) / 0.6931471824645996;
    const float a = float((v - 0.7811439633369446) / 0.21885603666305542) * 175.0f;
    const int rounded = int(std::round(a));
    return rounded < 40 ? 40 : rounded;
}

// Fills 256 rows of 16 equal pixels, so the picture varies just from top to bottom. Row 0, which
// the roof vertices sample, keeps the full colour and the rows below are darker.
void CLayerBuildings::FillGradient(uint32 colour, pz::vector<uint32>& pixels)
{
    pixels.resize(16 * 256);
    for (int r = 0; r < 256; ++r) {
        uint32 rgb = colour & 0xFFFFFF;
        if (r > 0) {
            rgb = 0;
            // The channels are scaled separately so that nothing carries into a neighbour: 0xC0 is
            // 192, times 0.84 gives 161, or 0xA1.
            for (int shift = 0; shift < 24; shift += 8)
                rgb |= uint32(float((colour >> shift) & 0xFF) * 0.84f) << shift;
        }
        const uint32 pixel = uint32(GradientAlpha(r)) << 24 | rgb;
        for (int c = 0; c < 16; ++c)
            pixels[size_t(r * 16 + c)] = pixel;
    }
}

// Rebuilds the gradient when the key has changed or no texture exists, then makes it current. Id 0
// stands for no texture.
bool CLayerBuildings::LoadBuildingTexture()
{
    if (!m_pRenderer)
        return false;
    uint32 colour = 0;
    const uint32 key = ComputeTextureKey(&colour);
    if (key != m_textureKey || m_buildingTexture == 0) {
        if (m_buildingTexture != 0)
            m_pRenderer->DeleteTexture(m_buildingTexture);
        // Cleared before the new load, so that after a failure the deleted id is not used again
        // and the next call retries, even with an unchanged key.
        m_buildingTexture = 0;
        pz::vector<uint32> pixels;
        FillGradient(colour, pixels);
        renderer::IRenderer::TTextureParam param;
        param.width = 16;
        param.height = 256;
        param.format = renderer::IRenderer::TColorFormat(0x4200);
        const void* layers[1] = {pixels.data()};
        const uint32 id = m_pRenderer->LoadTexture(param, layers);
        if (id == 0xFFFFFFFFu)
            return false;
        m_buildingTexture = id;
        m_textureKey = key;
    }
    // Set on each successful call, also when the texture was kept, because other drawing may have
    // changed the active texture and flags in between.
    m_pRenderer->SetActiveTexture(m_buildingTexture);
    m_pRenderer->SetFlag(renderer::IRenderer::EFlg_Blend);
    m_pRenderer->SetFlag(renderer::IRenderer::EFlg_Textured);
    return true;
}
