/*
 * Implements the drawing records, which own heap copies of their points and indices, and the
 * scaling of line widths by map level. Scaling reads altitude tables shared by the whole process,
 * one for each distinct factor. TableFor finds or builds a table under a lock and publishes it as
 * the current one, so repeated requests for the same factor need only an atomic read. Constructing
 * a polyline record already publishes the table of its factor.
 */
#include <Sphere/Layers/PrimitiveData.h>

#include <Sphere/Layers/CMapTexture.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Resizes array to n elements and fills it from src. A null src only resizes, leaving the caller
// to fill in the elements. On failure the old array is freed and count becomes 0, so pointer and
// count still agree. src must not point into array, because Realloc may move it.
template <class T> bool CopyArray(T*& array, unsigned& count, const T* src, unsigned n)
{
    if (n == 0) {
        if (array)
            pz::MemMgr::Instance()->Free(array);
        array = nullptr;
        count = 0;
        return true;
    }
    pz::MemMgr* mem = pz::MemMgr::Instance();
    T* grown = static_cast<T*>(mem->Realloc(array, static_cast<unsigned long>(n) * sizeof(T)));
    if (!grown) {
        mem->Free(array);
        array = nullptr;
        count = 0;
        return false;
    }
    array = grown;
    if (src)
        std::memcpy(array, src, static_cast<size_t>(n) * sizeof(T));
    count = n;
    return true;
}

// One immutable table per factor; a table is never freed once published, so a reader holding
// the pointer always sees whole entries.
struct TAltitudeTable {
    // Factors are matched by bit pattern, so 0.0f and -0.0f get separate tables and a NaN can
    // still find its own.
    uint32_t bits;
    float entries[PrimitiveDataPolyLine::kAltitudeEntries];
    TAltitudeTable* next;
};

std::mutex g_TablesLock;
TAltitudeTable* g_pTables = nullptr; // under g_TablesLock
// Read without the lock. The release store in TableFor pairs with the acquire loads, so a reader
// that sees the pointer also sees the filled entries.
std::atomic<const TAltitudeTable*> g_pCurrent{nullptr};
// Used while no table has been published; zero entries give a scale of exactly 1.
const float kEmptyEntries[PrimitiveDataPolyLine::kAltitudeEntries] = {};

uint32_t FactorBits(float factor)
{
    uint32_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    return bits;
}

// The table of factor, built on first use, published as the current one.
const TAltitudeTable* TableFor(float factor)
{
    const uint32_t bits = FactorBits(factor);
    const TAltitudeTable* cur = g_pCurrent.load(std::memory_order_acquire);
    if (cur && cur->bits == bits)
        return cur;
    // The lock covers both search and insertion, so two threads asking for a new factor cannot
    // build it twice.
    std::lock_guard<std::mutex> lock(g_TablesLock);
    TAltitudeTable* table = g_pTables;
    while (table && table->bits != bits)
        table = table->next;
    if (!table) {
        // Static storage of the process: the tables live as long as the readers may.
        table = new TAltitudeTable;
        table->bits = bits;
        float* e = table->entries;
        e[0] = 0.0f;
        e[1] = 100.0f * factor;
        e[2] = 200.0f * factor;
        e[3] = 400.0f * factor;
        e[4] = 800.0f * factor;
        // Each entry doubles the one before. With factor 1 the table runs 0, 100, 200, 400, 800,
        // 1600, 3200 and so on.
        for (int k = 5; k < PrimitiveDataPolyLine::kAltitudeEntries; ++k)
            e[k] = e[k - 1] * 2.0f;
        table->next = g_pTables;
        g_pTables = table;
    }
    g_pCurrent.store(table, std::memory_order_release);
    return table;
}

float LevelDivisor(int level)
{
    switch (level) {
    case 16:
    case 15:
    case 14: return 600.0f;
    case 13: return 700.0f;
    case 12: return 800.0f;
    case 11: return 1300.0f;
    case 10: return 2600.0f;
    case 9: return 2800.0f;
    case 8: return 3000.0f;
    case 7: return 3200.0f;
    case 6: return 3400.0f;
    case 5: return 3600.0f;
    case 4: return 3800.0f;
    case 3: return 4000.0f;
    default: return 2500.0f;
    }
}

// Levels above 17 would index before the table.
int ClampLevel(int level) { return std::min(level, 17); }

} // namespace

PrimitiveData::PrimitiveData(ePrimitiveType type) : m_eType(type) {}

PrimitiveData::~PrimitiveData()
{
    // A record without arrays needs no heap, so it may live where the platform does not.
    if (m_pPoints)
        pz::MemMgr::Instance()->Free(m_pPoints);
    if (m_pIndices)
        pz::MemMgr::Instance()->Free(m_pIndices);
}

// Makes a deep copy. CopyArray reallocates whatever the array members hold, so they must start out
// null. If an allocation fails, that array is empty in the copy while the other fields are still
// taken over.
PrimitiveData::PrimitiveData(const PrimitiveData& other)
    : m_eType(other.m_eType), m_nTexture(other.m_nTexture), m_eTextureFill(other.m_eTextureFill),
      m_fTextureAspect(other.m_fTextureAspect), m_bTextureKeepPath(other.m_bTextureKeepPath),
      m_nFlags(other.m_nFlags), m_fOpacity(other.m_fOpacity), m_nInnerColor(other.m_nInnerColor),
      m_fWidthOut(other.m_fWidthOut), m_fBlur(other.m_fBlur), m_nLayerType(other.m_nLayerType)
{
    SetPoints(other.m_pPoints, other.m_nPoints);
    SetIndices(other.m_pIndices, other.m_nIndices);
}

