#include <Search/SSearchResults.h>

#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>

#include <cstring>

namespace {

template <class T> T* Cleared(uint32 count)
{
    return count ? static_cast<T*>(pz::MemMgr::Instance()->Calloc(count, sizeof(T))) : nullptr;
}

} // namespace

void CSSearchHashTable::PrepareForFiltering(const uint32& mask, uint32& prepared) const
{
    (void)mask;
    prepared = 0;
}

void CSSearchHashTable::Release()
{
    pz::HeapFree(m_pSlots);
    pz::HeapFree(m_pPositions);
    pz::HeapFree(m_pItems);
    pz::HeapFree(m_pScratch);
    pz::HeapFree(m_pTouched);
    m_pTouched = nullptr;
    m_touchedCount = m_allocated = 0;
    m_overrun = false;
    m_pSlots = nullptr;
    m_pPositions = nullptr;
    m_pItems = nullptr;
    m_pScratch = nullptr;
    m_slotCount = m_itemCount = m_capacity = 0;
    m_positions = 0;
    m_kindsSeen = 0;
}

CSSearchHashTable::Item* CSSearchHashTable::FindOrAdd(uint32 s)
{
    const uint32 n = m_pSlots[s];
    // A slot number counts only when its item names the slot back: after filtering, and of an
    // earlier search, the slot array is stale.
    if (n && n <= m_itemCount && m_pItems[n - 1].m_slot == s)
        return &m_pItems[n - 1];
    if (m_itemCount >= m_capacity) {
        m_overrun = true;
        return nullptr;
    }
    Item& item = m_pItems[m_itemCount++];
    std::memset(&item, 0, sizeof(item));
    item.m_slot = s;
    m_pSlots[s] = m_itemCount;
    m_pTouched[m_touchedCount++] = s;
    return &item;
}

bool CSSearchHashTable::ResetUsed(uint32 slots, uint32 capacity, bool positions)
{
    if (!m_pSlots || slots != m_slotCount || capacity > m_allocated || positions != (m_pPositions != nullptr) ||
        m_overrun)
        return false;
    for (uint32 i = 0; i < m_touchedCount; ++i) {
        m_pSlots[m_pTouched[i]] = 0;
        if (m_pPositions)
            m_pPositions[m_pTouched[i]] = 0;
    }
    m_touchedCount = 0;
    m_itemCount = 0;
    m_capacity = capacity;
    m_positions = positions ? 1 : 0;
    m_kindsSeen = 0;
    return true;
}

CSSearchResults::THook& CSSearchResults::Hooks()
{
    static THook hook;
    return hook;
}

CSSearchResults::THNHook& CSSearchResults::HNHooks()
{
    static THNHook hook;
    return hook;
}

CSSearchResults::TCrossHook& CSSearchResults::CrossHooks()
{
    static TCrossHook hook;
    return hook;
}

bool CSSearchResults::Answer(const char* op, bool neutral)
{
    const THook& hook = Hooks();
    return hook ? hook(*this, op, neutral) : neutral;
}

CSSearchResults::CSSearchResults(CSSearchEngine* engine) : m_engine(engine) {}

CSSearchResults::~CSSearchResults() = default;

bool CSSearchResults::InitHashTable(uint32 hashSize, uint32 capacity, bool positions)
{
    const uint32 slots = hashSize ? hashSize : kDefaultHashSize;
    CSSearchHashTable& t = m_hashTable;
    // Each map search starts one: clearing millions of slots would cost more than the search.
    if (t.ResetUsed(slots, capacity, positions))
        return true;
    t.Release();
    t.m_pSlots = Cleared<uint32>(slots);
    t.m_pItems = Cleared<CSSearchHashTable::Item>(capacity);
    t.m_pScratch = Cleared<CSSearchHashTable::Item>(capacity);
    t.m_pTouched = Cleared<uint32>(capacity);
    t.m_pPositions = positions ? Cleared<uint64>(slots) : nullptr;
    if (!t.m_pSlots || (capacity && (!t.m_pItems || !t.m_pScratch || !t.m_pTouched)) ||
        (positions && !t.m_pPositions)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Search")
            .LogA_("<%s><%s> Candidate hash table allocation failed: %u slots, %u items", "Search", PZ_FUNC_NAME,
                   slots, capacity);
        t.Release();
        return false;
    }
    t.m_slotCount = slots;
    t.m_capacity = t.m_allocated = capacity;
    t.m_positions = positions ? 1 : 0;
    return true;
}

