#include <Search/SSearchResults.h>

#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>

#include <cstring>

CSSearchResults::THook& CSSearchResults::Hooks()
{
    static THook hook;
    return hook;
}

bool CSSearchResults::Answer(const char* op, bool neutral)
{
    const THook& hook = Hooks();
    return hook ? hook(*this, op, neutral) : neutral;
}

CSSearchResults::CSSearchResults(CSSearchEngine* engine) : m_engine(engine) {}

CSSearchResults::~CSSearchResults() = default;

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
