#pragma once
// Complex conditional-manoeuvre records inside the search. Such a record forbids a connection only
// when the path came through a given parent link some links back, while the search keeps one label
// per directed link and side: the best label of the links in between may be exactly the one through
// the parent. When a complex record blocks a connection, the handler remembers it, marks the
// settled edges of the blocked path and has the search queue again the other connections into
// them; when such an entry later reaches a marked edge without improving it, the handler clones the
// blocked path from that edge on, hangs the clones behind the entry's predecessor and has the
// search make the blocked connection from the last clone. Owned by the search driver, bound by it
// at every search start; every pointer is borrowed from it.
#include <DBReader/LinkRoutingData.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

class CDBTools;
class CRoutingDijkstra;
class CRutHashTable;
class CRutPriorityQueue;
class IRoutePreferencesData;

class CRoutingDjkComplexCDM {
public:
    // One blocked complex manoeuvre.
    struct _SCpxCdm {
        bool m_fwd;
        // m_linkData and m_conn are null: they pointed into transient storage.
        SRutDjkConnInf m_blockedConn;
        // The edge being expanded, and its n-th predecessor on the side (the first link after the
        // parent): null when the tree is shorter, all ones when a predecessor was missing.
        SSetlEdge* m_chainEnd;
        SSetlEdge* m_chainStart;
        uint32 m_chainLen;   // n + 1 edges from m_chainStart to m_chainEnd
    };
    // A mark is a record's 1-based position, held in 16 bits; later records mark nothing.
    static constexpr uint32 kMaxMark = 0xFFFF;

    CRoutingDjkComplexCDM() = default;
    CRoutingDjkComplexCDM(const CRoutingDjkComplexCDM&) = delete;
    CRoutingDjkComplexCDM& operator=(const CRoutingDjkComplexCDM&) = delete;

    // Binds the search's parts and forgets the records and clones of the last search. True.
    bool SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, const IRoutePreferencesData* prefs,
                 CRutHashTable* hashTable, CRutPriorityQueue* queueFwd, CRutPriorityQueue* queueBwd,
                 SSetlEdge::TExtStore* extStore);
    // A complex record in force refused the connection of conn: records it and, for a parent
    // depth of 2 or more, marks the blocked path and re-queues the connections into it. The
    // connection stays blocked whatever the result; false on a broken predecessor chain.
    bool OnConnBlockedByComplexCDM(bool forward, const DBReader::TLinkCdmRecord& record, const SRutDjkConnInf& conn);
    // entry reached edge, marked by record mark, without improving it: builds the detour and asks
    // for the blocked connection from its last clone. The caller drops the entry whatever the
    // result; false (nothing requested) when the detour cannot be made, and for a waypoint entry,
    // which has no predecessor to hang it on.
    bool OnResettleBlockedCDMPathLink(bool forward, SQueuedEdge& entry, SSetlEdge* edge, unsigned mark);

    const pz::deque<_SCpxCdm>& Records() const { return m_records; }
    const pz::deque<SSetlEdge>& Clones() const { return m_clones; }

private:
    bool SetCpxCdmInfo(_SCpxCdm& rec, bool forward, const DBReader::TLinkCdmRecord& record,
                       const SRutDjkConnInf& conn);
    bool MarkBlockedPathEdges(bool forward, uint32 depth, const SRutDjkConnInf& conn, uint16 mark);
    bool ReinsertNonOptimalConnections(bool forward, uint32 depth, const SRutDjkConnInf& conn);
    bool ReinsertCheckEdge(bool forward, SSetlEdge* x);
    // Clones the blocked path from edge to the record's chain end in path order: first and last.
    bool CreateDetour(bool forward, const _SCpxCdm& rec, const SQueuedEdge& entry, SSetlEdge* edge,
                      SSetlEdge*& first, SSetlEdge*& last);
    bool LinkDetour(bool forward, const SQueuedEdge& entry, SSetlEdge* first, SSetlEdge* last);
    // Gives the edge its extended record: the sides it holds inline move there, the others all
    // ones. False when the record cannot be had.
    bool MakeExtended(SSetlEdge* edge);
    // Sets the side's cost and predecessor, moving an edge that holds the other side inline to the
    // extended form first.
    bool SetSide(SSetlEdge* edge, bool forward, uint32 cost, SSetlEdge* prev);

    SSetlEdge::_SExtEdgeInf* AppendExt(const SSetlEdge::_SExtEdgeInf& ext);

    CRoutingDijkstra* m_pDijkstra = nullptr;
    CDBTools* m_pDBTools = nullptr;
    const IRoutePreferencesData* m_pPrefs = nullptr;
    CRutHashTable* m_pHashTable = nullptr;
    CRutPriorityQueue* m_pQueueFwd = nullptr;
    CRutPriorityQueue* m_pQueueBwd = nullptr;
    SSetlEdge::TExtStore* m_pExtRecords = nullptr;
    pz::deque<_SCpxCdm> m_records;
    // Settled edges and queue entries point at clones: a deque never moves them.
    pz::deque<SSetlEdge> m_clones;
    // The last clone's record, handed to the search with the blocked connection.
    DBReader::TLinkRoutingData m_scratchData;
    // While re-queueing: the path edge and the neighbour whose connection entry the search gets.
    // A connection requested then may be blocked again; that record is kept and marks, but does
    // not re-queue, so that these records are not overwritten under the search's feet.
    DBReader::TLinkRoutingData m_scratchPathEdge;
    DBReader::TLinkRoutingData m_scratchNeighbour;
    bool m_reinserting = false;
};
