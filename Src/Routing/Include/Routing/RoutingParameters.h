#pragma once
// Stand-in for the routing parameters seen by the graph search until they land here: only the
// track parameters record so far, with the fields the track splitter reads. Its owner completes
// this file.
#include <Platform/Types.h>

class IRoutingParameters {
public:
    // A record of the traffic-and-routing parameters resource; the numbers are its field numbers,
    // the initial values the built-in defaults.
    struct TTrackParams {
        uint32 samplingStep = 20;    // 9: metres between samples of a long leg
        uint32 minLoopLength = 60;   // 10: metres a loop must run before it counts
        uint32 partLength = 2000;    // 11: metres of track grouped under one box
        uint32 pieceCount = 40;      // 18: pieces a track split by length aims at
        uint32 minPieceLength = 50;  // 19: metres, the shortest such piece
    };
};
