#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/ExternalInterfaces.h>
#include <DataProvider/NodeDataProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>
#include <DBReader/TileData.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

#include "ArenaItems.h"
#include "MapSection.h"

#include <cstring>
#include <new>

namespace dp {

namespace {

using CNodeTile = CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;

using arena_items::ArenaOf;

// The native language of the map data in dual-name requests: "qaa" (reserved for local use),
// normalised once for the process.
const pz::TLanguageCode& NativeLanguageCode()
{
    static const pz::TLanguageCode kNativeLanguageCode("qaa", pz::TLanguageCode::eNormalizeDefault);
    return kNativeLanguageCode;
}

// What an empty name slot views: never written, since a slot is filled by a new view.
wchar g_noName[1] = {0};

// The answer of every form that comes out empty. It is shared and never written, so a caller may
// keep reading it while another thread fills the node's slot (a slot is handed out only once its
// bit is published).
pz::StringWS& NoName()
{
    static pz::StringWS s_noName(g_noName, 0);
    return s_noName;
}

// A full name longer than this is cut.
constexpr uint32 kMaxNameUnits = 1152;
constexpr uint16 kNumberedType = 14;
constexpr int kPoiType = 11;
constexpr int kPoiTypeAlt = 12;
const wchar kDualFormat[] = {u'%', u's', 0x0008, u'%', u's', 0};

// A text of at most kMaxNameUnits units, the rest cut.
class CNameText {
public:
    void Append(const wchar* text)
    {
        for (; text && *text && m_length < kMaxNameUnits; ++text)
            m_units[m_length++] = *text;
    }
    void AppendNumber(uint32 number)
    {
        wchar digits[11];
        uint32 count = 0;
        do {
            digits[count++] = wchar(u'0' + number % 10);
            number /= 10;
        } while (number);
        while (count && m_length < kMaxNameUnits)
            m_units[m_length++] = digits[--count];
    }
    const wchar* Units() const { return m_units; }
    uint32 Length() const { return m_length; }

private:
    wchar m_units[kMaxNameUnits];
    uint32 m_length = 0;
};

} // namespace

// --- CNodeData ---

CNodeData::TNameSlot::TNameSlot() : m_text(g_noName, 0) {}

CNodeData::TNameSlot::TNameSlot(TNameSlot&& other) noexcept : TNameSlot(other.m_text.GetPtr(), other.m_text.GetCapacity()) {}

CNodeData::CNodeData(CNodeTile* tile) : m_tile(tile), m_names(ArenaOf(&tile->GetAllocator()))
{
    m_names.reserve(kNameSlots);
    for (uint32 i = 0; i < kNameSlots; ++i)
        m_names.emplace_back();
}

CNodeData::CNodeData(const CNodeData& other)
    : ITileObject(), m_drawNode(other.m_drawNode), m_tile(other.m_tile), m_names(ArenaOf(&other.m_tile->GetAllocator())),
      m_filled(other.m_filled.load(std::memory_order_relaxed))
{
    m_names.reserve(kNameSlots);
    for (const TNameSlot& name : other.m_names)
        m_names.emplace_back(name.m_text.GetPtr(), name.m_text.GetCapacity());
}

pz::StringWS& CNodeData::Keep(uint32 slot, const wchar* text, uint32 length)
{
    // An empty text stays uncached: the next call reads again.
    if (!text || length == 0 || slot >= m_names.size())
        return NoName();
    pz::StringWS& view = m_names[slot].m_text;
    wchar* chars = static_cast<wchar*>(m_tile->Alloc((length + 1) * uint32(sizeof(wchar))));
    if (!chars)
        return NoName();
    std::memset(chars, 0, (length + 1) * sizeof(wchar));
    view.~StringWS();
    ::new (static_cast<void*>(&view)) pz::StringWS(chars, length + 1);
    view.SetString(text, length);
    m_filled.fetch_or(1u << slot, std::memory_order_release);
    return view;
}

pz::StringWS& CNodeData::GetName(bool native, bool full)
{
    const uint32 slot = (full ? 2u : 0u) + (native ? 0u : 1u);
    // A relocation copy that found no arena memory has no slots: nothing can be kept.
    if (slot >= m_names.size())
        return NoName();
    if (m_filled.load(std::memory_order_acquire) & (1u << slot))
        return m_names[slot].m_text;
    // Label collectors and searches ask on other threads: the check, the reads into the reader's
    // buffer of the shared slot and their copy are one critical section.
    DBReader::CStringsLockHolder strings = DBReader::GetStringsLocker();
    if (m_filled.load(std::memory_order_relaxed) & (1u << slot))
        return m_names[slot].m_text;
    pz::shared_ptr<DBReader::CDBReader> reader = cache::CMapCache::GetDBReader();
    if (!reader)
        return NoName();
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    // 2: the first language of the map's list; 0: the map language.
    const uint32 selector = native ? 2u : 0u;
    const uint32 parts = full ? uint32(m_drawNode.m_uiPackFlags >> 12) : 1u;
    static const wchar* const kSeparators[3] = {u"", u" ", u"\r"};
    CNameText text;
    for (uint32 i = 0; i < parts; ++i) {
        const uint32 offset = m_drawNode.GetOffset(i);
        if (offset == 0)
            continue;
        text.Append(kSeparators[i < 3 ? i : 0]);
        if (GetType() == kNumberedType && (offset & 1u) == 0) {
            text.AppendNumber(offset >> 1);
            continue;
        }
        const uint32 at = GetType() == kNumberedType ? offset >> 1 : offset;
        text.Append(reader->ReadString(at, m_drawNode.m_uiTileID, true, custom, selector, DBReader::eMapDataStrings));
    }
    return Keep(slot, text.Units(), text.Length());
}

pz::StringWS& CNodeData::GetDualName(bool nativeFirst)
{
    const uint32 slot = 4u + (nativeFirst ? 0u : 1u);
    if (slot >= m_names.size())
        return NoName();
    if (m_filled.load(std::memory_order_acquire) & (1u << slot))
        return m_names[slot].m_text;
    const uint32 offset = m_drawNode.GetOffset(0);
    if (offset == 0)
        return NoName();
    DBReader::CStringsLockHolder strings = DBReader::GetStringsLocker();
    if (m_filled.load(std::memory_order_relaxed) & (1u << slot))
        return m_names[slot].m_text;
    pz::shared_ptr<DBReader::CDBReader> reader = cache::CMapCache::GetDBReader();
    if (!reader || !reader->GetLanguageUtils())
        return NoName();
    const pz::TLanguageCode interfaceLanguage = reader->GetLanguageUtils()->GetInterfaceLanguage();
    const pz::TLanguageCode languages[2] = {nativeFirst ? NativeLanguageCode() : interfaceLanguage,
                                            nativeFirst ? interfaceLanguage : NativeLanguageCode()};
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    // Kept whole: only a full name has the fixed-size buffer.
    const wchar* dual = reader->ReadString_2Langs(offset, m_drawNode.m_uiTileID, true, languages, kDualFormat, custom);
    return Keep(slot, dual, dual ? uint32(pz::wcslen(dual)) : 0u);
}

// --- CNodeTile ---

CNodeTile::CNodeTile(TTileId id) : ITile(id), m_allocator(false), m_nodes(ArenaOf(&m_allocator)) {}

CNodeTile::~CNodeTile()
{
    for (pz::map<int, pz::vector<uint32>>& byMetacategory : m_nodesByMetacategory)
        byMetacategory.clear();
    m_nodesByType.clear();
    m_nodes.clear();
    m_allocator.Free();
}

const pz::vector<uint32>* CNodeTile::GetPositionsVectorOfNodesWithId(int type) const
{
    auto found = m_nodesByType.find(type);
    return found == m_nodesByType.end() ? nullptr : &found->second;
}

int CNodeTile::GetMetacategoryMap(int type) const
{
    return type == kPoiType ? 0 : type == kPoiTypeAlt ? 1 : -1;
}

const pz::vector<uint32>* CNodeTile::GetPositionsVectorOfNodesWithMetacategory(int type, int metacategory) const
{
    const int map = GetMetacategoryMap(type);
    if (map < 0)
        return nullptr;
    auto found = m_nodesByMetacategory[map].find(metacategory);
    return found == m_nodesByMetacategory[map].end() ? nullptr : &found->second;
}

bool CNodeTile::Resize(uint32 count) { return arena_items::Reserve(m_nodes, count); }

DBReader::TDrawNode* CNodeTile::GetNode(uint32)
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawNode* CNodeTile::GetStartNode()
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawNode* CNodeTile::GetNextNode()
{
    // The room is the reader's Resize: a full array never grows here.
    CNodeData* node = arena_items::Append(m_nodes, this);
    if (!node)
        return nullptr;
    // Its six slots need arena memory too: without them the reader stops as for a full array.
    if (node->m_names.size() != CNodeData::kNameSlots) {
        m_nodes.pop_back();
        return nullptr;
    }
    return &node->m_drawNode;
}

void CNodeTile::Finished(DBReader::TDrawNode* node)
{
    if (!node || m_nodes.empty())
        return;
    const uint32 position = uint32(m_nodes.size() - 1);
    const int type = int(node->m_uiType);
    m_nodesByType[type].push_back(position);
    const int map = GetMetacategoryMap(type);
    if (map < 0)
        return;
    const pz::shared_ptr<IExternalRenderParams> params = IExternalRenderParams::Instance();
    if (!params)
        return;
    m_nodesByMetacategory[map][int(params->GetPoiMetaCategId(node->m_uiModifier))].push_back(position);
}

// --- CNodeDataProvider ---

TTilePtr CNodeDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<CNodeTile>(id)); }

void CNodeDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CNodeTile* nodes = dynamic_cast<CNodeTile*>(tile.get());
    if (!nodes)
        return;
    // The map cache delivers the nodes section alone: it must be the header's section whole.
    pz::shared_ptr<DBReader::CDBReader> reader;
    const DBReader::TTileData* tileData =
        map_section::Header(GetCache(), tile->m_id, DBReader::eTileSectionNodes, data, reader);
    if (!tileData)
        return;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nodes, nullptr};
    // The result is not used: what the reader delivered before a failure stays in the tile.
    reader->LoadTileNodes(*tileData, data.GetBuffer(), custom, *nodes);
}

} // namespace dp
