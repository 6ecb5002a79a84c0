// Applying the analysis' slot resolutions to a junction model.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/Module/RoutePreferencesData.h>

namespace {

// The clock slot in 1..12: 0 and 12 give 12, 13 gives 1, -1 gives 11.
uint8 ClockSlot(int s)
{
    const int m = ((s % 12) + 12) % 12;
    return uint8(m == 0 ? 12 : m);
}

CRDAbstractGeometryItem* ArmAt(CRDAbstractGeometry& model, uint8 index)
{
    return index < model.m_items.size() ? static_cast<CRDAbstractGeometryItem*>(model.m_items[index]) : nullptr;
}

void MoveEnd(CRDAbstractGeometryItem& arm, int by)
{
    arm.m_endSlot = ClockSlot(by + arm.m_endSlot);
    arm.m_endSlot2 = 255;
}

} // namespace

bool CAGBuilder::AdjustAGSlots(CRDAbstractGeometry& model, bool resolveBoundaries)
{
    const qor::ERouteTransportMode mode =
        m_pPreferences ? qor::ERouteTransportMode(m_pPreferences->GetTransportMode()) : qor::ERouteTransportMode_Car;
    const qor::ERouteTransportMode reanalysed = qor::ERouteTransportMode(0);
    CAGAnalyzeData data;
    model.AnalyzeAG(data, mode);
    uint8 routeIndex = 255, streetIndex = 255, otherIndex = 255;
    int8_t nRouteOffset = 0, nStreetOffset = 0;

    if (model.m_basicForkType == 0 && data.StraightenRoute(routeIndex, nRouteOffset)) {
        if (CRDAbstractGeometryItem* route = ArmAt(model, routeIndex))
            MoveEnd(*route, nRouteOffset);
        model.AnalyzeAG(data, reanalysed);
    }

    if (data.ResolveDuplicates(routeIndex, streetIndex, nRouteOffset, nStreetOffset, otherIndex)) {
        // The arm that otherIndex names and its begin slot, taken before a removal shifts the list.
        const CRDAbstractGeometryItem* other = ArmAt(model, otherIndex);
        const bool hasOther = other != nullptr;
        const uint8 otherBegin = hasOther ? other->m_beginSlot : 255;
        const CRDAbstractGeometryItem* keep = ArmAt(model, streetIndex);
        if (routeIndex != 255 && streetIndex != 255) {
            CRDAbstractGeometryItem* route = ArmAt(model, routeIndex);
            CRDAbstractGeometryItem* street = ArmAt(model, streetIndex);
            if (street && street->m_restrictionType != 0) {
                keep = nullptr;
                model.m_items.erase(model.m_items.begin() + streetIndex);
                delete street;
            } else if (street && route) {
                street->m_beginSlot = ClockSlot(street->m_beginSlot + nStreetOffset);
                street->m_beginSlot2 = 255;
                MoveEnd(*route, nRouteOffset - nStreetOffset);
            }
        }
        if (hasOther) {
            for (IRDAbstractGeometryItem* item : model.m_items) {
                CRDAbstractGeometryItem* arm = static_cast<CRDAbstractGeometryItem*>(item);
                if (arm != keep && arm->m_beginSlot == otherBegin)
                    arm->m_beginSlot = 255;
            }
            model.DeleteAllMarkedSlots();
        }
        model.AnalyzeAG(data, reanalysed);
    } else if (resolveBoundaries && data.ResolveSlotBoundaries(routeIndex, nRouteOffset, false)) {
        if (CRDAbstractGeometryItem* route = ArmAt(model, routeIndex))
            MoveEnd(*route, nRouteOffset);
        model.AnalyzeAG(data, reanalysed);
    }
    return true;
}