bool PrimitiveData::SetPoints(const pz::Vec2<int>* points, unsigned count)
{
    return CopyArray(m_pPoints, m_nPoints, points, count);
}

bool PrimitiveData::SetIndices(const unsigned short* indices, unsigned count)
{
    return CopyArray(m_pIndices, m_nIndices, indices, count);
}

void PrimitiveData::SetTexture(unsigned texture, eTextureFill fill, float aspect, bool keepPath)
{
    m_nTexture = texture;
    m_eTextureFill = fill;
    m_fTextureAspect = aspect;
    m_bTextureKeepPath = keepPath;
}

PrimitiveDataPolyLine::PrimitiveDataPolyLine(float referenceAltitudeFactor)
    : PrimitiveData(EPrimitivePolyLine), m_fAltitudeFactor(referenceAltitudeFactor)
{
    Init();
}

// Called for its side effect: the table is built ahead of use and becomes the current one.
void PrimitiveDataPolyLine::Init() { TableFor(m_fAltitudeFactor); }

void PrimitiveDataPolyLine::ComputeTextureCoordinates(const CMapTexture* atlas)
{
    if (!atlas || m_nTexture != kNoTexture)
        return;
    float o1, o2, o3, o4, i1, i2, i3, i4;
    // Coordinates are looked up by full line width, twice the half width. An inner width of 2 and
    // an outer width of 1 ask for 6 here and 4 for the core below.
    atlas->GetLinksTextureCoordinates(2.0f * (m_fWidthOut + m_fInnerWidth), o1, o2, o3, o4, false, 0.5f);
    atlas->GetLinksTextureCoordinates(2.0f * m_fInnerWidth, i1, i2, i3, i4, false, 0.5f);
    // Eight coordinate pairs, the four of the inner line first and then the four of the outer one.
    const float c[16] = {i4, i2, i3, i2, i4, i1, i3, i1, o4, o2, o3, o2, o4, o1, o3, o1};
    std::memcpy(m_TexCoords.m_Coords, c, sizeof c);
}

float PrimitiveDataPolyLine::GetAdjustedWidthExternal(int level, float width, float factor)
{
    const TAltitudeTable* table = TableFor(factor);
    level = ClampLevel(level);
    if (level == 17)
        return width;
    // Entry 13 is the last one used here, so level 4 and all levels below share it. For level 14
    // and factor 1, k is 3 and the width grows by 400 / 600 + 1, about 1.67 times.
    const int k = std::min(17 - level, 13);
    return width * (table->entries[k] / LevelDivisor(level) + 1.0f);
}

void PrimitiveDataPolyLine::AdjustLineWidths(int level, double& width1, double& width2, float factor,
                                             bool areaScaling, bool zoomScaling)
{
    // This test comes first, so areaScaling has no effect when zoomScaling is off.
    if (!zoomScaling) {
        width1 = static_cast<float>(width1) * kWidthFactor;
        width2 = static_cast<float>(width2) * kWidthFactor;
        return;
    }
    if (areaScaling) {
        // Uses the table published last and does not read factor. If that table belongs to factor
        // 1, level 14 scales by 400 / 2500 + 1 = 1.16 before kWidthFactor is applied.
        const TAltitudeTable* table = g_pCurrent.load(std::memory_order_acquire);
        const float* entries = table ? table->entries : kEmptyEntries;
        const int k = std::min(17 - ClampLevel(level), 15);
        const float s = entries[k] / 2500.0f + 1.0f;
        width1 = static_cast<float>(width1) * s * kWidthFactor;
        width2 = static_cast<float>(width2) * s * kWidthFactor;
        return;
    }
    width1 = GetAdjustedWidthExternal(level, static_cast<float>(width1), factor);
    width2 = GetAdjustedWidthExternal(level, static_cast<float>(width2), factor);
}

// An entry out of range gives 0 without touching the tables; a valid one also makes the table of
// factor current.
float PrimitiveDataPolyLine::GetLevelAltitude(float factor, int entry)
{
    if (entry < 0 || entry >= kAltitudeEntries)
        return 0.0f;
    return TableFor(factor)->entries[entry];
}

PrimitiveDataPolygon::PrimitiveDataPolygon(ePrimitiveType type) : PrimitiveData(type)
{
    m_fOpacity = 1.0f;
    m_nInnerColor = 0xFFFFFFFFu;
}

// Works on each axis separately: (1, 5) and (3, 2) give (3, 5), which may be neither input.
pz::Vec2<int> getMax(pz::Vec2<int>& a, pz::Vec2<int>& b)
{
    return pz::Vec2<int>(std::max(a.x, b.x), std::max(a.y, b.y));
}

pz::Vec2<int> getMin(pz::Vec2<int>& a, pz::Vec2<int>& b)
{
    return pz::Vec2<int>(std::min(a.x, b.x), std::min(a.y, b.y));
}

void Cartesian2::fromElements(const pz::Vec2<double>& v, Cartesian2& out)
{
    out.x = v.x;
    out.y = v.y;
}

void Cartesian2::fromElements(double x, double y, Cartesian2& out)
{
    out.x = x;
    out.y = y;
}

void Cartesian2::toElements(const Cartesian2& c, pz::Vec2<double>& out)
{
    out.x = c.x;
    out.y = c.y;
}
