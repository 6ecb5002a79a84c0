#pragma once
// The JSON reader of the outside routing service's answers, kept from answer to answer: its pairs
// ("info"."took" and the five fields of one path) are registered once, and each answer reuses
// them, so that an answer pays only for its own bytes. Readers are lent for one answer at a time
// from a process-wide list, so the transfer threads that complete requests each end up reusing
// one; the list lives on the platform heap and is let go before the platform stops.
#include <DBTools/DBTools.h>
#include <Platform/JSON/JsonParser.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Types.h>

class ExternalRouteAnswerReader : public pzAlloc {
public:
    // A reader's buffers grow to the largest text of the bodies it read: after a larger body it
    // is dropped rather than kept holding them (such a body costs far more than a new reader).
    static constexpr unsigned long kMaxKeptBodyBytes = 32ul << 10;
    // Idle readers kept at most: the pool runs five transfers at once by default.
    static constexpr unsigned kMaxKept = 8;

    ~ExternalRouteAnswerReader();
    ExternalRouteAnswerReader(const ExternalRouteAnswerReader&) = delete;
    ExternalRouteAnswerReader& operator=(const ExternalRouteAnswerReader&) = delete;

    // An idle reader, or a new one; null when the heap is exhausted. Any thread.
    static ExternalRouteAnswerReader* Take();
    // Ends the loan of a reader (null allowed) that read a body of bodyBytes: kept for the next
    // answer, or deleted when too many are idle, the body was large, or a release came meanwhile.
    static void GiveBack(ExternalRouteAnswerReader* reader, unsigned long bodyBytes);
    // Deletes every idle reader; one on loan is deleted when given back. Before the platform
    // stops (the SDK's release and the tests' tear-down call it).
    static void ReleaseIdle();
    // Idle readers now kept.
    static unsigned CountIdle();

    // Parses one whole answer and appends its paths to routes, in order (distance and weight
    // clamped to 0 .. 2^31 - 1, the polylines decoded); took receives "info"."took", 0 when
    // absent. False, with nothing appended, when the body is no JSON or a list cannot grow.
    bool Read(const unsigned char* data, unsigned long size, pz::deque<CDBTools::ExternalRoute>& routes,
              unsigned int& took);

    // The parser's callback for one element of "paths": starts the element with empty fields.
    bool ParseRoute(pz::JsonParser::TPairBase* pair, pz::JsonParser& parser);

private:
    ExternalRouteAnswerReader();
    // The end of one element of "paths": the fields become a route.
    void EndRoute();
    void ClearFields();

    pz::JsonParser m_parser;
    bool m_bRegistered = false;
    unsigned int m_took = 0;
    // The fields of the element being read.
    double m_distance = 0.0;
    double m_weight = 0.0;
    pz::StringA m_points;
    pz::StringA m_lastEdgePoints;
    pz::vector<long> m_osmNodes;
    // Where the elements go during Read; null outside it.
    pz::deque<CDBTools::ExternalRoute>* m_pRoutes = nullptr;
    bool m_bGrowthFailed = false;
    // The release count when lent: a reader lent before a release is not kept.
    uint64 m_nGeneration = 0;
    ExternalRouteAnswerReader* m_pNextIdle = nullptr;
};
