#pragma once
// Complex conditional-manoeuvre records in the search. This form keeps no state of its own: a
// complex record in force blocks its connection exactly as a plain one does.
#include <Routing/Dijkstra/RutSearchRecords.h>

class CDBTools;
class CRoutingDijkstra;
class CRutHashTable;
class CRutPriorityQueue;
class IRoutePreferencesData;
namespace DBReader {
struct TLinkCdmRecord;
}

class CRoutingDjkComplexCDM {
public:
    bool SetInfo(CDBTools* tools, CRoutingDijkstra* dijkstra, const IRoutePreferencesData* prefs,
                 CRutHashTable* hashTable, CRutPriorityQueue* queueFwd, CRutPriorityQueue* queueBwd,
                 SSetlEdge::TExtStore* extStore);
    // A complex record in force refused the connection of info.
    void OnConnBlockedByComplexCDM(bool forward, const DBReader::TLinkCdmRecord& record, const SRutDjkConnInf& info);
    // A link on a path that a complex record blocked was reached again at no better cost.
    void OnResettleBlockedCDMPathLink(bool forward, SQueuedEdge& entry, SSetlEdge* edge, uint16 mark);

private:
    CDBTools* m_pTools = nullptr;
    CRoutingDijkstra* m_pDijkstra = nullptr;
};
