#pragma once
// The decision tree of the route description: for every junction model on a computed route's
// calculation links, whether it keeps a guidance point of its own. It walks the links from the
// destination back to the departure, joins close pairs of turns into one manoeuvre, counts the side
// streets before each kept turn, sharpens the route's arm and writes the distances between models.
#include <API/RouteTransportMode.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Description/AGBLinkAttributes.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>

#include <cstddef>

class CAGBuilder;
class CBaseRoute;
class CDBTools;
class CLinkDD;
class CRCLink;
class CRDAbstractGeometry;
class IRCLink;
class IRoutePreferencesData;
class IRouteProgressData;
class IRouteWaypointData;

// What the tree asks of the junction analysis and of the map, one virtual call each, so that a
// walk can be replayed with answers given per junction. The base class answers from the real
// analysis, the junction-model builder and the map tools; none of its pointers is owned.
class CRDDecisionAnalysis : public pzAlloc {
public:
    // The yes/no questions of the tree, by the analysis predicate that answers them.
    enum EQuestion : uint32 {
        eHasNearbyStreets,
        eHasAmbiguity,
        eHasStraightStreet,
        eRouteIsTShape,
        eHasGuidanceRelevantStreets,
        eRouteIsProjectedTowardsRight,
        eRouteIsProjectedTowardsLeft,
        eRouteIsDominantSlope,
        eRouteIsSlope,
        eRouteEntersTPriority,
        eRouteLeavesTurningPriorityStrict,
        eRouteCrossPriorityShifted,
        eRouteIsCloserToStraight,       // loose
        eRouteIsCloserToStraightStrict, // strict
        eRouteIsRealStraight,
        eRouteIsDominantRampPass,
        eRouteNeedsLightClarification,
        eAllConnectedStreetsAreRestricted,
        eRouteIsCloserToBasicDirection,
        ePassExit,
        eQuestionCount
    };

    CRDDecisionAnalysis(CAGBuilder* builder, CDBTools* tools) : m_pAGBuilder(builder), m_pDBTools(tools) {}
    virtual ~CRDDecisionAnalysis() = default;

    // Resets data and fills it for model.
    virtual void Analyze(CRDAbstractGeometry& model, CAGAnalyzeData& data, qor::ERouteTransportMode mode);
    virtual bool Ask(EQuestion question, const CRDAbstractGeometry& model, CAGAnalyzeData& data);
    // 1..6.
    virtual int GetRouteDomination(const CRDAbstractGeometry& model, CAGAnalyzeData& data);
    virtual CAGAnalyzeData::EDirectionVariation GetRouteVariation(const CRDAbstractGeometry& model,
                                                                  CAGAnalyzeData& data, bool strict);
    virtual bool CanSharpenAGSlots(const CRDAbstractGeometry& model, CAGAnalyzeData& data, bool& sharpen,
                                   bool& boundaries, bool fork);
    virtual bool ResolveAngularAmbiguity(const CRDAbstractGeometry& model, CAGAnalyzeData& data, uint8& arm,
                                         int8_t& shift);
    virtual bool ResolveSlotBoundaries(const CRDAbstractGeometry& model, CAGAnalyzeData& data, uint8& arm,
                                       int8_t& shift, bool nearAngle);
    virtual bool StreetIsDiscardable(const CRDAbstractGeometry& model, const CAGAnalyzeData& data,
                                     const TAGBBasicLinkAttribute& street, int8_t beginSlot);
    // The model's SetExit: whether it is an exit; changed when its route arm was moved.
    virtual bool SetExit(CRDAbstractGeometry& model, CAGAnalyzeData& data, bool& changed);
    // Re-spreads the model's arms after its route arm moved; nothing without a builder.
    virtual void AdjustAGSlots(CRDAbstractGeometry& model, bool slope);
    // The attributes of one calculation link; false when they cannot be read.
    virtual bool GetLinkAttribute(TAGBLinkAttribute& attribute, const CRCLink& link);
    // The open map's format level. The reader does not expose one yet, so the map is taken as one
    // of level 0, under which the fork rule of level 2 never applies.
    virtual uint32 GetMapFormatLevel();

    // Not owned; either may be null.
    CAGBuilder* m_pAGBuilder;
    CDBTools* m_pDBTools;
};

// The flags of a link's attributes under the names the tree's rules use.
struct TRDDecisionFlags {
    // A link inside an intersection: either joined-link marker of the map.
    static bool IntersectionLink(const TAGBBasicLinkAttribute& a) { return a.m_bJoined || a.m_bLinkFlag3; }
    // A slip road that starts a manoeuvre spanning further links.
    static bool Slope(const TAGBBasicLinkAttribute& a) { return a.m_bManoeuvre; }
    static bool Secondary(const TAGBBasicLinkAttribute& a) { return a.m_bLinkFlag16; }
    static bool ExcludedClass(const TAGBBasicLinkAttribute& a) { return a.m_bIgnorable; }
    static bool ClosedInDirection(const TAGBBasicLinkAttribute& a) { return a.m_bNoEntry; }
    static bool Accessible(const TAGBBasicLinkAttribute& a) { return a.m_bFreeAccess; }
};

