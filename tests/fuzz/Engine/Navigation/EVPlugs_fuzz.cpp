// A charging-stations overlay item text from outside bytes (UTF-8), through the session's
// location callback over one link next to the item. The call must end with 0, deliver at most
// the one station, and only plugs of a single known connector bit.
#include <Engine/Navigation/RouteSysEV.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteProgressData.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class OneItem : public IOverlayDataAccessor {
public:
    int PrepareDataAccess(const pz::vector<unsigned>&, pz::function<bool>, const char*) override { return 0; }
    bool ReadLocations(unsigned, pz::function<bool, const TLocation&> accept) override
    {
        Check(!accept(item));
        return true;
    }
    unsigned GetStorageTileLevel() const override { return 4; }
    TLocation item;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const pz::Vec2<int> at(10 * 3200000, 46 * 3200000);
    OneItem accessor;
    accessor.item.m_Pos = at;
    pz::StringA text;
    text.SetString(reinterpret_cast<const char*>(data), uint32(size));
    accessor.item.m_Details = pz::StringW(text);

    CRouteSys::TRoutingEVSession::TSources sources;
    sources.accessor = &accessor;
    sources.utils.Init(at.y, 0.0);
    sources.readStart = [at](const IRCLink&, pz::Vec2<int>& start) {
        start = at;
        return true;
    };
    CRCLink link;
    link.m_uuid = 1;
    link.m_dSpeedMS = 10.0;
    pz::deque<IRCLink*> links;
    links.push_back(&link);
    CRouteProgressData progress;
    int delivered = 0;
    const int32 result = CRouteSys::TRoutingEVSession::Collect(
        sources, links, 2000, 0,
        IEVHelper::TCollector([&delivered](const IEVHelper::TStation& s) {
            ++delivered;
            Check(!s.plugs.empty() && s.linkIndex == 0 && s.distance == 0);
            for (const IEVHelper::TStation::TPlug& p : s.plugs)
                Check(p.connector != 0 && (p.connector & (p.connector - 1)) == 0 && p.connector <= 4096);
        }),
        progress);
    Check(result == 0 && delivered <= 1);
    pz::vector<IEVHelper::TStation::TPlug> plugs;
    Check(CRouteSys::TRoutingEVSession::ReadPlugs(accessor.item.m_Details, plugs) == (delivered == 1));
    return 0;
}
