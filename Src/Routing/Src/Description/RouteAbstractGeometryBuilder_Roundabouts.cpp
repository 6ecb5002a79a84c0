// Roundabouts in the junction model: the walk along the route to where it leaves the ring, the walk
// around the ring in the map that collects every road joining it, the merging of a divided road's
// two carriageways into one arm, the arms' clock slots and the exit count, and the two models
// (one on the entering link, one on the last ring link) that carry them.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>

#include <cinttypes>
#include <cmath>

namespace {

// Stands for "no ring start chosen yet" in the ring walk, and is also what the id of the next ring
// link is compared with to see that none was found.
constexpr uint64 kNoLink = ~uint64(0);
// Connection types of a roundabout model.
constexpr uint32 kRingFlag3 = 1;
// Set while the ring walk closes on its start and sees a road inside the ring there. The walk
// carries on, so this type can reach a finished model.
constexpr uint32 kInnerRoadAtClose = 3;
constexpr uint32 kNotModelled = 4;
// Links walked before the ring walk gives up.
constexpr uint32 kMaxRingSteps = 65536;
// Classes above this are shown only when freely accessible.
constexpr int kLastOpenClass = 15;

// Builds one 64-bit id from a connection record. A tile id of all ones means the offset alone is
// the id, otherwise the tile fills the upper 32 bits: tile 2 with offset 5 gives 8589934597.
uint64 ConnectionId(const DBReader::TLinkConnectedLinks& c)
{
    return c.unTileId == 0xFFFFFFFFu ? uint64(c.unOffset) : (uint64(c.unTileId) << 32 | c.unOffset);
}

bool SamePoint(const pz::Vec2<int>& a, const pz::Vec2<int>& b) { return a.x == b.x && a.y == b.y; }

// Rounds halves away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. A plain cast to
// int would cut towards zero instead.
int RoundHalfAway(double v) { return int(v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Reads the class byte as signed, so a stored 255 counts as -1 and lies next to class 0 when the
// collapsing compares the classes of two arms.
int SignedClass(const TAGBBasicLinkAttribute& a) { return int(int8_t(uint8(a.m_eClass))); }

// Roads of these classes are left out when exits are counted, unless the route itself enters from
// a road of one of them.
bool IsCarMinorClass(uint32 c)
{
    switch (c) {
    case 12:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 25:
    case 26:
    case 27:
        return true;
    default:
        return false;
    }
}

// Shown at the ring: not closed to the transport mode, or of an open class.
bool Accessible(const TAGBLinkAttribute& a) { return a.m_bFreeAccess || int(a.m_eClass) <= kLastOpenClass; }

// The format must take two strings and then a 64-bit number, in that order. The caller passes its
// own function name and line, because the macros used here would name this helper.
void LogFailed(const char* function, int line, const char* format, uint64 id)
{
    pz::LogHelper(pz::Log::eError, __FILE__, line, "Routing").LogA_(format, "Routing", function, id);
}

// Builds the arm that draws the route through the ring. It begins at slot 6, where the route comes
// from, and unpacks the value AddAGSlots returns: 0x0403 means end slot 3 and fine end slot 4. The
// caller adds the arrow directions and link attributes and hands the arm to a model.
CRDAbstractGeometryItem* RouteArm(uint32 arrowType, uint16 exit)
{
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem();
    arm->m_shapeForm = CRDAbstractGeometryItem::SF_CircleSegment;
    arm->m_shapeType = 0;
    arm->m_arrowType = arrowType;
    arm->m_restrictionType = 0;
    arm->m_beginSlot = 6;
    arm->m_beginSlot2 = 255;
    arm->m_endSlot = uint8(exit & 0xFF);
    arm->m_endSlot2 = uint8(exit >> 8);
    arm->m_slotAllocation = 1;
    return arm;
}

} // namespace

// Takes the entering link at the iterator and fills its model, plus a second one hung on the last
// ring link. False means missing input or a link whose attributes could not be read. A ring that
// cannot be drawn still returns true, with the model reset and its kind set to kNotModelled, so
// callers have to look at the kind as well as at the result.
bool CAGBuilder::GetAGForRoundabouts(const TLinkIter& it, CRDAbstractGeometry* model, bool& insideRoundabout)
{
    if (!model || !m_pRouteBase || !m_pRouteBase->HasRCData())
        return false;
    pz::deque<IRCLink*>& links = m_pRouteBase->GetRCData()->m_links;
    TAGBLinkInfo::list arms;
    // Returns true so that an exit can be written as one return statement. The kind is written
    // after Reset, so it stands whatever Reset clears.
    auto notModelled = [&]() {
        model->Reset();
        arms.clear();
        insideRoundabout = false;
        model->m_roundaboutKind = kNotModelled;
        return true;
    };

    TAGBLinkInfo in;
    in.m_attributes.m_uuid = (*it)->GetUUID();
    in.m_attributes.m_bReversed = (*it)->GetInverse();
    if (!GetAGLinkAttribute(in))
        return false;
    // Provisional: once the ring has been walked, both models get the far heading of the last ring
    // link in its place.
    model->m_entryHeading = in.m_attributes.m_dFarHeadingSkip;

    // Along the route to the first link off the ring.
    CRDAbstractGeometry::ECTFType type = CRDAbstractGeometry::eCTFNone;
    TAGBLinkInfo out;
    CRCLink* lastRing = nullptr;
    // Null and invalid links are stepped over. The loop stops at the first link off the ring, so
    // after it lastRing is the ring link just before the exit.
    for (TLinkIter j = it + 1; j != links.end(); ++j) {
        IRCLink* link = *j;
        if (!link || !link->IsValid())
            continue;
        TAGBLinkInfo a;
        a.m_attributes.m_uuid = link->GetUUID();
        a.m_attributes.m_bReversed = link->GetInverse();
        if (!GetAGLinkAttribute(a))
            return false;
        // Tested before the ring test below, so the first link off the ring can set this type too.
        // The ring walk receives the type by reference and may replace it.
        if (a.m_attributes.m_bRoundaboutFlag3)
            type = CRDAbstractGeometry::ECTFType(kRingFlag3);
        if (!a.m_attributes.m_bRoundabout) {
            out = a;
            if (a.m_attributes.m_bLinkFlag15)
                return notModelled();
            break;
        }
        if (link->HasWaypoint())
            return notModelled();
        // Where the route ends on the ring, its last link is out and the last ring link at once.
        out = a;
        lastRing = static_cast<CRCLink*>(link);
    }
    // lastRing stays null when no ring link follows the entry. Passing this test also proves that
    // it + 1 lies inside the list, which the ring walk relies on when it dereferences that
    // position.
    if (!lastRing || !out.m_attributes.IsValid())
        return notModelled();

    insideRoundabout = true;
    // The length is negative with left-hand traffic, so it is compared with exactly zero, the
    // walk's sign for failure or for a ring it will not model.
    const double ringLength = GetAGRoundaboutLinksAndDistance(in.m_attributes, out.m_attributes, arms, it + 1, type);
    model->m_roundaboutKind = type;
    if (ringLength == 0.0 || arms.empty())
        return notModelled();

    CRDAbstractGeometry* second = new CRDAbstractGeometry();
    // From here the second model hangs on the last ring link, so each later exit that gives up has
    // to release it through that link.
    lastRing->AddAbstractGeometry(second);
    TAGBLinkAttribute ring;
    ring.m_uuid = lastRing->GetUUID();
    ring.m_bReversed = lastRing->GetInverse();
    if (!GetAGLinkAttribute(ring, nullptr)) {
        lastRing->ReleaseAbstractGeometry(true);
        return false;
    }
    for (CRDAbstractGeometry* m : {model, second}) {
        m->m_entryHeading = ring.m_dFarHeadingSkip;
        m->m_exitHeading = out.m_attributes.m_dNearHeadingSkip;
    }

    double collapseAngle = 0.0;
    // The order matters: collapsing sets the heading and point that the slot assignment reads, and
    // gives the two arms of a merged pair the same sort key, by which the count below recognises
    // them.
    CollapseRoundaboutEntranceExitPairs(arms, in, collapseAngle);
    AssignRoundaboutSlots(arms, in, collapseAngle);

    // Exits up to the route's: a collapsed pair (one key) counts once, an entrance never.
    uint8 exit = 1;
    // Counts the arms passed before the route's own, in ring order. With a street at 10, a merged
    // pair at 25 and the exit at 40, the street raises the count to 2, the pair to 3, and the exit
    // is number 3. If the route's arm comes first, the answer is 1 without a loop.
    if (!arms.empty() && arms.front().m_attributes.m_uuid != out.m_attributes.m_uuid) {
        bool counted = false;
        double lastKey = 0.0;
        const bool minorEntry = IsCarMinorClass(in.m_attributes.m_eClass);
        for (const TAGBLinkInfo& arm : arms) {
            const TAGBLinkAttribute& a = arm.m_attributes;
            if (a.m_uuid == out.m_attributes.m_uuid)
                break;
            // Comparing keys with the last counted arm is what makes two enterable arms at one
            // place count once. An arm passed over here leaves lastKey as it was.
            if (a.m_uuid == in.m_attributes.m_uuid || (counted && arm.m_dSortKey == lastKey) || a.m_bNoEntry ||
                (!minorEntry && IsCarMinorClass(a.m_eClass)))
                continue;
            ++exit;
            counted = true;
            lastKey = arm.m_dSortKey;
        }
    }
    for (CRDAbstractGeometry* m : {model, second}) {
        m->m_roundaboutExit = exit;
        m->m_anchorType = 1;
        // 0 is left-hand traffic and 1 right-hand, the same reading IsLeftOfDifference gives it.
        m->m_driveSide = in.m_attributes.m_bLeftDriveSide ? 0 : 1;
    }

    if (Accessible(out.m_attributes)) {
        // Each model receives street arms of its own. Both calls get the same arms, so the packed
        // exit slot is taken from the first call alone.
        const uint16 slots = AddAGSlots(*model, arms, in, out, true);
        AddAGSlots(*second, arms, in, out, true);
        // AddAGSlots turns slot 0 into 12, so a low byte of 0 means that no arm was found for the
        // route's exit, because it is not listed or was absorbed by a pair.
        if ((slots & 0xFF) != 0) {
            GetAngleBetweenLinks(in.m_attributes, out);
            const uint8 exitSlot = uint8(slots & 0xFF);
            const uint32 beginBend = uint32(GetArrowDirection(in.m_attributes.m_dFarHeading15, 6, true));
            const uint32 endBend = uint32(GetArrowDirection(out.m_dTurnAngle, exitSlot, false));
            const uint32 arrowTypes[2] = {1, 2};
            CRDAbstractGeometry* models[2] = {model, second};
            for (int k = 0; k < 2; ++k) {
                CRDAbstractGeometryItem* arm = RouteArm(arrowTypes[k], slots);
                arm->m_beginArrowDirection = beginBend;
                arm->m_endArrowDirection = endBend;
                arm->m_linkAttr = in.m_attributes;
                arm->m_exitAttr = out.m_attributes;
                models[k]->m_items.push_back(arm);
            }
            return true;
        }
    }
    // Reached when the exit road may not be shown or has no slot. Neither model may stay then, as
    // one without the other would describe half a roundabout.
    notModelled();
    lastRing->ReleaseAbstractGeometry(true);
    return true;
}

// Follows the ring in the map from the route's first ring link until it comes back there, and
// lists the roads at each node with their distance from the start as sort key. Returns the ring's
// length, negative for left-hand traffic, or 0 on failure. The list may be partly filled when 0
// comes back, so the caller drops it.
double CAGBuilder::GetAGRoundaboutLinksAndDistance(const TAGBLinkAttribute& in, const TAGBLinkAttribute& out,
                                                   TAGBLinkInfo::list& arms, const TLinkIter& first,
                                                   CRDAbstractGeometry::ECTFType& type)
{
    if (!m_pTools || !*first)
        return 0.0;
    uint64 currentId = (*first)->GetUUID();
    bool currentReversed = (*first)->GetInverse();
    pz::set<uint64> visited;
    int counter = 1;
    uint64 startId = kNoLink;
    double distance = 0.0;
    bool leftHand = false;
    double reference = 0.0, continuation = 0.0;

    // Every restart takes a link's drive side afresh; a map whose ring links disagree on it could
    // send the walk round for ever.
    for (uint32 steps = 0; currentId != startId; ++steps) {
        if (steps > kMaxRingSteps)
            return 0.0;
        // Suppose the walk goes A, B, C, D and then B again: A is a lead-in and not part of the
        // loop. Everything gathered is dropped, B becomes the start, and the walk ends when D
        // leads back to B.
        if (visited.find(currentId) != visited.end()) {
            // A loop that does not pass the start: the ring is the loop, walked from here.
            arms.clear();
            visited.clear();
            distance = 0.0;
            startId = kNoLink;
        }
        visited.insert(currentId);
        TAGBLinkAttribute current;
        current.m_uuid = currentId;
        current.m_bReversed = currentReversed;
        if (!GetAGLinkAttribute(current, nullptr))
            return 0.0;
        if (!current.m_bRoundabout) {
            LogFailed(PZ_FUNC_NAME, __LINE__, "<%s><%s> GetAbstractGeometry(): Roundabout check(%" PRIu64 ") failed! ",
                      currentId);
            return 0.0;
        }
        DBReader::TLinkRoutingDataEx record(m_pTools->GetReaderPtr());
        if (!m_pTools->ReadLinkRouteData(&record, int64(currentId))) {
            LogFailed(PZ_FUNC_NAME, __LINE__, "<%s><%s> GetAbstractGeometry(): ReadLinkRouteData(%" PRIu64 ") failed! ",
                      currentId);
            return 0.0;
        }
        // The first link of a ring, or of a restarted one, fixes both the point where the walk
        // must close and the drive side for all inside and outside tests.
        if (startId == kNoLink) {
            startId = currentId;
            leftHand = current.m_bLeftDriveSide;
        }
        const uint32 starts = record.nbConnStartCount, ends = record.nbConnEndCount;
        // Guards the index below: from + i stays under the sum of both counts.
        if (starts + ends > DBReader::kLinkMaxConnections)
            return 0.0;
        // The connections at the start of the link come first in the array, those at its end after
        // them. With 2 and 3 of them, a link travelled in reverse reads entries 0 to 1, otherwise
        // entries 2 to 4, so the roads are those at the end the walk is heading for.
        const uint32 from = currentReversed ? 0 : starts, count = currentReversed ? starts : ends;
        pz::vector<uint64> connections;
        for (uint32 i = 0; i < count; ++i)
            connections.push_back(ConnectionId(record.arrConnections[from + i]));

        // The continuation: the sharpest ring link towards the inside, another as the alternative.
        TAGBLinkInfo next, alternative;
        int ringCount = 0, exitCount = 0;
        double best = 0.0;
        for (uint64 id : connections) {
            TAGBLinkInfo c;
            c.m_attributes.m_uuid = id;
            if (!GetAGLinkAttribute(c, &current.m_farPoint))
                return 0.0;
            const TAGBLinkAttribute& a = c.m_attributes;
            // A ring link the route may not enter cannot continue the ring, and a road it may not
            // enter does not count as an exit here.
            if (a.m_bNoEntry || !(a.m_bFreeAccess || int(a.m_eClass) < 16))
                continue;
            if (!a.m_bRoundabout) {
                ++exitCount;
                continue;
            }
            const double angle = NormaliseAngle(a.m_dNearHeadingSkip - current.m_dFarHeadingSkip);
            reference = angle;
            continuation = a.m_dNearHeading;
            // Inside means the smaller angle with right-hand traffic and the larger with
            // left-hand. With right-hand traffic, turns of -20 and then -35 make the second link
            // the continuation and leave the first as the alternative; in the opposite order the
            // first keeps its place and the second becomes the alternative.
            if (++ringCount == 1) {
                best = angle;
                next = c;
                alternative = c;
            } else if (leftHand ? angle >= best : angle <= best) {
                next = c;
            } else {
                alternative = c;
            }
        }
        // The second ring link counts as a way out only if no ordinary road leaves here. Otherwise
        // it is passed over below like any other ring link.
        if (exitCount != 0 || connections.size() <= 1 || ringCount <= 1)
            alternative = TAGBLinkInfo();
        const uint64 nextId = next.m_attributes.m_uuid;
        const uint64 alternativeId = alternative.m_attributes.m_uuid;

        // Added before the arms are listed, because they join at the far end of this link: ring
        // links of 20 and 30 metres give keys of 20 and 50.
        distance += current.m_nLengthM;

        bool addedHere = false;
        for (uint64 id : connections) {
            TAGBLinkInfo c;
            c.m_attributes.m_uuid = id;
            if (!GetAGLinkAttribute(c, &current.m_farPoint))
                return 0.0;
            TAGBLinkAttribute& a = c.m_attributes;
            if ((a.m_bRoundabout && a.m_uuid != alternativeId) || (!a.m_bFreeAccess && int(a.m_eClass) > 15))
                continue;
            c.m_dSortKey = distance;
            c.m_nSlot = uint8(counter);
            const double angle = NormaliseAngle(a.m_dNearHeadingSkip - current.m_dFarHeadingSkip);
            // With right-hand traffic and the ring going on at -20, a road at -50 lies inside and
            // one at 60 outside. Left-hand traffic mirrors the test.
            if (leftHand ? angle > reference : angle < reference) {
                // Inside the ring: the route cannot leave there; a road into it at the closing node
                // is only noted.
                if (a.m_uuid == out.m_uuid) {
                    type = CRDAbstractGeometry::ECTFType(kNotModelled);
                    return 0.0;
                }
                if (nextId == startId)
                    type = CRDAbstractGeometry::ECTFType(kInnerRoadAtClose);
                continue;
            }
            // The alternative is a ring link in the map but an arm in the model, so its ring mark
            // is taken off in this copy.
            if (a.m_uuid == alternativeId)
                a.m_bRoundabout = false;
            // A road that touches the ring at two nodes is kept at the first one reached.
            bool listed = false;
            for (const TAGBLinkInfo& arm : arms)
                listed = listed || arm.m_attributes.m_uuid == a.m_uuid;
            if (listed) {
                if (addedHere)
                    ++counter;
                continue;
            }
            // At the closing node, entrances and the route's own entry road go to the back with
            // the full ring length as key. In a ring of 100 metres the entry road gets 100 and
            // sorts behind the exits passed before it.
            if (nextId != startId || a.m_bNoEntry || a.m_uuid == in.m_uuid) {
                arms.push_back(c);
                ++counter;
                addedHere = true;
                continue;
            }
            // An enterable road at the node where the ring closes: it belongs at the ring's start
            // when it leaves on the outer side.
            const double d = NormaliseAngle(a.m_dNearHeading - continuation);
            // With right-hand traffic a difference of 90 is outside and passes, with left-hand
            // traffic -90 does, and exactly 180 passes for both. The road then goes to the front
            // with key 0, being the first one met after entering.
            if (std::fabs(d) == 180.0 || (d < 0.0) == leftHand) {
                c.m_dSortKey = 0.0;
                c.m_nSlot = 0;
                arms.insert(arms.begin(), c);
                ++counter;
                addedHere = true;
            } else {
                type = CRDAbstractGeometry::ECTFType(kNotModelled);
                return 0.0;
            }
        }
        // No ring link leads on from here. The walk ends, and the length and arms gathered so far
        // are still returned.
        if (nextId == kNoLink)
            break;
        currentId = nextId;
        currentReversed = next.m_attributes.m_bReversed;
    }
    return leftHand ? -distance : distance;
}

// Looks at windows of up to three neighbouring arms for an exit followed by its matching entrance,
// and moves both to the point halfway between them. The entrance is then marked absorbed, so
// AddAGSlots draws the exit for the pair. Slots are renumbered and the keys changed, hence the new
// sort in AssignRoundaboutSlots.
bool CAGBuilder::CollapseRoundaboutEntranceExitPairs(TAGBLinkInfo::list& arms, const TAGBLinkInfo&,
                                                     double& collapseAngle)
{
    if (arms.empty())
        return false;
    // Neighbours by index have to be neighbours on the ring, since the windows below work on
    // indices.
    TAGBLinkInfo::Sort(arms);
    auto closed = [](const TAGBLinkInfo& arm) {
        const TAGBLinkAttribute& a = arm.m_attributes;
        return a.m_bLinkFlag16 && a.m_bRestrictedAccess && !a.m_bFreeAccess;
    };
    size_t closedCount = 0;
    for (const TAGBLinkInfo& arm : arms)
        closedCount += closed(arm);
    // If every arm is closed they are all kept. The list therefore never becomes empty here, which
    // reading its last element further down depends on.
    if (closedCount < arms.size()) {
        TAGBLinkInfo::list kept;
        for (const TAGBLinkInfo& arm : arms)
            if (!closed(arm))
                kept.push_back(arm);
        arms.swap(kept);
    }

    const int n = int(arms.size());
    for (int k = 0; k < n; ++k) {
        // An arm that is not merged keeps its own heading and near point. The merging works on
        // these copies and leaves the link attributes alone.
        arms[size_t(k)].m_nSlot = uint8(k);
        arms[size_t(k)].m_dCollapseHeading = arms[size_t(k)].m_attributes.m_dNearHeading15;
        arms[size_t(k)].m_collapsePoint = arms[size_t(k)].m_attributes.m_nearPoint;
    }
    collapseAngle = 0.0;
    // This is the key of the last arm, read before any key moves, and it serves as the whole
    // against which gaps are measured.
    const double ringLength = arms.back().m_dSortKey;
    auto at = [&](int k) -> TAGBLinkInfo& { return arms[size_t(k)]; };
    auto exitArm = [&](int k) { return !at(k).m_attributes.m_bNoEntry; };
    // Wraps below -180 only: -170 moved by -20 gives 170, while 170 moved by 20 stays 190. Readers
    // of the collapse heading pass their result through NormaliseAngle.
    auto addHeading = [](double heading, double by) {
        heading += by;
        return heading < -180.0 ? heading + 360.0 : heading;
    };

    bool previousFlag16 = false;
    for (int i = 0; i <= n - 1; ++i) {
        pz::vector<int> exits, entrances;
        bool exitCountsWithoutFlag16 = false;
        for (int k = 0; k < n; ++k) {
            if (k < i)
                continue;
            if (k > i + 2)
                break;
            TAGBLinkInfo& arm = at(k);
            // The third arm is looked at only if an entrance was already found, if it lacks flag
            // 16 while the arm before had it, or if the first two arms share a key.
            if (k == i + 2 && entrances.empty() && !(!arm.m_attributes.m_bLinkFlag16 && previousFlag16) &&
                !(at(i).m_dSortKey == at(i + 1).m_dSortKey))
                break;
            if (arm.m_bCollapsed || arm.m_bShifted)
                continue;
            if (exitArm(k) && k == i) {
                exits.push_back(k);
                exitCountsWithoutFlag16 = false;
            } else if (!exitArm(k) && k >= i && k <= i + 2) {
                entrances.push_back(k);
            }
            previousFlag16 = arm.m_attributes.m_bLinkFlag16;
            if (exits.empty() || entrances.empty())
                continue;

            const bool exitFlag16 = !exitCountsWithoutFlag16 && at(exits.back()).m_attributes.m_bLinkFlag16;
            // An entrance with flag 16 does not pair with an exit lacking it. It is absorbed on
            // its own and the window moves on by one: with exit 0, such an entrance 1 and a plain
            // entrance 2, arm 2 is still tried against exit 0.
            if (!exitFlag16 && at(entrances.back()).m_attributes.m_bLinkFlag16) {
                arm.m_bEntranceAbsorbed = true;
                entrances.clear();
                ++i;
                exitCountsWithoutFlag16 = true;
                continue;
            }

            for (int x : exits) {
                TAGBLinkInfo& ex = at(x);
                if (ex.m_bCollapsed)
                    continue;
                // Takes the first entrance that fits. A name match graded 1 rises to 2 when both
                // links are marked multiply, and no match at all is accepted as 2 under the same
                // condition. The grade decides how wide the limits below are.
                int e = -1, trust = 0;
                for (int candidate : entrances) {
                    const TAGBLinkAttribute &ea = at(candidate).m_attributes, &xa = ex.m_attributes;
                    if (!ea.m_bNoEntry || xa.m_bNoEntry || std::abs(SignedClass(ea) - SignedClass(xa)) > 2)
                        continue;
                    int g = ea.NameContinuationTrust(xa);
                    const bool bothMultiply = ea.m_bMultiply && xa.m_bMultiply;
                    if (g == 1 && bothMultiply)
                        g = 2;
                    if (g == 0) {
                        if (!bothMultiply)
                            continue;
                        g = 2;
                    }
                    e = candidate;
                    trust = g;
                    break;
                }
                if (e < 0)
                    continue;
                TAGBLinkInfo& en = at(e);
                // Every arm joining at the ring's start leaves no length to measure the gap by.
                if (ringLength == 0.0)
                    continue;
                const double half = (en.m_dSortKey - ex.m_dSortKey) / 2.0;
                // Half the gap as a percentage of the ring. Keys 20 and 30 with a last key of 100
                // give 5. At trust 1 the result must stay below 16, so the two arms may lie a
                // little under 31 percent apart.
                const int gap = RoundHalfAway(half / ringLength * 100.0);
                const double p = NormaliseAngle(en.m_dCollapseHeading - ex.m_dCollapseHeading) / 2.0;
                const double o = NormaliseAngle(en.m_attributes.m_dNearHeading50 - ex.m_attributes.m_dNearHeading50);
                const int gapLimit = trust == 1 ? 16 : trust == 2 ? 21 : 26;
                if (gap < 0 || gap >= gapLimit)
                    continue;
                // The two headings spread the wrong way for this drive side. That is tolerated
                // while either the near headings or those measured 50 further on differ little
                // enough.
                const bool wrongSide = ex.m_attributes.m_bLeftDriveSide ? p > 0.0 : p < 0.0;
                if (wrongSide && std::min(std::fabs(p), std::fabs(o / 2.0)) >= (trust == 1 ? 22.5 : 35.0))
                    continue;

                const pz::Vec2<int> meeting =
                    pz::Geometry2D<int>::SegmentPoint(ex.m_attributes.m_nearPoint, en.m_attributes.m_nearPoint, 0.5f);
                // Set before the test for a zero gap, so a pair that already shares one place
                // still passes its angle on to the slot assignment.
                if (e == n - 1)
                    collapseAngle = p;
                if (half == 0.0)
                    continue;
                const int firstExit = exits.front(), lastEntrance = entrances.back();
                double s = 0.0;
                for (int k2 = firstExit; k2 <= lastEntrance; ++k2) {
                    TAGBLinkInfo& arm2 = at(k2);
                    if (arm2.m_bCollapsed)
                        continue;
                    if (k2 == firstExit) {
                        s = arm2.m_dSortKey + half;
                        arm2.m_dSortKey = s;
                        arm2.m_bCollapsed = true;
                        arm2.m_collapsePoint = meeting;
                        arm2.m_dCollapseHeading = addHeading(arm2.m_dCollapseHeading, p);
                        arm2.m_bEntranceAbsorbed = arm2.m_attributes.m_bNoEntry;
                    } else if (k2 == lastEntrance) {
                        arm2.m_dSortKey -= half;
                        arm2.m_bCollapsed = true;
                        arm2.m_bEntranceAbsorbed = true;
                        arm2.m_collapsePoint = meeting;
                        arm2.m_dCollapseHeading = addHeading(arm2.m_dCollapseHeading, -p);
                    } else if (arm2.m_attributes.m_bNoEntry) {
                        arm2.m_bEntranceAbsorbed = true;
                    } else {
                        // A street between the two that lies before their middle is pushed past
                        // it, so that the exit stays ahead of it. With keys 20 and 40 the middle
                        // is 30, and a street at 25 moves to 35.
                        if (arm2.m_dSortKey < s) {
                            arm2.m_dSortKey += half;
                            arm2.m_collapsePoint = meeting;
                            arm2.m_dCollapseHeading = addHeading(arm2.m_dCollapseHeading, p);
                        }
                        arm2.m_bShifted = true;
                    }
                }
                break;
            }
        }
    }
    return true;
}

// Turns each arm's direction, seen from the entry, into a clock slot (30 degrees each) and a fine
// slot (22.5 degrees each). Must run after the collapsing, whose headings and points it reads.
bool CAGBuilder::AssignRoundaboutSlots(TAGBLinkInfo::list& arms, const TAGBLinkInfo& in, double collapseAngle)
{
    if (arms.empty())
        return false;
    const TAGBLinkAttribute& entry = in.m_attributes;
    pz::Vec2<int> entryPoint{0, 0};
    for (const TAGBLinkInfo& arm : arms)
        if (arm.m_attributes.m_uuid == entry.m_uuid)
            entryPoint = arm.m_collapsePoint;
    TAGBLinkInfo::Sort(arms);

    const double a = entry.m_dFarHeading, b = entry.m_dNearHeading;
    double r = (a + b) / 2.0;
    // A plain mean fails across the back: 170 and -170 would give 0. Here they give 180, which is
    // then written as -180.
    if (a * b < 0.0 && std::fabs(a) + std::fabs(b) > 180.0) {
        r = (a + b + 360.0) / 2.0;
        if (r >= 180.0)
            r -= 360.0;
    }

    double previous = 180.0;
    const size_t n = arms.size();
    for (size_t k = 0; k < n; ++k) {
        TAGBLinkInfo& arm = arms[k];
        const double u = NormaliseAngle(collapseAngle / 2.0 + arm.m_dCollapseHeading - r);
        // A second estimate, from positions instead of headings. On a circle the line from the
        // entry to an arm turns by half the arm's own angle, so it is doubled below: an exit a
        // quarter round lies at 45 and comes out as 90. The clamp to 165 keeps it off straight
        // back.
        const double v = NormaliseAngle(CWGS84Utils::GetAngleFromWGS84(entryPoint, arm.m_collapsePoint) -
                                        entry.m_dFarHeading);
        const double d = std::max(-165.0, std::min(165.0, 2.0 * v));
        // Turning back into the entry: the arm opposite the route's view.
        const bool facesEntry =
            k + 1 == n &&
            std::fabs(std::fabs(float(r - arm.m_attributes.m_dFarHeading)) - 180.0f) < 20.0f;
        double g;
        if (SamePoint(arm.m_collapsePoint, entryPoint) || facesEntry) {
            g = 180.0;
        } else {
            // The heading is trusted unless it points backwards on the side opposite to the
            // position. A heading of 170 with a position of -160 gives -160, slot 7 and not 6.
            g = (u * d < 0.0 && std::fabs(u) > 90.0) ? d : u;
            if (k != 0 && g != 180.0)
                g = entry.m_bLeftDriveSide ? std::max(previous, g) : std::min(previous, g);
        }
        if (k != 0 && g == 180.0) {
            arm.m_nSlot = 6;
            arm.m_nFineSlot = 8;
            previous = 180.0;
            continue;
        }
        // Adding a full turn makes straight ahead 12 and not 0. An angle of 0 gives slot 12 and
        // fine slot 16, -90 gives 9 and 12, and 14 gives 12 and 17, a fine slot that AddAGSlots
        // may have to wrap.
        const double big = g < 15.0 ? g + 360.0 : g;
        arm.m_nSlot = uint8(RoundHalfAway(big / 30.0));
        arm.m_nFineSlot = uint8(RoundHalfAway(big / 22.5));
        previous = g;
    }
    return true;
}
