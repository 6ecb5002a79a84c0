// The online phase of a route calculation: the answer body, chunk by chunk on the HTTP
// transfer's thread, into the route's pipeline state.
#include <Engine/Navigation/RouteSerializer.h>
#include <Engine/Navigation/RouteSys.h>

#include <Platform/IO/Log.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

namespace {

// The calculation error when the transfer ended well but no answer was decoded.
constexpr TAlgErrors kErrNoSerializer = 14;
// A reply that does not decode into well-shaped routes.
constexpr TAlgErrors kErrBadReply = 5;

// Every description of the state's routes keeps the shape the iterators rely on.
bool RepliedShapesHold(const TRouteStateVector* state)
{
    const CRouteCollectionData* collection = state ? state->GetRouteCollection() : nullptr;
    if (!collection)
        return true;
    for (const pz::shared_ptr<IBaseRoute>& route : collection->GetRoutes()) {
        const CRouteDescription* description =
            route ? dynamic_cast<const CRouteDescription*>(route->GetDescription()) : nullptr;
        if (description && !description->CheckShape())
            return false;
    }
    return true;
}

} // namespace

bool CRouteSys::OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size)
{
    if (!m_stateVector) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed because of invalid route state!", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (!m_onlineSerializer)
        m_onlineSerializer = CRouteSerializer::Produce(IRouteSerializer::eProtocolVersion4);
    if (!m_onlineSerializer) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed because of invalid deserializer!", "Routing", PZ_FUNC_NAME);
        return false;
    }
    if (!m_onlineSerializer->BeginDeserialize(m_stateVector)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed because of invalid deserializer!", "Routing", PZ_FUNC_NAME);
        return false;
    }
    const bool ok = m_onlineSerializer->Deserialize(data, size);
    if (!ok) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Failed because of invalid server input!", "Routing", PZ_FUNC_NAME);
        m_onlineSerializer->EndDeserialize();
    }
    return ok;
}

void CRouteSys::OnlineRouteResponseFinish(TAlgErrors error)
{
    if (error) {
        // A transfer that failed leaves a decoder behind: dropped with the serializer.
        m_onlineSerializer.reset();
    } else if (!m_onlineSerializer) {
        error = kErrNoSerializer;
    } else if (!m_onlineSerializer->EndDeserialize() || !RepliedShapesHold(m_stateVector.get())) {
        // The replies are stored as the service sent them, and the iterators trust their shape.
        m_onlineSerializer.reset();
        error = kErrBadReply;
    } else {
        error = m_stateVector ? m_stateVector->GetError() : TRouteStateVector::kErrNoCollection;
    }
    SetRouteCalculationError(error);
    m_onlineRequestSync.StartSync();
    m_onlineRequestPending = false;
    m_onlineRequestCondition.SignalAll();
    m_onlineRequestSync.StopSync();
}