class CRDDecisionTree {
public:
    // A link's index in the route's calculation links; kNone for no link.
    typedef size_t TPosition;
    static constexpr TPosition kNone = ~size_t(0);

    // Keeps route, builder, tools, preferences and progress (none owned); the waypoints and the
    // draw-data loader are not needed. The analysis is the real one until SetAnalysis.
    CRDDecisionTree(CDBTools* tools, CBaseRoute* route, CAGBuilder* builder, IRoutePreferencesData* preferences,
                    IRouteWaypointData* waypoints, IRouteProgressData* progress, CLinkDD* drawData);
    ~CRDDecisionTree() = default;
    CRDDecisionTree(const CRDDecisionTree&) = delete;
    CRDDecisionTree& operator=(const CRDDecisionTree&) = delete;

    // Replaces the analysis (not owned); null goes back to the real one.
    void SetAnalysis(CRDDecisionAnalysis* analysis) { m_pAnalysis = analysis ? analysis : &m_realAnalysis; }

    // The walk, the distances and the clean-up; false when the walk was aborted.
    bool Process();
    // The backward walk; false on abort, the links visited so far keeping their changes.
    bool ProcessAbstractGeometry();
    // Judges the junction at position; false only when its link has no junction model.
    bool EvaluateAG(TPosition position);
    // The verdict removable for a fork.
    bool EvaluateFork(TPosition position, CRDAbstractGeometry* model, CAGAnalyzeData& data, bool allowForkShortcut);
    // Moves the route's arm to an unambiguous slot; may revise the verdict.
    void SharpenAGSlots(CRDAbstractGeometry* model, CAGAnalyzeData& data, bool& removable);
    // Deletes the discardable street arms; true when any went.
    bool SimplifyAGSlots(CRDAbstractGeometry* model, const CAGAnalyzeData& data);
    // Joins the junction at position with the pending or the last kept one; true when joined.
    bool GetAGForConcatenation(TPosition position);
    // Marks the links between position and the last kept junction as one intersection.
    void JoinAG(TPosition position);
    // Whether the junction at position folds into the next kept turn.
    bool CanRemoveFromConcatenation(TPosition position);
    // False for a turn into a no-access area.
    static bool CanRemoveFromAccessChange(const CRDAbstractGeometry* model);
    // Counts the side streets for a dropped junction; always true.
    bool AddIntermediateLinks(TPosition position, const CAGAnalyzeData& data);
    // Deletes the pending slope junction; false when none is pending.
    bool DiscardAG();
    // Writes each link's distance from the previous link with junction models; always true.
    bool ApplyAGDistances();
    // Deletes the junction models marked removed; always true.
    bool CleanAG();

    CBaseRoute* m_pRoute;
    CAGBuilder* m_pAGBuilder;
    CDBTools* m_pDBTools;
    IRoutePreferencesData* m_pPreferences;
    IRouteProgressData* m_pProgress;
    int32 m_lastGuidedDirection = 0;
    bool m_lastGuidedIsExit = false;
    uint8 m_intermediateCount = 0;
    TPosition m_lastGuided = kNone;
    TPosition m_pendingSlope = kNone;

private:
    // The route's calculation links, made empty on first use.
    pz::deque<IRCLink*>& Links() const;
    CRCLink* LinkAt(TPosition position) const;
    // The last junction model of the link at position, null for none.
    CRDAbstractGeometry* JunctionAt(TPosition position) const;
    // Deletes the last junction model of the link at position.
    void ReleaseJunctionAt(TPosition position);
    // Metres of the links after position up to reference, stopping once past limit or, when
    // waypoint is given, at a link with a waypoint (setting it).
    uint32 DistanceBetween(TPosition position, TPosition reference, uint32 limit, bool* waypoint);
    // Every link after position up to reference is an intersection link by its attributes.
    bool AllIntersectionLinks(TPosition position, TPosition reference);
    // The distances, and with clean the deletion of the removed-marked models, in one pass.
    void WriteDistances(bool clean);
    qor::ERouteTransportMode TransportMode() const;
    void CountStreet();

    mutable pz::deque<IRCLink*>* m_pLinks = nullptr;
    CRDDecisionAnalysis m_realAnalysis;
    CRDDecisionAnalysis* m_pAnalysis;
};
