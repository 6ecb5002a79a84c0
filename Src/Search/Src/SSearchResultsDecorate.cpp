// The decoration of the kept results with the companions of important places.
#include <Search/SSearchResults.h>

bool CSSearchResults::DecorateResults(pz::deque<TLocationData>& list) { (void)list; return true; }
bool CSSearchResults::DecorateResults_Wikipedia(pz::deque<TLocationData>& list) { (void)list; return true; }
bool CSSearchResults::DecorateResults_TrainStations(pz::deque<TLocationData>& list) { (void)list; return true; }
bool CSSearchResults::DecorateResults_Airports(pz::deque<TLocationData>& list) { (void)list; return true; }
bool CSSearchResults::DecorateResults_SmallCities(pz::deque<TLocationData>& list) { (void)list; return true; }
uint32 CSSearchResults::FindWikipediaObj(TLocationData& place) { (void)place; return kNotFound; }
uint32 CSSearchResults::FindTrainStationObj(TLocationData& place) { (void)place; return kNotFound; }
uint32 CSSearchResults::FindDiscardedWikipediaObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    (void)place, (void)list;
    return kNotFound;
}
uint32 CSSearchResults::FindDiscardedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    (void)place, (void)list;
    return kNotFound;
}
bool CSSearchResults::FindUncollectedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    (void)place, (void)list;
    return false;
}
bool CSSearchResults::HasAttachedAirports(TLocationData& place, AirportList& airports)
{
    (void)place;
    airports.clear();
    return false;
}
bool CSSearchResults::FindAirportObj(AirportList& airports) { (void)airports; return true; }
bool CSSearchResults::FindDiscardedAirportObj(AirportList& airports, pz::deque<TLocationData>& list)
{
    (void)airports, (void)list;
    return true;
}
bool CSSearchResults::FindUncollectedAirportObj(AirportList& airports, TLocationData& place,
                                                pz::deque<TLocationData>& list)
{
    (void)airports, (void)place, (void)list;
    return true;
}
bool CSSearchResults::RankDecorationObject(TLocationData& object) { (void)object; return false; }
bool CSSearchResults::BuildNearbyRecord(const NearbyPoiEntry& node, TLocationData& place, TLocationData& record)
{
    (void)node, (void)place, (void)record;
    return false;
}
bool CSSearchResults::AdminText(const pz::StringW& name, pz::StringW& text)
{
    (void)name, (void)text;
    return false;
}
