#include <Search/SSearchResults.h>

#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>

#include <cstring>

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

bool CSSearchResults::RegisterHNToken(uint64 mask, pz::StringW& text)
{
    (void)mask, (void)text;
    return Answer("RegisterHNToken", true);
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
