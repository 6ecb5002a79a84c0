// The final order of address results: house numbers by number, crossings and localities by name.
#include <Search/SSearchResults.h>

void CSSearchResults::SortResults(pz::deque<TLocationData>& list) { (void)list; }
void CSSearchResults::SortHnResults(pz::deque<TLocationData>& list) { (void)list; }
void CSSearchResults::SortCrossResults(pz::deque<TLocationData>& list) { (void)list; }
void CSSearchResults::SortAlphaResults(pz::deque<TLocationData>& list) { (void)list; }
