// What the public route object asks of the live route beyond its progress and geometry queries:
// the export, the application's route listener and the public-transport summary.
#include <Engine/ApiImpl/PTRoute.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/BaseRoute.h>

bool CRouteSys::ExportRoute(pz::BinMem& stream, int format) const
{
    // The engine's writer walks the computed route without changing it.
    return const_cast<CRouteSys*>(this)->CRoutingEngine::Export(stream, format);
}

void CRouteSys::SetRouteListener(const qor::Listener<qor::IRouteListener>& listener) { m_routeListener = listener; }

qor::Listener<qor::IRouteListener> CRouteSys::GetRouteListener() const { return m_routeListener; }

bool CRouteSys::GetPTInformationRoute(qorImpl::CString& fare, uint16& frequency, bool& respectsAllConditions,
                                      bool& isPT, qorImpl::CPTBuyTicketInformationList& offers) const
{
    fare.Assign(u"", 0);
    frequency = 0;
    respectsAllConditions = false;
    isPT = false;
    offers.Clear();
    if (!IsReady())
        return false;
    const pz::shared_ptr<IBaseRoute>& route = GetBaseRoute();
    if (!route)
        return true;
    const CPTRoute& transit = route->GetPTRoute();
    isPT = transit.IsValid();
    if (!isPT)
        return true;
    fare.Assign(transit.GetFare().GetString(), int(transit.GetFare().GetLength()));
    frequency = transit.GetFrequency();
    respectsAllConditions = transit.GetRespectsAllConditions();
    for (const pz::shared_ptr<IPTBuyTicketData>& data : transit.GetBuyTicketDataList()) {
        if (!data)
            continue;
        std::unique_ptr<qorImpl::CPTBuyTicketInformation> offer(new qorImpl::CPTBuyTicketInformation());
        qorImpl::CListImpl<int, int> indexes;
        // One byte per part index; the API counts them in ints.
        for (uint8 index : data->GetSolutionPartIndexes())
            indexes.AppendItem(int(index));
        const pz::StringA& url = data->GetBuyTicketURL();
        offer->SetValues(qorImpl::CString(url.GetString(), int(url.GetLength())), indexes);
        offers.Append(std::move(offer));
    }
    return true;
}
