// The forward walk of a manoeuvre: how far the manoeuvre that starts at the end of a route link
// reaches along the route (connector links, inner links of a complex junction, ramps), what else
// leaves it on the way, and which link it leaves by.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <cinttypes>
#include <cmath>

namespace {

// Means "nothing found". Being the largest value used, it loses against a real angle in std::min
// and fails tests for an upper limit, but it has to be excluded before products and sign tests.
constexpr double kNone = 2147483647.0;

bool IsNone(double v) { return v == kNone; }

// One correction is enough for the difference of two headings between -180 and 180: 170 minus -170
// is 340 and becomes -20. Both 180 and -180 pass unchanged, so the side tests look at the absolute
// value for a link lying exactly opposite.
double Fold(double d)
{
    if (d < -180.0)
        d += 360.0;
    if (d > 180.0)
        d -= 360.0;
    return d;
}

double Reversed(double heading)
{
    heading -= 180.0;
    if (heading < -180.0)
        heading += 360.0;
    return heading;
}

// Zero on either side gives false. A kNone operand would count as positive, so callers check for
// it or rule it out by a further limit.
bool SameSign(double a, double b) { return a * b > 0.0; }

uint64 ConnectedId(const DBReader::TLinkConnectedLinks& c)
{
    return c.unTileId == 0xFFFFFFFFu ? uint64(c.unOffset) : (uint64(c.unTileId) << 32 | c.unOffset);
}

// Everything the walk found, handed to the out-link choice.
struct TWalk {
    // Stays true until the walk has moved past the first link after the entry, and selects between
    // the rules for the first junction and those for later ones.
    bool firstStep = true;
    // Metres of the links already passed; the step link under test is not included.
    uint32 walked = 0;
    // Has two uses. Between junctions it tells whether the link just passed was a roundabout, and
    // during the survey it holds the state of the alternative being looked at.
    bool open = false;
    // The left and right values describe the alternatives at the first junction only, as absolute
    // angles; kNone means that the side has none of the kind.
    double leftNearest = kNone, rightNearest = kNone;
    bool leftNearestOpen = false, rightNearestOpen = false;
    bool leftNearestJoined = false, rightNearestJoined = false;
    double leftPerpendicular = kNone, rightPerpendicular = kNone;
    double leftWidestTurn = kNone, rightWidestTurn = kNone;
    double leftWidestMultiply = kNone, rightWidestMultiply = kNone;
    // Smallest turn on a side whose nearest alternative is open. Some rules set it to 0 so that
    // later tests against 45 degrees see a near alternative.
    double sideMinimum = kNone;
    double lastPlain = kNone;
    // State at the link with which the walk passed 50 metres, kept so that the out-link choice can
    // cut a manoeuvre back to that place.
    double mark50Angle = kNone;
    bool mark50 = false;
    CAGBuilder::TLinkIter mark50Position;
    size_t mark50ListSize = 0;
    double stepBend = 0.0;
    // Smallest angle between the step link and an alternative's direction turned round. Near 0 the
    // two form one straight street, and 180 means that no alternative qualified.
    double backGap = 180.0;
    double backHeading = 180.0;
    double straightest = 180.0;
    double previousEnd = 0.0, previousEndSkip = 0.0;
    int openCount = 0, consideredCount = 0;
    // listSizeAtEntry covers the alternatives of the first junction and listSizeAtStep those found
    // before the current one; the list is cut back to such sizes when later links are given up.
    size_t listSizeAtEntry = 0, listSizeAtStep = 0;
    int trustFirst = 0, trustLater = 0;
    // Makes the step link the out link instead of the first exit.
    bool takeStep = false;
    // Position to which a rejected walk returns.
    bool remembered = false;
    CAGBuilder::TLinkIter rememberedPosition;
    // If still set when the loop is left, it rejects the extended manoeuvre, so breaks that merely
    // end the manoeuvre clear it first.
    bool stop = false;
    bool rampMarked = false, mergeHint = false, straightHint = false, longStraight = false, multiplyFork = false,
         shortMultiplyExit = false, perpendicularCross = false, sharpSeen = false, listHasManoeuvreOrRamp = false,
         straightSingle = false, joinedChain = false;
    double nextSkip = 180.0;
};

} // namespace

