/*
 * Lets one process-wide hook answer named operations on the results; with no hook set, the
 * caller's neutral value is the answer.
 */
#include <Search/SSearchResults.h>

#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>

#include <cstring>

CSSearchResults::THook& CSSearchResults::Hooks()
{
    // Returned by reference, so callers can install or replace it.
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
