#include <Search/SSearchMaps.h>

#include <DBReader/LinkDataHolders.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Search/SAddressMatch.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>

#include <cstring>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

// Data types of the location index.
constexpr DBReader::TMapDataTypes kMainIndexData = DBReader::TMapDataTypes(8);
constexpr DBReader::TMapDataTypes kHashTableData = DBReader::TMapDataTypes(21);

// Outside maps sort after every inside one: inside keys stay below this.
constexpr uint32 kOutsideBase = 0x7FFFFFFFu;

bool HasCapability(const CDBTools* tools, DBReader::TExtendedMapCapabilities capability)
{
    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values && values->CheckExtendedMapCapability(capability);
}

bool HasWideHashEntries(const CDBTools* tools)
{
    return HasCapability(tools, DBReader::EMC_64BitSearchOffsets);
}

} // namespace

bool CSSearchMaps::HasSplitIndex(const CDBTools* tools)
{
    return HasCapability(tools, DBReader::EMC_SplitIndexData);
}

uint32 CSSearchMaps::MapSortKey(const pz::Envelope<int>& stored, const pz::Vec2<int>& position)
{
    const int minX = stored.left < stored.right ? stored.left : stored.right;
    const int maxX = stored.left < stored.right ? stored.right : stored.left;
    const int minY = stored.top < stored.bottom ? stored.top : stored.bottom;
    const int maxY = stored.top < stored.bottom ? stored.bottom : stored.top;
    // The centre in 64 bits: the halves of a world-size envelope overflow a 32-bit sum.
    const int cx = int((int64(minX) + maxX) / 2);
    const int cy = int((int64(minY) + maxY) / 2);
    if (minX <= position.x && position.x < maxX && minY <= position.y && position.y < maxY) {
        // In 64 bits: width + height + distance reach 2^33 on world-size maps, and a wrapped sum
        // would sort such a map anywhere.
        const int64 dx = int64(cx) - position.x;
        const int64 dy = int64(cy) - position.y;
        const int64 key = (int64(maxX) - minX) + (int64(maxY) - minY) + (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        return key < int64(kOutsideBase) ? uint32(key) : kOutsideBase - 1;
    }
    const int distance = position.FastDistance(pz::Vec2<int>(cx, cy));
    return uint32(distance) + kOutsideBase;
}

void Candidate::Reset()
{
    const uint8 key1 = m_hitCountKept, key2 = m_exactHitCountKept, address = m_hnHitCountKept, key3 = m_extraHitCountKept;
    const uint8 bits = m_classRankKept;
    *this = Candidate();
    m_hitCountKept = key1;
    m_exactHitCountKept = key2;
    m_hnHitCountKept = address;
    m_extraHitCountKept = key3;
    m_classRankKept = bits;
}

CSSearchMaps::CSSearchMaps(CSSearchEngine* controller) : m_pController(controller) {}

CSSearchMaps::~CSSearchMaps()
{
    CleanUp();
}

void CSSearchMaps::CleanUp()
{
    delete m_pAddressMatch;
    m_pAddressMatch = nullptr;
    delete m_pLinkData;
    m_pLinkData = nullptr;
    m_adminNames.clear();
}

bool CSSearchMaps::CollectFiles(const pz::Vec2<int>& position)
{
    m_mapFiles.clear();
    m_selected = -1;
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const uint32 count = reader ? reader->LocHeaders() : 0;
    m_mapFiles.reserve(count);
    for (uint32 i = 0; i < count; ++i) {
        const DBReader::TLocationHead* head = reader->LocHeader(i);
        if (!head)
            continue;
        TMapFile file;
        file.m_locIndex = i;
        file.m_sortKey = MapSortKey(locindex::Envelope(*head), position);
        m_mapFiles.push_back(file); // a failed growth drops the entry
    }
    if (m_mapFiles.empty()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> No valid target maps, search aborted", "Search", PZ_FUNC_NAME);
        m_pController->m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    if (m_mapFiles.size() > 1)
        pz::hsort(m_mapFiles.begin(), m_mapFiles.end(),
                  [](const TMapFile& a, const TMapFile& b) { return a.m_sortKey <= b.m_sortKey; });
    // Run tests may ask for another number of entries over the maps they installed: the first
    // ones stay, extra entries repeat the last map.
    uint64 wanted = m_mapFiles.size();
    const bool result = CSearchComponentHooks::Answer(*m_pController, "CollectFiles", -1, -1, false, wanted, true);
    while (m_mapFiles.size() > wanted)
        m_mapFiles.pop_back();
    while (!m_mapFiles.empty() && m_mapFiles.size() < wanted) {
        const TMapFile last = m_mapFiles.back();
        const size_t before = m_mapFiles.size();
        m_mapFiles.push_back(last);
        if (m_mapFiles.size() == before)
            break;
    }
    return result;
}

bool CSSearchMaps::Load(int index)
{
    if (index < 0 || uint32(index) >= m_mapFiles.size())
        return false;
    if (!CSearchComponentHooks::Answer(*m_pController, "Load", index, true))
        return false;
    CDBTools* tools = m_pController->m_pTools;
    const TMapFile& file = m_mapFiles[uint32(index)];
    m_selected = index;
    std::memset(m_kindBounds, 0, sizeof(m_kindBounds));
    m_lsdHashCount = 1;
    if (!tools)
        return true;
    tools->LocIndexReader();
    tools->SetCurrentMapNumber(file.m_locIndex);
    const DBReader::TLocationHead* head = GetLocTile();
    if (!head)
        return true;
    m_lsdHashCount = locindex::HashTableBytes(*head) / (HasWideHashEntries(tools) ? 8u : 4u) + 1;
    // Bounds from map data are held in their stored order and inside the hash table, so that the
    // kind ranges made of neighbouring bounds never run backwards. A bound is an exclusive end:
    // one past the last hash index is still inside, and keeps that index in its stored kind.
    const uint32 entries = m_lsdHashCount;
    const bool table = locindex::HashTableBytes(*head) != 0;
    uint32 floor = 0;
    for (uint32 i = 0; i < kKindBounds; ++i) {
        uint32 bound = locindex::KindBound(*head, i);
        if (i + 1 == kKindBounds && bound == 0) { // no kind 10
            m_kindBounds[i] = 0;
            break;
        }
        if (bound < floor)
            bound = floor;
        if (table && bound > entries)
            bound = entries;
        m_kindBounds[i] = bound;
        floor = bound;
    }
    return true;
}

int CSSearchMaps::GetSelected() const
{
    return m_selected < 0 ? -1 : int(m_mapFiles[uint32(m_selected)].m_locIndex);
}

const DBReader::TLocationHead* CSSearchMaps::GetLocTile() const
{
    CDBTools* tools = m_pController->m_pTools;
    if (m_selected < 0 || !tools || !tools->GetReader())
        return nullptr;
    return tools->GetReader()->LocHeader(m_mapFiles[uint32(m_selected)].m_locIndex);
}

pz::Envelope<int> CSSearchMaps::GetMapEnvelope() const
{
    const DBReader::TLocationHead* head = GetLocTile();
    return head ? locindex::Envelope(*head) : pz::Envelope<int>();
}

bool CSSearchMaps::IsBitCompressed_MainLocData() const
{
    const DBReader::TLocationHead* head = GetLocTile();
    return head && locindex::MainDataCompression(*head) == 1;
}

bool CSSearchMaps::IsBitCompressed_FuzzyLocData() const
{
    const DBReader::TLocationHead* head = GetLocTile();
    return head && locindex::FuzzyDataCompression(*head) == 1;
}

uint32 CSSearchMaps::GetMainHashSizeForCurrentMap() const
{
    // One slot per hash entry: a map with 64-bit search offsets stores 8 bytes an entry, and a
    // byte count over 4 there would lay out tables twice the map's size and let ids past its
    // hash table through their bound checks.
    const DBReader::TLocationHead* head = GetLocTile();
    return head ? locindex::HashTableBytes(*head) / (WideHashEntries() ? 8u : 4u) : 0;
}

uint8 CSSearchMaps::GetIndexKind(uint32 hashIndex) const
{
    static const uint8 kKinds[kKindBounds - 1] = {1, 2, 3, 4, 7, 5, 6, 8};
    for (uint32 i = 0; i + 1 < kKindBounds; ++i)
        if (hashIndex < m_kindBounds[i])
            return kKinds[i];
    const uint32 start10 = m_kindBounds[kKindBounds - 1];
    return start10 != 0 && hashIndex >= start10 ? 10 : 9;
}

bool CSSearchMaps::ReadMainIndex(uint32 section, uint64 offset, uint64 size, uint8* buffer)
{
    const DBReader::TLocationHead* head = GetLocTile();
    if (!head || section >= locindex::SectionCount(*head))
        return false;
    CDBTools* tools = m_pController->m_pTools;
    // The read stays inside its section: a section the head did not store has size 0, and a
    // start past 32 bits would land in other data.
    const uint64 sectionSize = locindex::SectionSize(*head, section);
    const bool inside = offset <= sectionSize && size <= sectionSize - offset;
    const uint64 at = inside ? uint64(locindex::SectionOffset(*head, section)) + offset : 0;
    int32 read = -1;
    if (inside && at <= 0xFFFFFFFFu && size <= 0xFFFFFFFFu && buffer)
        read = tools->LocIndexReader()->ReadMapData(locindex::MapNumber(*head), DBReader::TOffset(at), buffer, uint32(size),
                                                    kMainIndexData, tools->GetCustomization(), nullptr);
    if (read == -1 || read == 0) {
        m_pController->m_error = CSSearchEngine::kErrorMissing;
        return false;
    }
    return true;
}

bool CSSearchMaps::WideHashEntries() const { return HasWideHashEntries(m_pController->m_pTools); }

bool CSSearchMaps::ReadLsdHashInfo(const uint32& hashIndex, uint64& offset, bool wide)
{
    const DBReader::TLocationHead* head = GetLocTile();
    if (!head)
        return false;
    CDBTools* tools = m_pController->m_pTools;
    const uint32 width = wide ? 8 : 4;
    const uint64 at = uint64(hashIndex) * width;
    // An index past the table would read the location records behind it.
    if (at + width > locindex::HashTableBytes(*head))
        return false;
    uint8 entry[8] = {};
    const int32 read = tools->LocIndexReader()->ReadMapData(locindex::MapNumber(*head), DBReader::TOffset(at), entry, width,
                                                            kHashTableData, tools->GetCustomization(), nullptr);
    // A short read is the end of the table: half an entry is no offset.
    if (read != int32(width))
        return false;
    if (wide) {
        uint64 value = 0;
        std::memcpy(&value, entry, 8);
        offset = value;
    } else {
        uint32 value = 0;
        std::memcpy(&value, entry, 4);
        offset = value;
    }
    return true;
}

uint32 CSSearchMaps::LocIndexType(uint8 kind)
{
    static const uint8 kTypes[9] = {0, 6, 12, 18, 24, 24, 24, 30, 36};
    return kind >= 1 && kind <= 9 ? kTypes[kind - 1] : 42;
}
