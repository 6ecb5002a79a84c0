#pragma once
// The result of one resumable decoding step of the struct codec. A decoder consumes what its input
// holds and keeps its partial state in its own members, so the caller simply calls again with the
// same state when more input has arrived.

namespace pz {

enum DecStat {
    eNeedMore = 0, // the input ended before the item did; call again with more input
    eFailed = 1,   // malformed input or a refusal; the item cannot be completed
    eDone = 2,     // the item is complete; the input stands right after it
};

} // namespace pz
