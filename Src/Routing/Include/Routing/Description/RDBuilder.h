#pragma once
// The route description builder: turns one computed route's calculation links into its
// description. This header holds the builder's state and the steps every kind of build shares:
// filling one route link from one calculation link, the part of a link that a waypoint leaves in
// use, and the small junction models of waypoints; the signposts and guidance points.
#include <API/RouteTransportMode.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Routing/Description/RouteDescriptionAGAnalyze.h>

namespace DBReader {
class CMapBaseValues;
struct TLinkName;
}
class CAGBuilder;
class CBaseRoute;
class CDBTools;
class CLinkDD;
class CRDAbstractGeometry;
class CRDRouteElement;
class CRDGuidanceDirection;
class CRDRouteLink;
class CRouteDescription;
class CRDDecisionTree;
class CRDSegment;
class CRDSigns;
class IRDIterRL;
class IRDRevIterRL;
class IRDRouteLinkAttributes;
class IRouteDescription;
class IRTIndex;
class CRouteProgressData;
class ICoordinate;
class IRCLink;
class IRoutePreferencesData;
class IRouteWaypoint;
class IRouteWaypointData;

// What the choice of a guidance direction asks of a junction's analysis, one virtual call each,
// so that a test can answer per junction. The base class answers from the real analysis.
class CRDGuidanceAnalysis {
public:
    enum EQuestion : uint32 {
        eCloserToBasicDirection,
        eCloserOrEqualToBasicDirection,
        eNeedsLightClarification,
        eCloseToUTurn,
        eCrossingIntersection,
        ePerpendicular,
        eExit,         // IsExit(false)
        eContinuation, // IsContinuation(false)
        eSlopeManoeuvre,
        eBifurcationGeometry,
    };
    virtual ~CRDGuidanceAnalysis() = default;
    virtual void Analyze(CRDAbstractGeometry& model, CAGAnalyzeData& data, qor::ERouteTransportMode mode);
    virtual bool Ask(EQuestion question, CAGAnalyzeData& data);
    virtual bool Is3Fork(CAGAnalyzeData& data, CAGAnalyzeData::EDirectionVariation& variation);
    virtual CAGAnalyzeData::EDirectionVariation GetRouteVariation(CAGAnalyzeData& data, bool strict);
    virtual bool GuidanceRelevantStreet(const TAGBBasicLinkAttribute& street, const TAGBBasicLinkAttribute& route,
                                        qor::ERouteTransportMode mode);
};

class CRDBuilder;

// The full build's helpers, made, run and destroyed through one virtual call each, so that a test
// can script and record them. The base class makes and runs the real ones.
class CRDBuildSteps {
public:
    virtual ~CRDBuildSteps() = default;
    // Null when it cannot be made.
    virtual CLinkDD* NewLinkDD(CDBTools& tools, unsigned int cacheSize);
    virtual CAGBuilder* NewAGBuilder(CRDBuilder& builder, CLinkDD* loader);
    virtual bool BuildAG(CAGBuilder& models);
    virtual CRDDecisionTree* NewDecisionTree(CRDBuilder& builder, CAGBuilder* models, CLinkDD* loader);
    virtual bool Process(CRDDecisionTree& tree);
    virtual void Delete(CRDDecisionTree* tree);
    virtual void Delete(CAGBuilder* models);
    virtual void Delete(CLinkDD* loader);
};

class CRDBuilder {
public:
    typedef pz::deque<IRCLink*>::iterator iter;

    CRDBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences, IRouteWaypointData* waypoints,
               CRouteProgressData* progress);

    // The route's description as the preferences' result details and calculation type ask
    // (RDBuilderBuild.cpp). Details 3 or more build nothing and answer true. A failed step ends
    // the build with false; the segments appended so far stay.
    bool Build();
    // Segments cut at waypoints, route elements cut at junction models, raw legs, the terrain
    // profile; true when the description holds a segment.
    bool AddRouteDescription();
    // AddRouteDescription, then the post-processing when it succeeded.
    bool AssignRouteDescription();
    // One segment of the calculation links first to last, both included; false on abort.
    bool AddSegment(const iter& first, const iter& last, CRouteDescription* description,
                    pz::vector<pz::Vec2<int>>& coordinates);
    // One route element of first to last with its guidance point.
    bool AddRouteElement(CRDSegment* segment, const iter& first, const iter& last,
                         pz::vector<pz::Vec2<int>>& coordinates);
    // Cuts partial at index and appends what is left behind route's description, then
    // post-processes it. False when index names no segment and element of partial.
    static bool Merge(CBaseRoute* route, IRouteWaypointData* waypoints, IRouteDescription* partial,
                      const IRTIndex& index, CDBTools* tools);
    // Replaces the full build's helpers (not owned); null is the real ones.
    void SetBuildSteps(CRDBuildSteps* steps) { m_pBuildSteps = steps; }

    // Fills routeLink from the calculation link at link: the used part (narrowed by a waypoint it
    // carries), the terrain samples when asked and the description keeps a profile, and the
    // link's first junction model moved into element's guidance. False when the map link cannot
    // be read.
    bool FillRouteLinkData(const iter& link, bool departureSide, CRDRouteLink& routeLink, CRDRouteElement& element,
                           bool addToTerrainProfile);
    // The used part of a link, in percent of its digitised direction, and the coordinates that
    // replace its end points. True for a link with a waypoint whose used part is not empty.
    static bool ProcessWaypoint(const iter& link, bool departureSide, const CBaseRoute* route,
                                const IRouteWaypointData* waypoints, double& startRatio, double& endRatio,
                                ICoordinate& startCoordinate, ICoordinate& endCoordinate);
    // Appends to model the arrow of a departure or an arrival at waypoint and its side mark.
    bool GetAGForWaypoints(const IRouteWaypoint& waypoint, bool departure, CRDAbstractGeometry& model);

    // Builds of routes not described junction by junction (RDBuilderTrack.cpp, RDBuilderRange.cpp).
    // Appends one segment following link's own geometry, one route link per level-12 tile it
    // crosses (none for a draft). False when the track gives no tile piece (the segment and its two
    // elements stay appended) or when a link without geometry or a missing waypoint is handed in.
    bool AddRawTrackSegment(pz::shared_ptr<IRouteWaypoint> departure, pz::shared_ptr<IRouteWaypoint> destination,
                            CRouteDescription* description, IRCLink* link);
    // The route's description without guidance: draft segments without elements, or path segments
    // of a departure and one element holding every link. False when a raw-track segment fails, a
    // link names a waypoint the request does not have, or the terrain profile cannot be made.
    bool BuildPathWitoutGuidance(bool draft);
    // The raw polygon of a range as one segment; false, with the description unchanged, when the
    // polygon is not asked for or the first link has none.
    bool BuildRangeRouteDesc();
    // Public-transport legs are not built here: false, nothing changed.
    bool AddStationWalk(const pz::shared_ptr<IRouteWaypoint>& departure,
                        const pz::shared_ptr<IRouteWaypoint>& destination, CRouteDescription* description);
    bool AddPTSegment(const pz::shared_ptr<IRouteWaypoint>& departure,
                      const pz::shared_ptr<IRouteWaypoint>& destination, CRouteDescription* description,
                      pz::vector<pz::Vec2<int>>& points, pz::vector<pz::Vec2<int>>& stops);
    // Coordinate, heading and direction of element's guidance point from its junction model;
    // departure for a segment's first element. False only when the direction fails.
    bool AddGuidance(CRDSegment* segment, CRDRouteElement* element, bool departure);
    // The direction (and roundabout exit) from element's junction model; always true.
    bool AddGuidanceDirection(CRDGuidanceDirection& direction, CRDRouteElement* element);
    // Signposts, the attributes of the road after each guidance point and the names announced for
    // it, over the whole post-processed description; always true.
    bool AddEnhancedFeatures();
    // link stands on the first route link after element's guidance point; always true.
    bool ProcessAttributesAfterGuidance(CRDRouteElement& element, IRDIterRL& link);
    // The names announced for the road after element's guidance point; false when left empty.
    bool ProcessNextStreetName(CRDRouteElement& element, const pz::vector<DBReader::TLinkName>& signNames,
                               const IRDRouteLinkAttributes& attributes, unsigned int distance, bool rampsOnly);
    // Replaces the junction analysis of AddGuidanceDirection (not owned); null is the real one.
    void SetGuidanceAnalysis(CRDGuidanceAnalysis* analysis) { m_pGuidanceAnalysis = analysis; }

    // Signposts (RDSignpost*.cpp). Finds the signpost seen from the route for the guidance point
    // of element, link referring to the first route link after it, and fills the guidance's
    // signs; the last signpost record found wins. False only when a link's draw data cannot be
    // loaded through m_pLinkDD.
    bool AddSignposts(CRDRouteElement& element, IRDRevIterRL& link);
    // Parses a map sign text and its phoneme text. With signs null, only tells whether the text
    // holds an item of a type other than 4, 5 and 6; with signs, resets and fills them (items,
    // phonemes, the two descriptions; tools gives the translated format) and answers the same.
    static bool ProcessSignpostInformation(const pz::StringW& phonemes, const pz::StringW& text, CDBTools* tools,
                                           CRDSigns* signs);
    // Colours from the map's colour-scheme table (numbered from 1); false for scheme 0, a map of
    // another provider than 2, or a number past the table.
    bool AddSignpostColorScheme(unsigned short scheme, CRDSigns* signs);
    // The same over the given map-wide constants (null: false).
    static bool AddSignpostColorScheme(const DBReader::CMapBaseValues* values, unsigned short scheme, CRDSigns* signs);
    // Colours from the country data's road shields of the sign's route numbers, else of the
    // first names of the road before and after; always true.
    bool AddSignpostColorScheme(const IRDRouteLinkAttributes& before, const IRDRouteLinkAttributes& after,
                                CRDSigns* signs);
    // The importance class of a road shield: 0 below 50, 1 below 100, 2 below 256, else 3.
    static int GetRoadCodeImportance(int importance);

    CBaseRoute* m_pRoute;
    CDBTools* m_pDBTools;
    // Valid only while a full build runs: the loader lives in that build's scope.
    CLinkDD* m_pLinkDD;
    IRoutePreferencesData* m_pPreferences;
    IRouteWaypointData* m_pWaypoints;
    // Its abort flag is polled while links are added.
    CRouteProgressData* m_pProgress;
    // The segment being built starts on the link the previous one ended on, the other way round.
    bool m_bUTurnAtWaypoint;
    CRDGuidanceAnalysis* m_pGuidanceAnalysis = nullptr;
    CRDBuildSteps* m_pBuildSteps = nullptr;
};
