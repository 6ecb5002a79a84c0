#include <Routing/Dijkstra/RoutingUFDecoder.h>

#include <Platform/IO/Log.h>

namespace {

// One slot of the map: the key and the component range.
static_assert(sizeof(CRoutingUFCache::TMap::element) == 16, "a cache slot takes 16 bytes");

// Below this many expected links the cache keeps a fixed size.
constexpr unsigned kSmallPath = 50;
constexpr size_t kSmallBuckets = 100;
constexpr size_t kSmallReserve = 500;
// Components stored per expected link.
constexpr size_t kReservePerLink = 10;
// The store grows by its own size, at most by this many components at a time.
constexpr size_t kGrowthCap = 1000;

TUFRange RangeOf(const SEdgeDirID* first, size_t count, const SEdgeDirID* capacity)
{
    TUFRange r;
    r.m_begin = first;
    r.m_end = first + count;
    r.m_capacity = capacity;
    return r;
}

TUFRange RangeOf(const pz::vector<SEdgeDirID>& v)
{
    return RangeOf(v.data(), v.size(), v.data() + v.capacity());
}

// An expansion read from the map, viewed through view.
const TUFRange* ExpandInto(CRoutingUFUtil& util, TUFRange& view, const SEdgeDirID& prev, const SEdgeDirID& shortcut)
{
    const pz::vector<SEdgeDirID>* got = util.DecomposeUFLink(prev, shortcut);
    if (!got)
        return nullptr;
    view = RangeOf(*got);
    return &view;
}

} // namespace

IRoutingUFDecoder* IRoutingUFDecoder::Create(CDBTools* tools, bool cache)
{
    if (cache)
        return new CRoutingUFCache(tools);
    return new CRoutingUFDirect(tools);
}

bool IRoutingUFDecoder::InitOrDirect(IRoutingUFDecoder*& decoder, CDBTools* tools, unsigned expectedLinks)
{
    if (!decoder)
        return false;
    if (decoder->IsInit() || decoder->Init(expectedLinks))
        return true;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Fail to allocate UF cache", "Routing", PZ_FUNC_NAME);
    delete decoder;
    decoder = Create(tools, false);
    return decoder != nullptr;
}

CRoutingUFDirect::CRoutingUFDirect(CDBTools* tools)
{
    m_util.SetInfo(tools);
}

const TUFRange* CRoutingUFDirect::DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut)
{
    return ExpandInto(m_util, m_view, prev, shortcut);
}

CRoutingUFCache::CRoutingUFCache(CDBTools* tools)
{
    m_util.SetInfo(tools);
    // The shortcut ids fill all 64 bits: only all ones is free of them.
    m_map.m_EmptyKey = kEmptyKey;
    m_map.m_LoadFactor = 0.9f;
    m_map.resize(3);
}

void CRoutingUFCache::ClearMap()
{
    for (TMap::element& e : m_map.m_Slots) {
        e = TMap::element();
        e.first = kEmptyKey;
    }
    m_map.m_Count = 0;
    m_map.m_MaxProbe = 0;
    m_map.m_Erased = false;
}

bool CRoutingUFCache::RebuildMap(size_t buckets)
{
    m_map.m_LoadFactor = 0.5f;
    return m_map.resize(buckets);
}

bool CRoutingUFCache::Init(unsigned expectedLinks)
{
    size_t reserve;
    if (expectedLinks < kSmallPath) {
        reserve = kSmallReserve;
        if (m_map.slot_count() > kSmallBuckets - 1)
            ClearMap();
        else if (!RebuildMap(kSmallBuckets))
            return false;
    } else {
        // Single precision, truncated, as the sizes have always been reckoned.
        const size_t wanted = size_t(2.0f * float(expectedLinks));
        if (m_map.slot_count() >= wanted)
            ClearMap();
        else if (!RebuildMap(wanted < 3 ? 3 : wanted))
            return false;
        reserve = kReservePerLink * size_t(expectedLinks);
    }
    // The emptied map names no stored range any more.
    m_cached.clear();
    m_cached.reserve(reserve);
    if (m_cached.capacity() < reserve)
        return false;
    m_expandCount = 0;
    m_hitCount = 0;
    return true;
}

const TUFRange* CRoutingUFCache::DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut)
{
    const uint64_t key = Key(shortcut);
    if (key == kEmptyKey) {
        ++m_expandCount;
        return ExpandInto(m_util, m_view, prev, shortcut);
    }
    TMap::element* slot = nullptr;
    if (m_map._search_insert(key, slot)) {
        // A directed shortcut has one component chain, whichever link led into it.
        ++m_hitCount;
        m_view = RangeOf(m_cached.data() + slot->second.m_first, slot->second.m_count,
                         m_cached.data() + m_cached.capacity());
        return &m_view;
    }
    ++m_expandCount;
    // Above the maximum load: answered, not stored.
    if (!slot)
        return ExpandInto(m_util, m_view, prev, shortcut);

    const pz::vector<SEdgeDirID>* got = m_util.DecomposeUFLink(prev, shortcut);
    if (!got) {
        m_map.erase(slot);
        return nullptr;
    }
    const size_t first = m_cached.size(), count = got->size();
    if (first + count > m_cached.capacity()) {
        const size_t c = m_cached.capacity();
        const size_t step = c < kGrowthCap ? c : kGrowthCap;
        m_cached.reserve(c + (step > count ? step : count));
        if (first + count > m_cached.capacity()) {
            m_map.erase(slot);
            return nullptr;
        }
    }
    m_cached.insert(m_cached.end(), got->begin(), got->end());
    if (m_cached.size() != first + count) {
        m_map.erase(slot);
        return nullptr;
    }
    slot->second.m_first = uint32(first);
    slot->second.m_count = uint32(count);
    m_view = RangeOf(m_cached.data() + first, count, m_cached.data() + m_cached.capacity());
    return &m_view;
}

uint32 CRoutingUFCache::GetOptimizeRatio() const
{
    if (!m_hitCount)
        return 0;
    return uint32(uint64(m_hitCount) * 100 / (uint64(m_hitCount) + m_expandCount));
}

uint32 CRoutingUFCache::GetMemSize() const
{
    return uint32(m_cached.capacity() * sizeof(SEdgeDirID) + sizeof(TMap::element) * m_map.slot_count());
}
