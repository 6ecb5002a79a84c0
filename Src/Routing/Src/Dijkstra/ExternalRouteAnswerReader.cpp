/*
 * Parses a JSON route answer into ExternalRoute entries and keeps used readers in an idle list for
 * later answers. The constructor ties JSON names to member fields; while Read runs the parser,
 * ParseRoute empties these fields for each path and EndRoute turns them into a route. A caller
 * goes through Take, Read and GiveBack, and ReleaseIdle drops what is kept.
 */
#include <Routing/Dijkstra/ExternalRouteAnswerReader.h>

#include <Routing/Dijkstra/ExternalRoutingEngine.h>

#include <mutex>

namespace external_answer_detail {

// Held for a few pointer moves only.
std::mutex g_idleLock;
// Head of a list linked through m_pNextIdle, with its length in g_nIdle. Both change together
// under g_idleLock.
ExternalRouteAnswerReader* g_pIdle = nullptr;
unsigned g_nIdle = 0;
// Raised by each ReleaseIdle, so that readers in use at that moment are deleted on return and not
// kept.
uint64 g_nGeneration = 0;

} // namespace external_answer_detail

ExternalRouteAnswerReader::ExternalRouteAnswerReader()
{
    using Pair = pz::JsonParser::TPairBase;
    pz::JsonParser::TParentPair* info = m_parser.AddParentPair(nullptr, "info");
    pz::JsonParser::TParentPair* paths = m_parser.AddParentPair(
        nullptr, "paths", [this](Pair* pair, pz::JsonParser& parser) { return ParseRoute(pair, parser); },
        [this] { EndRoute(); });
    // The chain stops at the first failure, so a null info or paths is not used. Take deletes a
    // reader that is not fully registered.
    m_bRegistered = info && paths && m_parser.AddValuePair(info, "took", m_took) &&
                    m_parser.AddValuePair(paths, "distance", m_distance) &&
                    m_parser.AddValuePair(paths, "weight", m_weight) &&
                    m_parser.AddValuePair(paths, "points", m_points) &&
                    m_parser.AddValuePair(paths, "last_edge_pts", m_lastEdgePoints) &&
                    m_parser.AddValueArrayPair(paths, "osm_nodes", m_osmNodes);
}

ExternalRouteAnswerReader::~ExternalRouteAnswerReader() = default;

ExternalRouteAnswerReader* ExternalRouteAnswerReader::Take()
{
    using namespace external_answer_detail;
    uint64 generation;
    {
        std::lock_guard<std::mutex> lock(g_idleLock);
        // Read before the reader is built outside the lock: if ReleaseIdle raises 4 to 5
        // meanwhile, the new reader carries 4 and GiveBack deletes it.
        generation = g_nGeneration;
        if (ExternalRouteAnswerReader* reader = g_pIdle) {
            g_pIdle = reader->m_pNextIdle;
            --g_nIdle;
            reader->m_pNextIdle = nullptr;
            return reader;
        }
    }
    ExternalRouteAnswerReader* reader = new ExternalRouteAnswerReader;
    if (reader && !reader->m_bRegistered) {
        delete reader;
        return nullptr;
    }
    if (reader)
        reader->m_nGeneration = generation;
    return reader;
}

void ExternalRouteAnswerReader::GiveBack(ExternalRouteAnswerReader* reader, unsigned long bodyBytes)
{
    using namespace external_answer_detail;
    if (!reader)
        return;
    // A reader used for a larger body, from an older generation or beyond kMaxKept falls through
    // to the delete, which runs after the lock is released.
    if (bodyBytes <= kMaxKeptBodyBytes) {
        std::lock_guard<std::mutex> lock(g_idleLock);
        if (reader->m_nGeneration == g_nGeneration && g_nIdle < kMaxKept) {
            reader->m_pNextIdle = g_pIdle;
            g_pIdle = reader;
            ++g_nIdle;
            return;
        }
    }
    delete reader;
}

void ExternalRouteAnswerReader::ReleaseIdle()
{
    using namespace external_answer_detail;
    ExternalRouteAnswerReader* idle;
    {
        std::lock_guard<std::mutex> lock(g_idleLock);
        // The list is detached under the lock and deleted outside it, so other threads wait only
        // for the pointer moves.
        idle = g_pIdle;
        g_pIdle = nullptr;
        g_nIdle = 0;
        ++g_nGeneration;
    }
    while (idle) {
        ExternalRouteAnswerReader* next = idle->m_pNextIdle;
        delete idle;
        idle = next;
    }
}

unsigned ExternalRouteAnswerReader::CountIdle()
{
    using namespace external_answer_detail;
    std::lock_guard<std::mutex> lock(g_idleLock);
    return g_nIdle;
}

// Leaves m_took alone: it belongs to the info object, and clearing it for each path would lose a
// value read before the paths.
void ExternalRouteAnswerReader::ClearFields()
{
    m_distance = 0.0;
    m_weight = 0.0;
    m_points.Empty();
    m_lastEdgePoints.Empty();
    m_osmNodes.clear();
}

// A path that lacks a field thus gets 0 or an empty list, not the value of the path before.
bool ExternalRouteAnswerReader::ParseRoute(pz::JsonParser::TPairBase*, pz::JsonParser&)
{
    ClearFields();
    return true;
}

void ExternalRouteAnswerReader::EndRoute()
{
    // After one failed append the remaining paths are skipped, as Read discards all of them
    // anyway.
    if (!m_pRoutes || m_bGrowthFailed)
        return;
    m_pRoutes->push_back(CDBTools::ExternalRoute());
    if (m_pRoutes->is_alloc_failed()) {
        m_pRoutes->get_allocator().set_alloc_failed(false);
        m_bGrowthFailed = true;
        return;
    }
    CDBTools::ExternalRoute& r = m_pRoutes->back();
    r.m_distance = ExternalRouteDownloader::ClampToInt32(m_distance);
    r.m_weight = ExternalRouteDownloader::ClampToInt32(m_weight);
    for (long node : m_osmNodes)
        r.m_osmNodes.push_back(static_cast<unsigned long>(node));
    CDBTools::ExternalRoute::DecodePolyline(m_points, r.m_points);
    CDBTools::ExternalRoute::DecodePolyline(m_lastEdgePoints, r.m_lastEdgePoints);
}

// Appends to routes, all or nothing: on failure only the routes added here are removed again. took
// is set in either case.
bool ExternalRouteAnswerReader::Read(const unsigned char* data, unsigned long size,
                                     pz::deque<CDBTools::ExternalRoute>& routes, unsigned int& took)
{
    // Nothing of the last answer is read into this one: the fields start empty, and the parser
    // closes whatever a cut or failed document left open.
    m_took = 0;
    ClearFields();
    m_bGrowthFailed = false;
    m_pRoutes = &routes;
    const size_t before = routes.size();
    const bool parsed = m_parser.Parse(data, size, true);
    m_pRoutes = nullptr;
    took = m_took;
    if (parsed && !m_bGrowthFailed)
        return true;
    while (routes.size() > before)
        routes.pop_back();
    return false;
}
