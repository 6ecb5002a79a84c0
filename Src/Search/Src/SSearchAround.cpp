/*
 * Packs each call into a TCall and passes it to a single hook shared by the whole program; nothing
 * is searched here. Without a hook the bool calls return true and the tile lists stay as they came
 * in. A hook sets the result through its second argument.
 */
#include <Search/SSearchAround.h>

CSSearchAround::THook& CSSearchAround::Hook()
{
    static THook hook;
    return hook;
}

bool CSSearchAround::Answer(TCall call)
{
    bool result = true;
    if (const THook& hook = Hook())
        hook(call, result);
    return result;
}

bool CSSearchAround::SearchLocationsAround(const pz::Envelope<int>& rect)
{
    return Answer({"Around", this, rect, nullptr, nullptr, 0, nullptr});
}

bool CSSearchAround::SearchLocationsInArea()
{
    return Answer({"InArea", this, pz::Envelope<int>(), nullptr, nullptr, 0, nullptr});
}

bool CSSearchAround::SearchLocationsAlongRoute(CRoutingEngine* route, CDBTools* tools)
{
    (void)tools;
    return Answer({"AlongRoute", this, pz::Envelope<int>(), route, nullptr, 0, nullptr});
}

void CSSearchAround::GetSearchDomain(CDBTools* tools, const TSearchInput& input, unsigned level,
                                     pz::vector<unsigned>& tiles)
{
    (void)tools;
    // The object pointer is null and the bool is dropped, so tiles is the way back to the caller.
    Answer({"DomainOfRoute", nullptr, pz::Envelope<int>(), nullptr, &input, level, &tiles});
}

void CSSearchAround::GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& rect, unsigned level,
                                     pz::vector<unsigned>& tiles)
{
    (void)tools;
    Answer({"DomainOfRect", nullptr, rect, nullptr, nullptr, level, &tiles});
}
