// The decision tree's questions answered by the junction analysis, the junction-model builder and
// the map tools.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/Description/RouteDescriptionDecisionTree.h>
#include <Routing/Module/RCLink.h>
#include <Routing/RDAbstractGeometry.h>

// Forwards the decision tree's questions to the junction analysis in CAGAnalyzeData, to the
// junction model itself or to the junction-model builder. The record passed along has to be filled
// by Analyze first, because the answers are read from it, and Analyze has to run again whenever
// the slots of the model change. Nothing is cached here, so the same question can get another
// answer after a new analysis. The calls that need the builder check for it and have a fallback
// without one.
void CRDDecisionAnalysis::Analyze(CRDAbstractGeometry& model, CAGAnalyzeData& data, qor::ERouteTransportMode mode)
{
    model.AnalyzeAG(data, mode);
}

// Turns a question into one call on the record; the model is not consulted, so the answer is only
// as fresh as the last Analyze.
bool CRDDecisionAnalysis::Ask(EQuestion question, const CRDAbstractGeometry&, CAGAnalyzeData& data)
{
    switch (question) {
    case eHasNearbyStreets:
        return data.HasNearbyStreets();
    case eHasAmbiguity:
        return data.HasAmbiguity();
    case eHasStraightStreet:
        return data.HasStraightStreet();
    case eRouteIsTShape:
        return data.RouteIsTShape();
    case eHasGuidanceRelevantStreets:
        return data.HasGuidanceRelevantStreets();
    case eRouteIsProjectedTowardsRight:
        return data.RouteIsProjectedTowardsRight();
    case eRouteIsProjectedTowardsLeft:
        return data.RouteIsProjectedTowardsLeft();
    case eRouteIsDominantSlope:
        return data.RouteIsDominantSlope();
    case eRouteIsSlope:
        return data.RouteIsSlope();
    case eRouteEntersTPriority:
        return data.RouteEntersTPriority();
    // The strict variant is fixed here by passing true, so the tree cannot ask for the loose one.
    case eRouteLeavesTurningPriorityStrict:
        return data.RouteLeavesTurningPriority(true);
    case eRouteCrossPriorityShifted:
        return data.RouteCrossPriorityShifted();
    // This question and the next share one test and differ only in its strictness argument.
    case eRouteIsCloserToStraight:
        return data.RouteIsCloserToStraight(false);
    case eRouteIsCloserToStraightStrict:
        return data.RouteIsCloserToStraight(true);
    case eRouteIsRealStraight:
        return data.RouteIsRealStraight();
    case eRouteIsDominantRampPass:
        return data.RouteIsDominantRampPass();
    case eRouteNeedsLightClarification:
        return data.RouteNeedsLightClarification();
    case eAllConnectedStreetsAreRestricted:
        return data.AllConnectedStreetsAreRestricted();
    case eRouteIsCloserToBasicDirection:
        return data.RouteIsCloserToBasicDirection();
    case ePassExit:
        return data.PassExit();
    // The enumerator only counts the questions; it is listed so that the switch names it, and it
    // falls out to the answer false.
    case eQuestionCount:
        break;
    }
    return false;
}

int CRDDecisionAnalysis::GetRouteDomination(const CRDAbstractGeometry&, CAGAnalyzeData& data)
{
    return data.GetRouteDomination();
}

CAGAnalyzeData::EDirectionVariation CRDDecisionAnalysis::GetRouteVariation(const CRDAbstractGeometry&,
                                                                           CAGAnalyzeData& data, bool strict)
{
    return data.GetRouteVariationToBasicDirection(strict);
}

bool CRDDecisionAnalysis::CanSharpenAGSlots(const CRDAbstractGeometry&, CAGAnalyzeData& data, bool& sharpen,
                                            bool& boundaries, bool fork)
{
    return data.CanSharpenAGSlots(sharpen, boundaries, fork);
}

// The arm and shift are results: the tree starts them at 255 and 0 and applies them to a slot only
// when this returns true.
bool CRDDecisionAnalysis::ResolveAngularAmbiguity(const CRDAbstractGeometry&, CAGAnalyzeData& data, uint8& arm,
                                                  int8_t& shift)
{
    return data.ResolveAngularAmbiguity(arm, shift);
}

bool CRDDecisionAnalysis::ResolveSlotBoundaries(const CRDAbstractGeometry&, CAGAnalyzeData& data, uint8& arm,
                                                int8_t& shift, bool nearAngle)
{
    return data.ResolveSlotBoundaries(arm, shift, nearAngle);
}

bool CRDDecisionAnalysis::StreetIsDiscardable(const CRDAbstractGeometry&, const CAGAnalyzeData& data,
                                              const TAGBBasicLinkAttribute& street, int8_t beginSlot)
{
    return data.StreetIsDiscardable(street, beginSlot);
}

// May alter the model; when changed comes back true together with a true result, the tree adjusts
// the slots and analyses again before it reads the record.
bool CRDDecisionAnalysis::SetExit(CRDAbstractGeometry& model, CAGAnalyzeData& data, bool& changed)
{
    return model.SetExit(data, changed);
}

void CRDDecisionAnalysis::AdjustAGSlots(CRDAbstractGeometry& model, bool slope)
{
    if (m_pAGBuilder)
        m_pAGBuilder->AdjustAGSlots(model, slope);
}

// Without a builder the answer is false, which AllIntersectionLinks takes as not being an
// intersection link, so no U-turn is formed across it.
bool CRDDecisionAnalysis::GetLinkAttribute(TAGBLinkAttribute& attribute, const CRCLink& link)
{
    return m_pAGBuilder && m_pAGBuilder->GetAGLinkAttributeFromLink(attribute, &link);
}

// EvaluateFork keeps map fork types 1 and 4 unconditionally at level 2; the fixed 0 leaves such
// forks to its domination rules.
uint32 CRDDecisionAnalysis::GetMapFormatLevel() { return 0; }
