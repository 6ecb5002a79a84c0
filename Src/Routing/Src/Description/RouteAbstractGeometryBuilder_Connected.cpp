// The connected street of a manoeuvre: among the links leaving the junction at the end of a route
// link, the one that best continues the entry, followed through one-way connectors and ramps to
// the angle at which it really leaves.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RCLink.h>

#include <cinttypes>
#include <cmath>
#include <utility>

namespace {

// Marks "no angle yet" and is compared with == and !=, so assign it as it is and keep it out of
// arithmetic. It also passes limits such as fabs(angle) >= 45, so a test that needs a real angle
// has to exclude it first, as done does.
constexpr double kNoAngle = 2147483647.0;

// Turns a heading round and folds at the lower end only, which is enough for input from -180 to
// 180: 90 gives -90, and -90 gives -270 and then 90.
double Reversed(double heading)
{
    heading -= 180.0;
    return heading < -180.0 ? heading + 360.0 : heading;
}

// Zero shares a side with nothing, not even with another zero, so callers handle a zero reference
// or angle in a branch of its own.
bool SameSign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

bool Sideways(const TAGBLinkAttribute& a) { return a.m_bOneWay || a.m_bRamp; }

uint64 ConnectionId(const DBReader::TLinkConnectedLinks& c)
{
    // The tile goes into the upper 32 bits, so tile 2 with offset 5 gives 0x200000005; an all-ones
    // tile number means that the offset alone is the id. The cast must come before the shift, or
    // the tile bits would be lost.
    return c.unTileId == 0xFFFFFFFFu ? uint64(c.unOffset) : (uint64(c.unTileId) << 32 | c.unOffset);
}

// The links at the far end of link in its travel direction; the record lists the start node's first.
void FarConnections(const DBReader::TLinkRoutingData& record, const TAGBLinkAttribute& link, pz::vector<uint64>& out)
{
    out.clear();
    const uint32 starts = record.nbConnStartCount, ends = record.nbConnEndCount;
    // Counts beyond the array's capacity leave the result empty, which the caller handles like a
    // dead end.
    if (starts + ends > DBReader::kLinkMaxConnections)
        return;
    // With 2 start and 3 end connections, forward travel reads entries 2 to 4 and reversed travel
    // reads entries 0 and 1.
    const uint32 from = link.m_bReversed ? 0 : starts, count = link.m_bReversed ? starts : ends;
    for (uint32 i = 0; i < count; ++i)
        out.push_back(ConnectionId(record.arrConnections[from + i]));
}

void RouteReadFailed(uint64 id)
{
    pz::LogHelper(pz::Log::eError, "Src/Routing/Src/Description/RouteAbstractGeometryBuilder", __LINE__, "Routing")
        .LogA_("<%s><%s> ProcessConnectedAngle(): ReadLinkRouteData(%" PRIu64 ") failed! ", "Routing", PZ_FUNC_NAME,
               id);
}

} // namespace

