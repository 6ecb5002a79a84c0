// The last step of a free-text search: the cut to the number of results wanted, with the grouping
// of nearby records of one name and the demotion of certain leading points of interest.
#include <Search/SSearchResults.h>

void CSSearchResults::Truncate(pz::deque<TLocationData>& results, int maxCount) { (void)results, (void)maxCount; }
void CSSearchResults::GroupResults() {}
void CSSearchResults::MoveDownUnimportantPois(pz::vector<TLocationData>& records) { (void)records; }
bool CSSearchResults::IsTypeTokenFormat(const char16_t* format) { (void)format; return false; }
bool CSSearchResults::FormatTypeToken(const char16_t* format, uint32 category, pz::StringW& text)
{
    (void)format, (void)category;
    text.Empty();
    return false;
}