// Works in three stages: the loop walks the route from junction to junction and fills TWalk, the
// choice below it accepts or rejects the extension, and the end writes the out link. On entry
// distance is the budget in metres and position the link whose end starts the manoeuvre; on
// success they hold the metres walked and the last link before the out link. connectedLinks is
// added to, not cleared. False means missing route data, an unusable entry or a failed read.
bool CAGBuilder::ProcessForwardManoeuvre(double& angle, uint32& distance, TLinkIter& position,
                                         TManoeuvreDescriptor& descriptor)
{
    angle = kNone;
    if (!m_pRouteBase || !m_pRouteBase->HasRCData())
        return false;
    // Taken by reference, because position and the iterators kept in TWalk belong to this deque
    // and are compared with its end.
    pz::deque<IRCLink*>& links = m_pRouteBase->GetRCData()->m_links;
    const int mode = m_pPreferences ? m_pPreferences->GetTransportMode() : 0;
    const bool pedestrianOrBike = mode == 2 || mode == 3;
    const uint32 budget = distance;
    pz::set<uint64> visited;
    auto asLink = [](IRCLink* l) { return static_cast<CRCLink*>(l); };

    TAGBLinkAttribute entry;
    if (position == links.end() || !*position || !(*position)->IsValid() ||
        !GetAGLinkAttributeFromLink(entry, asLink(*position)))
        return false;

    TWalk w;
    w.open = entry.m_bRoundabout;
    w.listSizeAtEntry = descriptor.connectedLinks.size();
    TAGBLinkInfo firstExit, step, next;
    // From here on position - 1 is a valid element, which the loop relies on for the link before
    // the junction.
    ++position;

    // With true the earliest position is kept, with false the current one replaces it.
    auto remember = [&](bool onlyIfNone) {
        if (onlyIfNone && w.remembered)
            return;
        w.remembered = true;
        w.rememberedPosition = position;
    };

    for (;;) {
        if (position == links.end())
            break;
        // The step junction is the far end of the link before the step link.
        const IRCLink* before = *(position - 1);
        const uint64 beforeId = before ? before->GetUUID() : ~uint64(0);
        DBReader::TLinkRoutingDataEx record(m_pTools ? m_pTools->GetReaderPtr() : nullptr);
        if (!before || !m_pTools || !m_pTools->ReadLinkRouteData(&record, int64(beforeId))) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
                .LogA_("<%s><%s> ProcessConnectedAngle(): ReadLinkRouteData(%" PRIu64 ") failed! ", "Routing",
                       PZ_FUNC_NAME, beforeId);
            return false;
        }
        // An unusable link ends the walk instead of failing the call; step then still holds the
        // link before it.
        if (!*position || !(*position)->IsValid())
            break;
        step = TAGBLinkInfo();
        if (!GetAGLinkAttribute(step, asLink(*position)))
            return false;
        // Added before the survey, since the restriction test takes the links travelled so far,
        // this one included.
        visited.insert(step.m_attributes.m_uuid);

        TLinkIter itNext = position + 1;
        const bool hasNext = itNext != links.end() && *itNext && (*itNext)->IsValid();
        if (hasNext) {
            next = TAGBLinkInfo();
            if (!GetAGLinkAttribute(next, asLink(*itNext)))
                return false;
            GetAngleBetweenLinks(entry, next);
            // The angle is measured from the entry, not from the step link. Without a next link it
            // is set to 180, which the later rules read as no continuation.
            w.nextSkip = next.m_dSkipAngle;
            w.joinedChain = w.joinedChain && next.m_attributes.m_bJoined;
            // Set when ferry or restricted access changes after the step link: the step link can
            // still belong to the manoeuvre, the link after it cannot. The continuation test
            // clears the flag again so that this does not reject the result.
            w.stop = GetFerryAccess(step.m_attributes, next.m_attributes) > 1 ||
                     GetRestrictedAccess(step.m_attributes, next.m_attributes, true) != 0;
        } else {
            w.stop = false;
            w.joinedChain = false;
            w.nextSkip = 180.0;
        }

        // Must be taken before the survey, which overwrites open; at this point open still tells
        // whether the link before was a roundabout.
        const bool enteringRoundabout = !w.open && step.m_attributes.m_bRoundabout;
        GetAngleBetweenLinks(entry, step);
        // A reference, so a ramp flag set on step further down is also seen through sa by the
        // continuation test.
        const TAGBLinkAttribute& sa = step.m_attributes;
        if (w.firstStep) {
            firstExit = step;
            w.trustFirst = entry.NameContinuationTrust(firstExit.m_attributes);
            w.joinedChain = sa.m_bJoined;
        } else {
            w.trustLater = firstExit.m_attributes.NameContinuationTrust(sa);
            // previousEnd comes from the pass before, so the bend at the first junction stays at
            // its initial 0.
            w.stepBend = Fold(sa.m_dNearHeading - w.previousEnd);
            w.joinedChain = w.joinedChain && sa.m_bJoined;
        }
        // Taken before the survey adds links, so cutting back to this size drops the alternatives
        // of this junction too.
        w.listSizeAtStep = descriptor.connectedLinks.size();

        // Survey of the step junction.
        w.openCount = 0;
        w.consideredCount = 0;
        w.backGap = 180.0;
        w.straightest = 180.0;
        bool allOneWay = true;
        const uint32 starts = record.nbConnStartCount, ends = record.nbConnEndCount;
        uint32 from = 0, to = 0;
        // If the counts exceed the array, from and to stay 0 and the junction is treated as having
        // no alternatives.
        if (starts + ends <= DBReader::kLinkMaxConnections) {
            from = before->GetInverse() ? 0 : starts;
            to = before->GetInverse() ? starts : starts + ends;
        }
        for (uint32 c = from; c < to; ++c) {
            TAGBLinkInfo alt;
            alt.m_attributes.m_uuid = ConnectedId(record.arrConnections[c]);
            if (!GetAGLinkAttribute(alt, &sa.m_nearPoint))
                return false;
            const TAGBLinkAttribute& aa = alt.m_attributes;
            // Links without free access are ignored next to a freely accessible step link. They do
            // not enter the counts or the list, nor do they affect allOneWay.
            if (aa.m_uuid == sa.m_uuid || (sa.m_bFreeAccess && !aa.m_bFreeAccess))
                continue;
            allOneWay = allOneWay && aa.m_bOneWay;
            bool restricted = false;
            IsRestricted(record, aa.m_uuid, visited, restricted);
            GetAngleBetweenLinks(entry, alt);
            const double absSkip = std::fabs(alt.m_dSkipAngle);
            if (aa.m_bRestrictedAccess || restricted || aa.m_bNoEntry) {
                // A closed alternative is not counted as open, but it still goes into the list,
                // into consideredCount and into the side values.
                w.open = false;
            } else {
                const double d = Fold(aa.m_dNearHeadingSkip - w.previousEndSkip);
                if (std::fabs(d) < std::fabs(w.straightest))
                    w.straightest = d;
                if (w.firstStep) {
                    w.open = true;
                } else {
                    // Remembers an alternative that turns back more sharply than the route has so
                    // far; a final angle beyond 135 is then rejected.
                    if (absSkip >= 135.0 && (IsNone(angle) ? false : absSkip > std::fabs(angle)))
                        w.sharpSeen = true;
                    // Past the first junction an alternative turning by more than 112.5 no longer
                    // counts as open, except on foot or by bike.
                    w.open = pedestrianOrBike || absSkip <= 112.5;
                    if (w.open && !aa.m_bMultiply && !aa.m_bJoined && !aa.m_bManoeuvre)
                        w.lastPlain = alt.m_dSkipAngle;
                }
                if (w.open)
                    ++w.openCount;
            }
            // Alternatives are collected only while less than 50 metres have been walked, and each
            // id is added once.
            if (w.walked <= 49) {
                bool known = false;
                for (const TAGBLinkInfo& e : descriptor.connectedLinks)
                    known = known || e.m_attributes.m_uuid == aa.m_uuid;
                if (!known) {
                    descriptor.connectedLinks.push_back(alt);
                    if (w.firstStep)
                        w.listSizeAtEntry = descriptor.connectedLinks.size();
                }
            }
            if (w.firstStep) {
                const double d = Fold(alt.m_dRawAngle - step.m_dRawAngle);
                // The side is judged from the step link, not from the entry. An alternative
                // exactly opposite to it counts as left with left-hand driving.
                const bool left = d < 0.0 || (std::fabs(d) == 180.0 && sa.m_bLeftDriveSide);
                double& nearest = left ? w.leftNearest : w.rightNearest;
                bool& nearestOpen = left ? w.leftNearestOpen : w.rightNearestOpen;
                bool& nearestJoined = left ? w.leftNearestJoined : w.rightNearestJoined;
                // A nearer alternative replaces the stored one, and an open one replaces a closed
                // one even if it is farther: closed at 20 and then open at 50 leaves 50, open.
                if (IsNone(nearest) || absSkip < nearest || (!nearestOpen && w.open)) {
                    nearest = absSkip;
                    nearestOpen = w.open;
                    nearestJoined = aa.m_bJoined;
                    w.listHasManoeuvreOrRamp = false;
                    for (const TAGBLinkInfo& e : descriptor.connectedLinks)
                        w.listHasManoeuvreOrRamp =
                            w.listHasManoeuvreOrRamp || e.m_attributes.m_bManoeuvre || e.m_attributes.m_bRamp;
                }
                if (std::fabs(absSkip - 90.0) <= 22.5)
                    (left ? w.leftPerpendicular : w.rightPerpendicular) = absSkip;
                double& widest = left ? w.leftWidestTurn : w.rightWidestTurn;
                if (w.open && (IsNone(widest) || std::fabs(alt.m_dTurnAngle) > widest))
                    widest = std::fabs(alt.m_dTurnAngle);
                double& multiply = left ? w.leftWidestMultiply : w.rightWidestMultiply;
                if (aa.m_bMultiply && (IsNone(multiply) || absSkip > multiply))
                    multiply = absSkip;
            } else {
                const double g = std::min(std::fabs(Fold(sa.m_dNearHeading - Reversed(aa.m_dNearHeading))),
                                          std::fabs(Fold(sa.m_dNearHeading - Reversed(aa.m_dNearHeadingSkip))));
                // Only an alternative that cannot be entered, or one next to a two-way step link,
                // can be the other half of a through street.
                if ((aa.m_bNoEntry || !sa.m_bOneWay) && g < w.backGap) {
                    const double h = Fold(aa.m_dFarHeading - w.previousEnd);
                    const bool left = h < 0.0 || (std::fabs(h) == 180.0 && aa.m_bLeftDriveSide);
                    // The alternative must lie on the side away from the step link's turn, unless
                    // the route turns back by more than 167.5 and sides mean little.
                    const bool counted = std::fabs(step.m_dSkipAngle) > 167.5 ||
                                         (left ? step.m_dSkipAngle > 0.0 : step.m_dSkipAngle < 0.0);
                    if (counted) {
                        w.backHeading = Fold(aa.m_dFarHeading - entry.m_dFarHeadingSkip);
                        w.backGap = g;
                    }
                }
            }
            ++w.consideredCount;
        }
        // Stored after the survey, which still needs the end headings of the link before the
        // junction.
        w.previousEnd = sa.m_dFarHeading;
        w.previousEndSkip = sa.m_dFarHeadingSkip;

        const double s = std::fabs(step.m_dSkipAngle);
        bool endWalk = false;
        if (w.firstStep) {
            const bool singleBlocked = w.consideredCount == 1 && w.openCount == 0;
            if (w.leftNearestOpen && w.rightNearestOpen)
                w.sideMinimum = std::min(w.leftNearest, w.rightNearest);
            else if (w.leftNearestOpen)
                w.sideMinimum = w.leftNearest;
            else if (w.rightNearestOpen)
                w.sideMinimum = w.rightNearest;
            const bool leftSmaller = !IsNone(w.leftNearest) && (IsNone(w.rightNearest) || w.leftNearest < w.rightNearest);
            const bool nearestJoined = leftSmaller ? w.leftNearestJoined : w.rightNearestJoined;
            bool accept = false;
            // Names the next group of tests: 4 judges by the number of open alternatives, 5 tests
            // for a perpendicular crossing, and 6 goes on to the rules after them. accept collects
            // whether the walk may go beyond this junction.
            int go = 4;
            // A two-way link reached from a one-way entry among one-way alternatives only is
            // handled as a ramp. The flag goes into step and into the copy in firstExit, as either
            // can become the out link.
            if (entry.m_bOneWay && allOneWay && !sa.m_bOneWay) {
                if (!step.m_attributes.m_bRamp) {
                    step.m_attributes.m_bRamp = true;
                    firstExit.m_attributes.m_bRamp = true;
                    w.rampMarked = true;
                }
                go = singleBlocked ? 6 : 4;
            } else if (singleBlocked) {
                if (!sa.m_bRamp) {
                    // The only alternative is closed, so the open sides gave no minimum and the
                    // closed angle is used instead.
                    w.sideMinimum = std::min(w.leftNearest, w.rightNearest);
                    if (s < 45.0 && w.sideMinimum < 45.0) {
                        w.straightSingle = true;
                        accept = true;
                    }
                }
                go = 6;
            }
            bool toFinal = false;
            if (go == 4) {
                if (w.openCount == 1) {
                    accept = true;
                    if (s >= 45.0) {
                        // The route turns off a multiply link while the open alternative runs on
                        // nearly straight; mergeHint later rejects the extension if the total turn
                        // is at most 45.
                        if (entry.m_bMultiply && s < 112.5 && w.sideMinimum < 45.0)
                            w.mergeHint = true;
                        else
                            accept = false;
                    } else if (w.sideMinimum >= 45.0) {
                        if (w.sideMinimum < 67.5)
                            w.straightHint = true;
                        else
                            accept = false;
                    } else {
                        // Both links leave at less than 45. With the step link at 10 and the
                        // alternative at 30 the hint is set, and if a second alternative was
                        // considered, the walk goes on only when the nearest one is joined.
                        w.straightHint = s < w.sideMinimum;
                        if (w.straightHint && w.consideredCount >= 2) {
                            w.straightHint = true;
                            accept = nearestJoined;
                        }
                    }
                    go = 5;
                } else if (w.openCount == 2 && s < 112.5 && w.sideMinimum < 45.0 && (sa.m_bOneWay || sa.m_bRamp)) {
                    accept = nearestJoined || entry.m_bMultiply;
                    if (accept)
                        w.mergeHint = true;
                    go = 6;
                } else {
                    accept = false;
                    go = 6;
                }
            }
            bool skipLengthRules = false;
            if (go == 5) {
                go = 6;
                if (!entry.m_bJoined && w.openCount == 1 && w.consideredCount >= 2 && s < 45.0 &&
                    !IsNone(w.leftPerpendicular) && !IsNone(w.rightPerpendicular) && w.leftPerpendicular >= 67.5 &&
                    w.rightPerpendicular >= 67.5) {
                    // At a crossing with streets on both sides, a joined step link is taken as the
                    // inner part of the crossing and accepted whatever its length. Otherwise the
                    // fork and length rules are skipped as well.
                    if (sa.m_bJoined) {
                        w.perpendicularCross = true;
                        accept = true;
                        skipLengthRules = true;
                    } else {
                        w.perpendicularCross = false;
                        toFinal = true;
                    }
                }
            }
            if (!toFinal) {
                // Multiply links on both sides forming almost one line, such as 90 left and 80
                // right with a sum of 170, mark the junction as a fork.
                if (sa.m_bJoined && !IsNone(w.leftWidestMultiply) && !IsNone(w.rightWidestMultiply) &&
                    w.leftWidestMultiply + w.rightWidestMultiply > 167.5) {
                    w.multiplyFork = true;
                    w.straightHint = false;
                    w.sideMinimum = 0.0;
                }
                if (!accept && !skipLengthRules) {
                    if (sa.m_nLengthM <= 14 && !entry.m_bMultiply && sa.m_bMultiply && !entry.m_bJoined &&
                        s > std::fabs(w.nextSkip)) {
                        // A short link rejected so far may still be a mere connector. The position
                        // is remembered, so that a later rejection comes back to this link.
                        remember(false);
                        w.shortMultiplyExit = true;
                        accept = true;
                    } else if ((sa.m_bJoined && sa.m_bOneWay) || sa.m_nLengthM < GetOverlapDistance()) {
                        remember(false);
                        w.takeStep = true;
                        accept = true;
                    }
                }
            }
            if (GetFerryAccess(entry, firstExit.m_attributes) > 1 ||
                GetRestrictedAccess(entry, firstExit.m_attributes, true) != 0 || !accept) {
                // The walk ends at the first junction with angle still unset, so the out link
                // keeps the first exit's own angle.
                w.stop = false;
                break;
            }
            if (w.straightSingle || w.openCount != 0)
                remember(true);
            else
                w.straightSingle = false;
        } else {
            // Later-junction tests; endWalk leaves the loop with w.stop as set.
            bool track = false;
            const double r = std::fabs(firstExit.m_dRawAngle);
            const double a = IsNone(angle) ? kNone : std::fabs(angle);
            if (enteringRoundabout) {
                // A roundabout starts a manoeuvre of its own, so the present one ends before it
                // and is rejected as an extension.
                w.takeStep = false;
                w.stop = true;
                break;
            }
            if (w.shortMultiplyExit) {
                // One link after the short exit the walk ends, and this link with its angle
                // replaces the exit.
                angle = step.m_dSkipAngle;
                w.takeStep = true;
                remember(false);
                w.stop = true;
                break;
            }
            bool toStep5 = true;
            if (w.takeStep) {
                // The route swings back soon after the first turn: an angle of 40 followed by a
                // step at 10 gives 10, because the turn was only a short offset.
                if (a >= 22.5 && ((s < 45.0 && w.walked < GetOverlapDistance() && !firstExit.m_attributes.m_bJoined) ||
                                  (s < 22.5 && w.walked < GetAngleSegmentSkipDistance()))) {
                    angle = step.m_dSkipAngle;
                    remember(false);
                    w.stop = true;
                    break;
                }
                // The step link adds no real turn, so the extension is dropped. At a multiply fork
                // the walk goes on unless the route is nearly straight and the next link does not
                // clearly turn to the same side.
                if (a < 45.0 || std::fabs(a - s) < 22.5) {
                    if (!w.multiplyFork) {
                        w.takeStep = false;
                        w.stop = true;
                        break;
                    }
                    if (s < 45.0 && (w.nextSkip == 180.0 || w.nextSkip * step.m_dSkipAngle <= 0.0 ||
                                     std::fabs(w.nextSkip) < 45.0)) {
                        w.takeStep = false;
                        w.stop = true;
                        break;
                    }
                } else {
                    w.sideMinimum = 0.0;
                }
            } else if (w.joinedChain || (sa.m_bJoined && w.walked < GetIntersectionCollapseDistance())) {
                if (w.walked < 50 && !IsNone(angle) && SameSign(w.nextSkip, angle) && a >= 22.5 &&
                    std::fabs(w.nextSkip) < 22.5 && !(pedestrianOrBike && w.walked >= 25 && w.openCount >= 2)) {
                    // A turn under 45 that straightens out again takes the angle of the next link;
                    // a larger one keeps its own.
                    if (a < 45.0)
                        angle = w.nextSkip;
                    remember(false);
                    w.takeStep = true;
                    w.stop = true;
                    break;
                }
                // Inside a joined group the tests for ordinary junctions are skipped, and only the
                // angle tracking can end the walk here.
                toStep5 = false; // the walk goes on by the angle tracking
                track = true;
            }
            if (toStep5) {
                if (s < 167.5 || (!firstExit.m_attributes.m_bJoined && !firstExit.m_attributes.m_bLinkFlag3)) {
                    if (w.consideredCount > 0 && w.rampMarked) {
                        if (s > 135.0) {
                            w.stop = true;
                            break;
                        }
                        // The assumed ramp lasts only up to the first later junction with
                        // alternatives; until then the next lines hand the flag on to each step
                        // link tested here.
                        w.rampMarked = false;
                    }
                    if (!step.m_attributes.m_bRamp)
                        step.m_attributes.m_bRamp = w.rampMarked;
                    // A sharp bend at this junction without a neighbour in line with the step link
                    // is a turn of its own.
                    if (std::fabs(w.stepBend) > 45.0 && w.backGap > 45.0) {
                        w.takeStep = false;
                        w.stop = true;
                        break;
                    }
                    if (w.straightSingle && w.openCount > 0) {
                        w.straightSingle = false;
                        w.takeStep = false;
                        w.stop = true;
                        break;
                    }
                    // Neither the first exit nor the step link continues a name, and another
                    // street is open, so nothing ties the links together.
                    if (w.trustFirst == 0 && w.trustLater == 0 && w.openCount > 0) {
                        w.stop = true;
                        break;
                    }
                }
                // Close to the start only an almost straight alternative counts; beyond 25 metres
                // the limit doubles.
                const double limit = w.walked <= 25 ? 22.5 : 45.0;
                if ((std::fabs(w.straightest) < limit || std::fabs(w.straightest) < r) && !IsNone(angle) &&
                    std::fabs(a - r) < 22.5 && s < 135.0 &&
                    (w.straightest < s || step.m_dSkipAngle * w.straightest < 0.0)) {
                    w.takeStep = false;
                    // An alternative runs on straighter while the angle has hardly changed since
                    // the first exit, so the angle gathered is dropped along with the extension.
                    angle = kNone;
                    w.stop = true;
                    break;
                }
                if (w.mergeHint && std::fabs(s - r) < 5.0 && w.backGap >= 45.0 && (w.walked > 25 || s < r)) {
                    w.takeStep = false;
                    w.stop = w.mergeHint;
                    break;
                }
                w.takeStep = sa.m_bOneWay;
                bool step9 = false;
                if (sa.m_bOneWay) {
                    if (w.openCount == 0) {
                        w.takeStep = false;
                        track = true;
                    } else if (!IsNone(angle) && std::fabs(a - r) < 5.0 && w.walked > 25 &&
                               std::fabs(w.stepBend) >= 45.0 && std::fabs(w.nextSkip) <= 135.0) {
                        w.takeStep = false;
                        w.stop = true;
                        break;
                    } else {
                        step9 = true;
                    }
                } else if (!sa.m_bJoined && w.openCount == 1) {
                    if (w.backGap >= 45.0 || w.sideMinimum >= 45.0) {
                        // Ends the walk without rejecting it; the out-link choice decides from the
                        // values gathered.
                        w.stop = false;
                        break;
                    }
                    w.shortMultiplyExit = false;
                    remember(true);
                    track = true;
                } else {
                    step9 = true;
                }
                if (step9) {
                    w.takeStep = false;
                    if (w.openCount >= 2) {
                        // With two or more open alternatives the walk ends either way, but the
                        // extension is rejected here only if no neighbour lines up with the step
                        // link.
                        w.stop = w.backGap >= 45.0;
                        break;
                    }
                    if (w.straightSingle || w.openCount > 0)
                        remember(true);
                    else
                        w.straightSingle = false;
                    track = true;
                }
            }
            (void)track;
        }

        // Angle tracking.
        {
            // Keeps in angle the widest turn reached on the side of the first exit. At the first
            // junction sv and f are equal, so the first exit supplies the starting value.
            double sv = step.m_dSkipAngle;
            double f = firstExit.m_dSkipAngle;
            bool bySign = false, toContinuation = false;
            if (sv * f < 0.0 && std::fabs(sv) > std::fabs(f)) {
                if (std::fabs(sv) <= 135.0 && SameSign(w.stepBend, sv)) {
                    // The route really bends over to the other side: with a first exit at 10, a
                    // step at -60 and a bend of -50, the tracking changes to the left and angle
                    // becomes -60.
                    f = sv;
                    bySign = true;
                } else if (std::fabs(sv) > 135.0) {
                    // Close to a full turn back the sign may flip, so the side of the first exit
                    // is kept: -170 after a right exit becomes 170.
                    sv = firstExit.m_dRawAngle < 0.0 ? -std::fabs(sv) : std::fabs(sv);
                } else if (!IsNone(angle) && std::fabs(std::fabs(angle) - std::fabs(sv)) > 45.0) {
                    w.stop = true;
                    endWalk = true;
                }
            }
            if (!endWalk && !bySign) {
                if ((f < 0.0 && sv <= f) || (f >= 0.0 && sv >= f)) {
                    bySign = true;
                } else if (sv * f < 0.0 && std::fabs(f - sv) > 22.5) {
                    w.stop = true;
                    endWalk = true;
                } else if (w.openCount > 0 && !sa.m_bMultiply && !sa.m_bJoined && !firstExit.m_attributes.m_bJoined) {
                    w.stop = true;
                    endWalk = true;
                } else {
                    toContinuation = true;
                }
            }
            if (!endWalk && bySign && !toContinuation) {
                if (f < 0.0) {
                    // A wider turn replaces the angle, while a return of more than 45 ends the
                    // walk: from -80 back to -30 is 50. At a perpendicular crossing any return
                    // ends it.
                    if (IsNone(angle) || sv < angle)
                        angle = sv;
                    else if (std::fabs(angle) - std::fabs(sv) > 45.0 || (angle < sv && w.perpendicularCross)) {
                        w.stop = true;
                        endWalk = true;
                    }
                } else {
                    if (IsNone(angle) || angle < sv)
                        angle = sv;
                    else if (angle - sv > 45.0 || (sv < angle && w.perpendicularCross)) {
                        w.stop = true;
                        endWalk = true;
                    }
                }
            }
        }
        if (endWalk)
            break;

        // Continuation test.
        if (w.stop) {
            // Cleared because the only reason left at this point is the access change after the
            // step link, which ends the manoeuvre but does not make it wrong.
            w.stop = false;
            break;
        }
        // Only joined links under 45, one-way links, ramps and links taken as the step lead on;
        // another link is the street the manoeuvre reaches.
        if ((!sa.m_bJoined || s >= 45.0) && !sa.m_bOneWay && !sa.m_bRamp && !w.takeStep) {
            w.stop = false;
            break;
        }
        {
            const double a = IsNone(angle) ? kNone : std::fabs(angle);
            const bool carried = angle == step.m_dSkipAngle && a > 45.0;
            // A neighbour in line with the step link means that the crossing street has been
            // reached. The walk goes on past it only if the next link turns back by more than 135
            // and the turn so far is small or the step link short.
            if (!w.firstStep && ((carried && !sa.m_bRamp && w.backGap < 67.5) || w.backGap < 45.0)) {
                if (a >= 135.0 || std::fabs(w.nextSkip) <= 135.0 || (a >= 45.0 && sa.m_nLengthM > 15))
                    break;
            }
            const uint32 length = sa.m_nLengthM;
            if (w.walked + length > 50 && !IsNone(angle) && std::fabs(angle) < 10.0 && std::fabs(step.m_dTurnAngle) < 10.0)
                w.longStraight = true;
            if (w.walked + length > budget) {
                // The link that would exceed the budget is not counted. If the route ran straight
                // into it, position also steps back by one.
                if (std::fabs(w.stepBend) < 10.0 && w.remembered && w.rememberedPosition < position)
                    --position;
                break;
            }
            // Catches the one step that takes the walk past 50 metres, before position moves on,
            // so the mark points at that link itself.
            const bool wasBelow = w.walked <= 50;
            w.walked += length;
            if (wasBelow && w.walked > 50 && !w.mark50) {
                w.mark50 = true;
                w.mark50Position = position;
                w.mark50Angle = angle;
                w.mark50ListSize = w.listSizeAtStep;
            }
        }
        ++position;
        w.firstStep = false;
        w.open = sa.m_bRoundabout;
    }
    // The walk did not get past the first junction or reached the end of the route, so the step
    // link cannot serve as out link.
    if (w.firstStep || position == links.end())
        w.takeStep = false;

    // Out-link choice.
    const double A = angle;
    const double absA = IsNone(A) ? kNone : std::fabs(A);
    const uint32 W = w.walked;
    // A manoeuvre link or ramp near the first exit shortens the distance up to which a bend still
    // speaks against the extension.
    const uint32 W50 = w.listHasManoeuvreOrRamp ? 15 : 50;
    bool reject = false;
    bool decided = false;
    enum { eNone, ePlain, eSide } rule = eNone;
    // The first rule that applies settles the matter. This one rejects walks that merely merge or
    // run straight on, with a total turn of at most 45.
    if ((w.mergeHint || w.longStraight) && absA <= 45.0) {
        reject = decided = true;
    }
    if (!decided && w.straightHint) {
        if (W > W50 && std::fabs(w.stepBend) > 45.0)
            reject = true;
        else if (W > 50 && std::fabs(w.stepBend) <= 45.0 && !IsNone(w.sideMinimum) && !IsNone(A) &&
                 w.sideMinimum * A < 0.0 && std::fabs(absA - w.sideMinimum) < 45.0)
            reject = true;
        else if (W <= W50 && !IsNone(A) && w.stepBend * A < 0.0 && std::fabs(w.stepBend) > 45.0)
            reject = true;
        if (!reject && std::fabs(w.backHeading) < 45.0 && absA < 45.0)
            reject = true;
        decided = reject;
    }
    // After a single closed alternative the extension survives only as a clear turn of 67.5 or
    // more into a street that runs through, and not in a roundabout.
    if (!decided && w.straightSingle && !(absA >= 67.5 && !IsNone(A) && w.backGap < 45.0 && !step.m_attributes.m_bRoundabout))
        reject = decided = true;
    if (!decided && w.stop)
        reject = decided = true;
    bool finalTest = false;
    if (!decided) {
        bool side = false;
        if (absA < 45.0) {
            if (std::fabs(w.straightest) < 45.0 || w.backGap >= 45.0)
                reject = decided = true;
            else
                side = true;
        } else if (w.backGap < 45.0) {
            side = true;
        } else {
            const double fr = std::fabs(firstExit.m_dRawAngle);
            // The turn came only after the first 50 metres, or the first exit already made nearly
            // all of it, so the first junction describes the manoeuvre better.
            if ((w.mark50 && !IsNone(w.mark50Angle) && std::fabs(w.mark50Angle) < 45.0) || (fr >= 45.0 && absA - fr < 22.5))
                reject = decided = true;
            else if (!w.mark50) {
                w.stop = false;
                finalTest = true;
            } else
                rule = ePlain;
        }
        if (side) {
            // The first junction had an open alternative that is nearly straight, yet turns more
            // than the link reached; the extension would hide it.
            if (!IsNone(w.sideMinimum) && w.sideMinimum < 45.0 && w.sideMinimum > std::fabs(step.m_dSkipAngle))
                reject = decided = true;
            else if (!entry.m_bMultiply && std::fabs(w.backHeading) < 45.0 &&
                     (step.m_attributes.m_bLeftDriveSide ? A > 135.0 : A < -135.0))
                reject = decided = true;
            else if (!w.perpendicularCross && !IsNone(w.sideMinimum) && w.sideMinimum > 45.0 && absA > 45.0 &&
                     firstExit.m_dSkipAngle != firstExit.m_dRawAngle)
                reject = decided = true;
            else if (absA < 22.5 || (!IsNone(w.lastPlain) && absA < 45.0) ||
                     (!IsNone(w.lastPlain) && SameSign(w.lastPlain, A) && absA > std::fabs(w.lastPlain) &&
                      absA - std::fabs(w.lastPlain) < 45.0))
                reject = decided = true;
            else if (!w.mark50) {
                w.stop = false;
                finalTest = true;
            } else
                rule = eSide;
        }
    }
    if (!decided && rule != eNone) {
        // The accepted walk is longer than 50 metres, so the rules below decide whether to return
        // to the link and angle stored at the mark.
        double M = w.mark50Angle;
        double a = A;
        const double d = IsNone(M) ? 0.0 : M * a;
        const bool atEnd = w.mark50Position == links.end();
        bool cutBack = false, farTurn = false;
        if (IsNone(M) || atEnd) {
            // nothing to turn by
        } else if (rule == ePlain) {
            if (d <= 0.0 || absA <= 135.0)
                cutBack = true;
            else
                farTurn = true;
        } else {
            if (d <= 0.0) {
            } else if (absA <= 135.0) {
                if (!(std::fabs(firstExit.m_dTurnAngle - M) >= 10.0 || std::fabs(a - M) >= 30.0))
                    cutBack = true;
            } else
                farTurn = true;
        }
        bool scan = false, truncate = false;
        if (farTurn) {
            // With a final angle of 150 and 60 at the mark, the angle is limited to 90 on the same
            // side and the position returns to the mark; beyond 90 at the mark, the marked angle
            // itself is used.
            if (M > 90.0 || (M <= 0.0 && M < -90.0))
                cutBack = true;
            else {
                M = M > 0.0 ? 90.0 : -90.0;
                position = w.mark50Position;
                scan = true;
            }
        }
        if (cutBack) {
            position = w.mark50Position;
            if (std::fabs(M) > 45.0)
                scan = true;
            else
                truncate = true;
        }
        if (scan) {
            truncate = true;
            if (absA <= 135.0)
                for (const TAGBLinkInfo& e : descriptor.connectedLinks) {
                    const double t = std::fabs(e.m_dTurnAngle);
                    // An enterable link on the same side turns by a similar amount and could be
                    // mistaken for the route, so the first exit's angle is used and the list stays
                    // whole.
                    if (!e.m_attributes.m_bNoEntry && t > 45.0 && t <= 135.0 && SameSign(e.m_dTurnAngle, M)) {
                        angle = firstExit.m_dSkipAngle;
                        w.stop = false;
                        truncate = false;
                        break;
                    }
                }
        }
        if (truncate) {
            angle = M;
            // Links found from the marked junction onwards no longer belong to the shortened
            // manoeuvre.
            if (descriptor.connectedLinks.size() > w.mark50ListSize)
                descriptor.connectedLinks.resize(w.mark50ListSize);
        }
        finalTest = true;
    }
    if (!decided) {
        const double fa = angle;
        const double fabsA = IsNone(fa) ? kNone : std::fabs(fa);
        // A side without open alternatives has no widest turn (none, the largest value): a turn
        // there exceeds nothing.
        reject = (fabsA > 135.0 && !IsNone(fa) && w.sharpSeen) ||
                 (!IsNone(fa) && fa < 0.0 && !IsNone(w.leftWidestTurn) && fabsA > w.leftWidestTurn) ||
                 (!IsNone(fa) && fa > 0.0 && !IsNone(w.rightWidestTurn) && fabsA > w.rightWidestTurn) || w.stop;
    }
    (void)finalTest;

    if (!reject) {
        // With take step link the out link starts as the step link: the descriptor is reused
        // from link to link, so keeping its old record would carry another junction's attributes.
        descriptor.outLink = w.takeStep ? step : firstExit;
        if (!IsNone(angle)) {
            // The out link keeps the attributes of the link it was copied from but takes the total
            // angle and the id of the link where the walk ended. At the end of the route that is
            // the last link.
            descriptor.outLink.m_dTurnAngle = angle;
            TLinkIter at = position == links.end() ? position - 1 : position;
            if (*at)
                descriptor.outLink.m_attributes.m_uuid = (*at)->GetUUID();
        }
    } else {
        if (w.takeStep) {
            descriptor.outLink = step;
            descriptor.outLink.m_dTurnAngle = angle;
        } else {
            // Back to the first junction alone: its alternatives stay, later ones go, and the
            // first exit keeps its own turn angle.
            if (descriptor.connectedLinks.size() > w.listSizeAtEntry)
                descriptor.connectedLinks.resize(w.listSizeAtEntry);
            descriptor.outLink = firstExit;
        }
        if (w.remembered)
            position = w.rememberedPosition;
    }

    // Can only be read once the out link is settled, since the list keeps just the links that
    // agree with it in this flag.
    const bool flag23 = descriptor.outLink.m_attributes.m_bAccessFlag23;
    TAGBLinkInfo::list kept;
    for (const TAGBLinkInfo& e : descriptor.connectedLinks)
        if (e.m_attributes.m_bAccessFlag23 == flag23)
            kept.push_back(e);
    descriptor.connectedLinks.swap(kept);
    // position stood on the out link; callers get the link before it, which for a manoeuvre of one
    // junction is the entry they passed in.
    --position;
    // The full length walked, even if position was taken back to the mark or to the remembered
    // link.
    distance = W;
    return true;
}