// Surveys the junction after the entry and, if exactly one alternative to the route link remains,
// follows it junction by junction while it is one-way or a ramp. On entry distance is the budget
// in metres; on success it is the length walked before the last followed link. position must be
// dereferenceable. A false return means that a link could not be read, and angle and descriptor
// may then be partly filled.
bool CAGBuilder::ProcessConnectedManoeuvre(double& angle, uint32& distance, TLinkIter position, uint64 nextId,
                                           TManoeuvreDescriptor& descriptor)
{
    // Reset before the first return, so that no outcome, failure included, leaves values of an
    // earlier manoeuvre in the descriptor.
    descriptor.outLink.m_attributes.m_uuid = ~uint64(0);
    descriptor.outLink.m_dRawAngle = 0.0;
    descriptor.outLink.m_dTurnAngle = 0.0;
    descriptor.outLinkFollows = true;
    descriptor.connectedLinks.clear();
    descriptor.position = 0;
    angle = kNoAngle;
    // An all-ones id means that no route link follows; this counts as success, with no angle and
    // no distance.
    if (nextId == ~uint64(0)) {
        distance = 0;
        return true;
    }
    const uint32 budget = distance;
    if (!m_pTools || !*position)
        return false;

    TAGBLinkAttribute entry;
    if (!GetAGLinkAttributeFromLink(entry, static_cast<const CRCLink*>(*position)))
        return false;
    DBReader::TLinkRoutingDataEx record(m_pTools->GetReaderPtr());
    if (!m_pTools->ReadLinkRouteData(&record, int64(entry.m_uuid))) {
        RouteReadFailed(entry.m_uuid);
        return false;
    }
    pz::vector<uint64> connections;
    FarConnections(record, entry, connections);

    // Candidate angles at later junctions are still measured from this heading, so bends add up,
    // while bestRelative is measured from junctionHeading. With 10 here, a junction heading of 40
    // and a link leaving at 80, the angle is 70 and bestRelative is 40.
    const double headingIn = entry.m_dFarHeadingSkip;
    double junctionHeading = headingIn, routeAngle = 0.0;
    TAGBLinkAttribute best;
    best.m_uuid = entry.m_uuid;
    best.m_bReversed = entry.m_bReversed;
    double bestAngle = 0.0, bestRelative = 0.0, reference = kNoAngle, sideReference = kNoAngle;
    TAGBLinkInfo candidate;
    // These are e and g of the ramp check, one step late: they take the values found for a link at
    // the moment that link is followed. 180 means that no neighbour lines up with it.
    double f8 = 180.0, f48 = 180.0;
    uint32 followed = 0, enterable = 0, open = 0, candidates = 0;
    bool previousRamp = false, sideFlipAllowed = false, joinedSeen = false, straight = false, firstJunction = true,
         firstContinuation = true;
    // Reversed near and far headings of links met at the junctions. The list is not cleared
    // between junctions, so links of earlier junctions still count in the ramp check.
    pz::vector<std::pair<double, double>> excluded;
    TAGBLinkInfo::list followedLinks;
    pz::set<uint64> visited;
    visited.insert(entry.m_uuid);

    const auto recordPair = [&excluded](const TAGBLinkAttribute& a) {
        const double p1 = Reversed(a.m_dNearHeading), p2 = Reversed(a.m_dFarHeading);
        // Strongly curved links are left out: near 10 and far 50 differ by 40 and are kept, near
        // 10 and far 120 differ by 110 and are not.
        if (std::fabs(CAGBuilder::NormaliseAngle(p1 - p2)) < 90.0)
            excluded.push_back({p1, p2});
    };

    // One junction: the connections around the far end of the entry (first) or the candidate;
    // false when a read fails, finish set when a second joined candidate ends the operation.
    bool finish = false;
    const auto survey = [&]() -> bool {
        const pz::Vec2<int> junction = firstJunction ? entry.m_farPoint : candidate.m_attributes.m_farPoint;
        // This count must be complete before the main pass, whose no-entry rule depends on whether
        // exactly one link besides the route link can be entered.
        if (firstJunction)
            for (const uint64 id : connections) {
                if (id == nextId)
                    continue;
                TAGBLinkAttribute a;
                a.m_uuid = id;
                if (!GetAGLinkAttribute(a, &junction))
                    return false;
                if (!a.m_bNoEntry)
                    ++enterable;
            }
        open = candidates = 0;
        joinedSeen = false;
        for (const uint64 id : connections) {
            TAGBLinkAttribute a;
            a.m_uuid = id;
            if (!GetAGLinkAttribute(a, &junction)) {
                // A link of a tile that is not available is left out; any other failure is fatal.
                if (firstJunction || m_pTools->GetReaderPtr()->IsTileFound())
                    return false;
                continue;
            }
            if (firstJunction && id == nextId) {
                // The route link is no candidate, but its angle is kept: done gives the followed
                // street its final angle only if that turns further than the route.
                routeAngle = CAGBuilder::NormaliseAngle(a.m_dNearHeadingSkip - headingIn);
                continue;
            }
            if (!firstJunction && candidate.m_attributes.m_bFreeAccess && !a.m_bFreeAccess)
                continue;
            bool restricted = a.m_bRestrictedAccess;
            if (!restricted)
                IsRestricted(record, id, visited, restricted);
            if (!a.m_bFreeAccess || restricted) {
                // Closed links cannot become best, yet their headings are needed to tell whether
                // the street followed runs on straight from one of them.
                recordPair(a);
                continue;
            }
            bool noEntry = a.m_bNoEntry;
            if (firstJunction) {
                // No-entry links are dropped here only if exactly one other link can be entered;
                // with none or several they compete like the rest.
                if (enterable == 1 && noEntry) {
                    recordPair(a);
                    continue;
                }
                ++open;
            } else {
                ++open;
                // Behind a candidate that is itself closed to entry, the test is turned round for
                // one-way links without the multiply flag: those open in this direction are
                // dropped and the closed ones stay. open has already counted the link either way,
                // so it can exceed candidates.
                if (a.m_bOneWay && !a.m_bMultiply && candidate.m_attributes.m_bNoEntry)
                    noEntry = !noEntry;
                if (noEntry) {
                    recordPair(a);
                    continue;
                }
            }
            recordPair(a);
            double m = CAGBuilder::NormaliseAngle(a.m_dNearHeadingSkip - headingIn);
            // Near a full turn back the sign is unstable, so the angle takes the side of the
            // reference: -170 with a reference of 30 becomes 170.
            if (!firstJunction && std::fabs(m) > 135.0 && sideReference != kNoAngle &&
                (m < 0.0) != (sideReference < 0.0))
                m = -m;
            bool isBest = candidates == 0;
            if (!isBest) {
                // The reference side is preferred, but not at any price. With a reference of 40
                // and a best of -30, a link at 50 wins although it turns further, because the best
                // bends at least 22.5 to the other side. On the same side the smaller turn wins.
                const double r = reference, b = bestAngle;
                if (r == 0.0)
                    isBest = std::fabs(m) < std::fabs(b);
                else if (m == 0.0)
                    isBest = true;
                else if (b == 0.0)
                    isBest = false;
                else if (SameSign(r, m))
                    isBest = SameSign(b, r) ? std::fabs(m) < std::fabs(b)
                                            : std::fabs(m) < 45.0 || std::fabs(b) >= 22.5;
                else
                    isBest = SameSign(b, r) ? std::fabs(m) < 45.0 && std::fabs(b) >= 45.0
                                            : std::fabs(m) < std::fabs(b);
            }
            if (isBest) {
                best = a;
                bestAngle = m;
                bestRelative = CAGBuilder::NormaliseAngle(a.m_dNearHeadingSkip - junctionHeading);
            }
            ++candidates;
            if (a.m_bJoined) {
                // joinedSeen is set only by a joined link that was best when met, so a joined link
                // that lost the comparison does not count as the first of the two.
                if (joinedSeen) {
                    finish = true;
                    return true;
                }
                if (isBest)
                    joinedSeen = true;
            }
            // Both references come from the first junction. reference then stays fixed, while the
            // side flip may still move sideReference.
            if (firstJunction)
                reference = sideReference = bestAngle;
        }
        return true;
    };

    const auto done = [&]() -> bool {
        // Leaves connectedLinks with one entry if a link was followed, and with none otherwise.
        // That entry is the first followed link; where the rules below hold, it carries the angle
        // reached at the end of the walk instead of its own.
        distance = followed;
        if (angle != kNoAngle && !followedLinks.empty()) {
            const double a = std::fabs(angle), r = std::fabs(reference);
            if ((std::fabs(a - r) >= 10.0 || previousRamp) && std::fabs(f48) < 90.0 && a > std::fabs(routeAngle)) {
                bool store = false;
                if (followedLinks.size() > 1 && a > 22.5) {
                    store = true;
                    // The last followed link is exempt: it may be the ordinary street to which the
                    // connectors lead.
                    for (size_t i = 0; i + 1 < followedLinks.size(); ++i)
                        store = store && Sideways(followedLinks[i].m_attributes);
                } else if (followedLinks.size() == 1 && Sideways(followedLinks[0].m_attributes) &&
                           (r < 45.0 || sideFlipAllowed) && a >= 45.0) {
                    // If the far end of the link offers two or more candidates, the link goes in
                    // unchanged, with its own turn angle.
                    store = candidates < 2;
                    if (!store)
                        descriptor.connectedLinks.push_back(followedLinks[0]);
                }
                if (store) {
                    TAGBLinkInfo first = followedLinks[0];
                    if (!first.m_attributes.m_bRoundabout)
                        first.m_attributes.m_bManoeuvre = true;
                    first.m_dTurnAngle = angle;
                    descriptor.connectedLinks.push_back(first);
                }
            }
        }
        if (descriptor.connectedLinks.empty() && !followedLinks.empty())
            descriptor.connectedLinks.push_back(followedLinks[0]);
        return true;
    };

    if (!survey())
        return false;
    if (finish)
        return done();
    // With no candidate or several, the result is success with no angle, distance 0 and an empty
    // list.
    if (candidates != 1 || !(open == 1 || (!entry.m_bOneWay && entry.m_bRamp)))
        return done();

    uint32 c = 0;
    double e = 180.0, g = 180.0;
    for (;;) {
        if (budget < c)
            return done();
        // Side flip.
        if (sideReference != kNoAngle && sideReference * bestAngle < 0.0 &&
            std::fabs(bestAngle) > std::fabs(sideReference) && !straight) {
            // This must happen before bestAngle is copied for the angle update, which compares
            // signs.
            if (std::fabs(bestAngle) > 135.0)
                bestAngle = sideReference < 0.0 ? -std::fabs(bestAngle) : std::fabs(bestAngle);
            else if (std::fabs(bestRelative) < 45.0) {
                // A gentle bend at this junction may carry the street over to the other side. With
                // sideReference 10, bestAngle -60 and bestRelative -30, sideReference becomes -60
                // and the angle follows. Once straight is set, no further flip is made.
                straight = std::fabs(bestAngle) <= 45.0;
                if (std::fabs(bestAngle) > 45.0)
                    sideReference = bestAngle;
            } else
                straight = true;
        }
        // Angle update.
        const double s = sideReference, b = bestAngle;
        bool multiple = false, bend = false;
        sideFlipAllowed = false;
        // Called only with a negative s. multiple is set even if b falls short of s and the angle
        // stays as it was.
        const auto leftRule = [&] {
            multiple = true;
            if (b <= s)
                angle = b;
        };
        if (candidates < 2) {
            // With a single candidate the angle only grows away from zero: with s at 20, a b of 30
            // sets it to 30 and a later 25 leaves it there.
            if (s >= 0.0 && b >= s) {
                if (angle == kNoAngle || angle < b)
                    angle = b;
            } else if (s < 0.0 && b <= s) {
                if (angle == kNoAngle || angle > b)
                    angle = b;
            }
        } else if (SameSign(s, b) && std::fabs(f48) >= 45.0) {
            if (!candidate.m_attributes.m_bRamp || !best.m_bRamp) {
                sideFlipAllowed = multiple = true;
                angle = b;
            } else if (s < 0.0)
                leftRule();
            else if (s <= b) {
                angle = b;
                multiple = true;
            } else {
                // done tests f48, which normally takes g when the best is followed; the walk ends
                // before that, so g is moved over here.
                f48 = g;
                return done();
            }
        } else if (SameSign(s, b)) {
            if (s < 0.0)
                leftRule();
            else if (s <= b) {
                angle = b;
                multiple = true;
            } else
                bend = true;
        } else if (s >= 0.0) {
            if (s <= b) {
                angle = b;
                multiple = true;
            } else
                bend = true;
        } else
            leftRule();
        // Bend check.
        if ((bend || open > 2 || multiple) && std::fabs(f48) >= 45.0) {
            f48 = g;
            return done();
        }
        if (!firstContinuation && std::fabs(f48) < 45.0 && std::fabs(f8) >= 45.0)
            return done();

        // Follow the best.
        followed = c;
        if (!firstJunction)
            firstContinuation = false;
        firstJunction = false;
        // Must be read before candidate is replaced, as it describes the link before the new one.
        previousRamp = candidate.m_attributes.m_bRamp;
        f8 = e;
        f48 = g;
        candidate = TAGBLinkInfo();
        candidate.m_attributes.m_uuid = best.m_uuid;
        candidate.m_attributes.m_bReversed = best.m_bReversed;
        visited.insert(best.m_uuid);
        if (!GetAGLinkAttribute(candidate.m_attributes, nullptr))
            return false;
        junctionHeading = candidate.m_attributes.m_dFarHeadingSkip;
        GetAngleBetweenLinks(entry, candidate);
        // The record is reused and must belong to the new candidate before the next survey, which
        // takes both the connections and the restriction test from it.
        if (!m_pTools->ReadLinkRouteData(&record, int64(candidate.m_attributes.m_uuid))) {
            RouteReadFailed(candidate.m_attributes.m_uuid);
            return false;
        }
        FarConnections(record, candidate.m_attributes, connections);
        followedLinks.push_back(candidate);
        if (!firstContinuation && std::fabs(f48) < 45.0 && std::fabs(angle) >= 45.0) {
            const double f = std::fabs(f8);
            if ((f >= 45.0 && f <= 150.0) || std::fabs(angle) > 135.0) {
                candidates = 0;
                return done();
            }
        }
        if (!connections.empty()) {
            enterable = 0;
            if (!survey())
                return false;
            if (finish)
                return done();
        } else
            candidates = open = 0;

        // Ramp check.
        if (!Sideways(candidate.m_attributes))
            return done();
        TAGBLinkAttribute bestRead;
        bestRead.m_uuid = best.m_uuid;
        bestRead.m_bReversed = best.m_bReversed;
        if (!GetAGLinkAttribute(bestRead, nullptr))
            return false;
        // survey leaves best alone when it accepts no link, so an unchanged id means that the
        // street has no continuation.
        if (bestRead.m_uuid == candidate.m_attributes.m_uuid)
            return done();
        e = g = 180.0;
        for (const auto& pair : excluded) {
            const double d = CAGBuilder::NormaliseAngle(Reversed(pair.first) - candidate.m_attributes.m_dFarHeading);
            if (std::fabs(bestAngle) > 22.5) {
                bool skip;
                // Once the street turns by more than 22.5, neighbours on the side of the turn are
                // ignored. One lying exactly opposite counts as left with left-hand driving and as
                // right otherwise.
                if (std::fabs(d) == 180.0)
                    skip = candidate.m_attributes.m_bLeftDriveSide ? bestAngle < 0.0 : bestAngle > 0.0;
                else if (d < 0.0)
                    skip = bestAngle < 0.0;
                else
                    skip = bestAngle > 0.0;
                if (skip)
                    continue;
            }
            // Zero means that the neighbour and the best form one straight street: a neighbour
            // leaving at -100 reverses to 80, and a best leaving at 80 gives a gap of 0.
            const double gp = CAGBuilder::NormaliseAngle(bestRead.m_dNearHeading - pair.first);
            if (std::fabs(gp) < std::fabs(g)) {
                g = gp;
                e = CAGBuilder::NormaliseAngle(pair.second - headingIn);
            }
        }
        c = followed;
        const bool far = std::fabs(g) >= 45.0;
        const double sideGap = std::fabs(std::fabs(angle) - std::fabs(sideReference));
        const uint32 next = c + candidate.m_attributes.m_nLengthM;
        // Up to 25 metres the walk goes on whatever the angles are. Beyond that it can stop at a
        // junction with several open links, once the turn is sharp and has settled near the
        // reference.
        if (c >= 26 && candidates > 0) {
            if (open <= 1) {
                c = next;
                continue;
            }
            if ((!far && sideGap < 5.0 && std::fabs(bestAngle) > 45.0 &&
                 std::fabs(std::fabs(bestAngle) - std::fabs(bestRelative)) > 22.5) ||
                (std::fabs(f48) < 45.0 && sideGap < 22.5 && std::fabs(bestAngle) > 45.0))
                return done();
            if (bestRelative <= 67.5 && c <= 50) {
                c = next;
                continue;
            }
        } else if ((bestRelative > 67.5 ? c <= 25 : c <= 50) || open <= 1 || candidates == 0) {
            c = next;
            continue;
        }
        if (far || sideGap >= 22.5 || std::fabs(bestAngle) <= 67.5) {
            c = next;
            continue;
        }
        return done();
    }
}
