#pragma once
// Repairs the usual faults of XML files from outside sources before expat sees them: bare
// ampersands, numeric character references without their ";", control characters, Latin-1 bytes
// and broken UTF-8. It works byte by byte and keeps its state between calls, so a reference or a
// character cut between two blocks is handled whole. The content of CDATA sections and comments
// is text to the parser, not markup: an "&" there passes as it is (only its bytes are repaired).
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
    // Where the bytes written so far leave the parser.
    enum TSection : int32 {
        eMarkup = 0,  // text and markup: references are repaired
        eCData = 1,   // inside "<![CDATA[", until "]]>"
        eComment = 2, // inside "<!--", until "-->"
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
    // The end of the input: what is still held (a reference or a UTF-8 sequence cut off) is
    // written in its repaired form, as a byte that continues nothing would force it out, and the
    // processor starts afresh. False only when a write to out fails.
    bool Finish(BinMem& out);

    // A filter for FilterStream::Open with a fresh processor: data blocks, and the last block
    // (then what is held is written out); any other operation gives null. The output is reopened
    // for each block and returned at its start.
    static FilterStream::TFilter CreateXMLErrFilter();

    int32 m_nState = eText;
    TCandidate m_Candidates[XMLErrProcessor_constants::kXMLEntityCount] = {};
    uint32 m_nCandidates = 0;
    unsigned char m_Held[3] = {};
    // Digits written since "&#" or "&#x" (an "x" opens a hexadecimal reference only before any).
    uint32 m_nDigits = 0;
    // A TSection value, followed on the bytes written (a dropped byte can join a marker).
    int32 m_nSection = eMarkup;
    // Characters of "<![CDATA[" and of "<!--" matched by the last bytes written (markup only).
    uint32 m_nCDataOpen = 0;
    uint32 m_nCommentOpen = 0;
    // "]" (CDATA) or "-" (comment) written in a row, at most two: the end marker needs only ">".
    uint32 m_nCloseMarks = 0;

private:
    // One byte in the current state; a byte the state cannot take is handed back through retry
    // to be processed again from plain text.
    bool Step(unsigned char c, BinMem& out, bool& retry);
    bool StepReference(unsigned char c, BinMem& out, bool& retry);
    // An invalid UTF-8 sequence: the lead byte becomes its Latin-1 character, and the held bytes
    // after it go through plain-text processing again (the caller retries the byte that broke it).
    bool RejectSequence(unsigned int held, BinMem& out);
    // An "&" that opens no reference of the table: "&amp;" and the characters matched after it.
    bool EndBareAmpersand(BinMem& out);
    // A numeric reference ended by something else than ";": its ";".
    bool EndNumericReference(BinMem& out);
    // Writes bytes and follows them into and out of CDATA sections and comments.
    bool Emit(unsigned char c, BinMem& out);
    bool Emit(const void* bytes, unsigned long n, BinMem& out);
    // A byte from 0x80 up as its Latin-1 character in UTF-8; the C1 controls are dropped.
    bool EmitLatin1(unsigned char c, BinMem& out);
    void Follow(unsigned char c);
    // No marker is partly matched: a run of bytes that cannot start one may be copied unseen.
    bool MarkersIdle() const { return m_nCDataOpen == 0 && m_nCommentOpen == 0 && m_nCloseMarks == 0; }
};

} // namespace pz