bool CSSearchResults::RegisterHNToken(uint64 mask, pz::StringW& text)
{
    (void)mask, (void)text;
    return Answer("RegisterHNToken", true);
}

bool CSSearchResults::FlushCandidates(bool newFormat, uint32 count, uint32 maxMatched, uint8 reduced,
                                      CSEstimationHashTable& estimation)
{
    (void)newFormat, (void)count, (void)maxMatched, (void)reduced, (void)estimation;
    return Answer("FlushCandidates", true);
}

CSSearchResults::TTileHook& CSSearchResults::TileHooks()
{
    static TTileHook hook;
    return hook;
}

uint32 CSSearchResults::EstimateTilesToSquare(uint32 tileKey)
{
    const TTileHook& hook = TileHooks();
    return hook ? hook(tileKey) : 0;
}

bool CSSearchResults::Init()
{
    m_queues.clear();
    m_queues.resize(m_engine && m_engine->m_searchKind == 2 ? 1 : 6);
    return Answer("Init", true);
}

bool CSSearchResults::AreQueuesEmpty() const
{
    for (const QueueSlot& slot : m_queues)
        if (!slot.m_main.empty() || !slot.m_secondary.empty())
            return false;
    return true;
}

bool CSSearchResults::CanRetrySearch()
{
    return Answer("CanRetrySearch", m_bRetryRequested || AreQueuesEmpty());
}

void CSSearchResults::ClearSearchInfo()
{
    m_bRetryRequested = false;
    Answer("ClearSearchInfo", true);
}

bool CSSearchResults::CanAddCandidates()
{
    return Answer("CanAddCandidates", true);
}

bool CSSearchResults::FillLocations(CSearchResults* results, const bool& retry)
{
    (void)results, (void)retry;
    return Answer("FillLocations", true);
}

bool CSSearchResults::FillLocalities(CSearchResults* results, const bool& retry)
{
    (void)results, (void)retry;
    return Answer("FillLocalities", true);
}

bool CSSearchResults::FillCountries(CSearchResults* results, bool countryFromQuery)
{
    (void)results, (void)countryFromQuery;
    return Answer("FillCountries", true);
}

bool CSSearchResults::CheckPostFilterMatch(pz::StringWBase& name, bool flag)
{
    (void)name, (void)flag;
    return Answer("CheckPostFilterMatch", true);
}

bool CSSearchResults::MatchStreetNameFilter(const char16_t* streetName)
{
    (void)streetName;
    return Answer("MatchStreetNameFilter", true);
}

bool CSSearchResults::InsertCrossLink(unsigned int offset, unsigned int tile)
{
    if (const TCrossHook& hook = CrossHooks())
        return hook("InsertCrossLink", offset, tile, nullptr);
    return Answer("InsertCrossLink", true);
}

bool CSSearchResults::AddCrossStreet(unsigned int areaRef, unsigned int nameTile, TLocationData& crossing)
{
    if (const TCrossHook& hook = CrossHooks())
        return hook("AddCrossStreet", areaRef, nameTile, &crossing);
    return Answer("AddCrossStreet", false);
}

bool CSSearchResults::TestHNToken(const char16_t* text, bool numericOnly, uint64& mask, bool exact)
{
    (void)exact;
    mask = 0;
    if (const THNHook& hook = HNHooks())
        return hook("TestHNToken", text, numericOnly, mask);
    return Answer("TestHNToken", false);
}

bool CSSearchResults::CompareWithGeneratedHNToken(const char16_t* text, uint64 mask)
{
    if (const THNHook& hook = HNHooks())
        return hook("CompareWithGeneratedHNToken", text, false, mask);
    return Answer("CompareWithGeneratedHNToken", false);
}

bool CSSearchResults::RegisterInterpolationHNTokens(uint32 mask)
{
    (void)mask;
    return Answer("RegisterInterpolationHNTokens", true);
}

bool CSSearchResults::AddHn(char16_t* text, uint8 side, uint32 number, const pz::Vec2<int>& position, uint8 value1,
                            uint8 value2, uint32 value3)
{
    if (!Answer("AddHn", true))
        return false; // a full house list refuses
    House house;
    house.m_text.SetString(text);
    house.m_side = side;
    house.m_number = number;
    house.m_position = position;
    house.m_value1 = value1;
    house.m_value2 = value2;
    house.m_value3 = value3;
    m_houses.push_back(house);
    return true;
}
