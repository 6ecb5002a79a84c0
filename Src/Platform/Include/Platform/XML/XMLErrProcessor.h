#pragma once
// Repairs the usual faults of XML files from outside sources before expat sees them: bare
// ampersands, numeric character references without their ";", control characters, Latin-1 bytes
// and broken UTF-8. It works byte by byte and keeps its state between calls, so a reference or a
// character cut between two blocks is handled whole.
#include <Platform/IO/FilterStream.h>
#include <Platform/Types.h>

namespace pz {

namespace XMLErrProcessor_constants {
struct TEntity {
    const char* text;
    uint32 length;
};
// The references that pass: the five predefined entities, then the openings of the numeric ones.
constexpr TEntity kXMLEntities[] = {{"&amp;", 5}, {"&lt;", 4},   {"&gt;", 4}, {"&quot;", 6},
                                    {"&apos;", 6}, {"&#", 2},    {"&#x", 3}};
constexpr uint32 kXMLEntityCount = sizeof(kXMLEntities) / sizeof(kXMLEntities[0]);
} // namespace XMLErrProcessor_constants

class XMLErrProcessor {
public:
    // What the state number means.
    enum TState : int32 {
        eText = 0,       // plain text
        eReference = 1,  // after "&", matching the reference table
        eDecimal = 2,    // after "&#"
        eHex = 3,        // after "&#x"
        eLead = 4,       // a UTF-8 lead byte held
        eSecond = 5,     // lead and second byte held
        eThird = 6,      // lead, second and third byte held
    };
    struct TCandidate {
        uint32 entity;  // index into kXMLEntities
        uint32 matched; // characters matched so far
        uint32 length;  // length of the entity's text
    };

    // Feeds one byte, writing what it repairs to out; false only when a write to out fails.
    bool ProcessChar(unsigned char c, BinMem& out);
    // The same for a whole block, plain text copied in runs.
    bool ProcessBlock(const unsigned char* data, unsigned long n, BinMem& out);

    // A read filter for FilterStream::Open with a fresh processor: data blocks only (any other
    // operation gives null), the output reopened for each block and returned at its start.
    static FilterStream::TFilter CreateXMLErrFilter();

    int32 m_nState = eText;
    TCandidate m_Candidates[XMLErrProcessor_constants::kXMLEntityCount] = {};
    uint32 m_nCandidates = 0;
    unsigned char m_Held[3] = {};
    // Digits written since "&#" or "&#x" (an "x" opens a hexadecimal reference only before any).
    uint32 m_nDigits = 0;

private:
    // One byte in the current state; a byte the state cannot take is handed back through retry
    // to be processed again from plain text.
    bool Step(unsigned char c, BinMem& out, bool& retry);
    bool StepReference(unsigned char c, BinMem& out, bool& retry);
    // An invalid UTF-8 sequence: the lead byte becomes its Latin-1 character, and the held bytes
    // after it go through plain-text processing again (the caller retries the byte that broke it).
    bool RejectSequence(unsigned int held, BinMem& out);
};

} // namespace pz
