// The SDK's factories of the search subsystem: its one service (made on first use) through both of
// its interfaces, and new search preferences with their defaults.
#include "SdkFactories.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::ISearchService*& out) { return Made(out, SDK::GetSearchService()); }
int CSdk::Produce(qor::IGuidedAddressSearchService*& out) { return Made(out, SDK::GetSearchService()); }
int CSdk::Produce(qor::ISearchPreferences*& out) { return Made(out, new CSearchPreferences()); }

} // namespace qorImpl
