#include <Platform/XML/XMLErrProcessor.h>

#include <cstring>

namespace pz {

namespace xmlerrprocessor_detail {

using namespace XMLErrProcessor_constants;

// Bytes that plain text passes unchanged: tab, line feed, carriage return and printable ASCII
// without "&".
struct TPlainTable {
    bool plain[256];
    constexpr TPlainTable() : plain()
    {
        for (int c = 0x20; c < 0x7F; ++c)
            plain[c] = c != '&';
        plain[0x09] = plain[0x0A] = plain[0x0D] = true;
    }
};
constexpr TPlainTable kPlain;

// The bytes that plain text copies in one run without looking, by section: none can start the
// marker the section waits for ("<" of an opening in markup, "]" or "-" of an end), and inside a
// section "&" is text.
struct TRunTables {
    bool run[3][256];
    constexpr TRunTables() : run()
    {
        for (int c = 0; c < 256; ++c) {
            run[XMLErrProcessor::eMarkup][c] = kPlain.plain[c] && c != '<';
            run[XMLErrProcessor::eCData][c] = (kPlain.plain[c] || c == '&') && c != ']';
            run[XMLErrProcessor::eComment][c] = (kPlain.plain[c] || c == '&') && c != '-';
        }
    }
};
constexpr TRunTables kRuns;
// By section, the byte that begins the marker it waits for, and the one that must follow it
// ("<!" opens both sections; "]>" and "->" end them when a mark precedes).
constexpr unsigned char kMarkerFirst[3] = {'<', ']', '-'};
constexpr unsigned char kMarkerSecond[3] = {'!', '>', '>'};

constexpr char kCDataOpen[] = "<![CDATA[";
constexpr uint32 kCDataOpenLength = sizeof(kCDataOpen) - 1;
constexpr char kCommentOpen[] = "<!--";
constexpr uint32 kCommentOpenLength = sizeof(kCommentOpen) - 1;

// The next count of an opening marker matched by the bytes written: "<" occurs only at the start
// of either, so a mismatch starts again at that byte.
inline uint32 NextOpen(const char* marker, uint32 matched, unsigned char c)
{
    if (static_cast<unsigned char>(marker[matched]) == c)
        return matched + 1;
    return c == '<' ? 1 : 0;
}

inline bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The second bytes a lead byte allows in well-formed UTF-8: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
inline bool IsValidSecond(unsigned char lead, unsigned char c)
{
    switch (lead) {
    case 0xE0:
        return c >= 0xA0 && c <= 0xBF;
    case 0xED:
        return c >= 0x80 && c <= 0x9F;
    case 0xF0:
        return c >= 0x90 && c <= 0xBF;
    case 0xF4:
        return c >= 0x80 && c <= 0x8F;
    default:
        return IsContinuation(c);
    }
}

inline bool Put(BinMem& out, const void* bytes, unsigned long n) { return n == 0 || out.Write(bytes, n) == n; }

} // namespace xmlerrprocessor_detail

using namespace xmlerrprocessor_detail;

void XMLErrProcessor::Follow(unsigned char c)
{
    if (m_nSection == eMarkup) {
        m_nCDataOpen = NextOpen(kCDataOpen, m_nCDataOpen, c);
        m_nCommentOpen = NextOpen(kCommentOpen, m_nCommentOpen, c);
        if (m_nCDataOpen == kCDataOpenLength || m_nCommentOpen == kCommentOpenLength) {
            m_nSection = m_nCDataOpen == kCDataOpenLength ? eCData : eComment;
            m_nCDataOpen = m_nCommentOpen = 0;
        }
        return;
    }
    if (c == (m_nSection == eCData ? ']' : '-')) {
        // "]]]>" ends a section too: only the last two marks count.
        if (m_nCloseMarks < 2)
            ++m_nCloseMarks;
        return;
    }
    if (c == '>' && m_nCloseMarks == 2)
        m_nSection = eMarkup;
    m_nCloseMarks = 0;
}

bool XMLErrProcessor::Emit(unsigned char c, BinMem& out)
{
    Follow(c);
    return out.Write(c);
}

bool XMLErrProcessor::Emit(const void* bytes, unsigned long n, BinMem& out)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (unsigned long i = 0; i < n; ++i)
        Follow(p[i]);
    return Put(out, bytes, n);
}

// A byte from 0x80 up read as its Latin-1 character, in UTF-8; the C1 controls (0x80 to 0x9F)
// are dropped.
bool XMLErrProcessor::EmitLatin1(unsigned char c, BinMem& out)
{
    if (c < 0xA0)
        return true;
    const unsigned char bytes[2] = {static_cast<unsigned char>(c < 0xC0 ? 0xC2 : 0xC3),
                                    static_cast<unsigned char>(c < 0xC0 ? c : c - 0x40)};
    return Emit(bytes, 2, out);
}

bool XMLErrProcessor::ProcessChar(unsigned char c, BinMem& out)
{
    for (;;) {
        bool retry = false;
        if (!Step(c, out, retry))
            return false;
        if (!retry)
            return true;
    }
}

bool XMLErrProcessor::ProcessBlock(const unsigned char* data, unsigned long n, BinMem& out)
{
    unsigned long i = 0;
    while (i < n) {
        if (m_nState == eText && MarkersIdle()) {
            // Runs of plain text are copied in one write: nearly all of a document is such a run.
            // None of their bytes can begin a marker, so they leave the section as it is. The
            // first byte of a marker belongs to the run when the byte after it is plain and
            // cannot continue the marker ("<a", "]x"): every tag would end a run otherwise.
            const bool* run = kRuns.run[m_nSection];
            const unsigned char first = kMarkerFirst[m_nSection], second = kMarkerSecond[m_nSection];
            unsigned long end = i;
            for (;;) {
                while (end < n && run[data[end]])
                    ++end;
                if (end + 1 < n && data[end] == first && run[data[end + 1]] && data[end + 1] != second) {
                    end += 2;
                    continue;
                }
                break;
            }
            if (!Put(out, data + i, end - i))
                return false;
            i = end;
            if (i == n)
                break;
        }
        if (!ProcessChar(data[i++], out))
            return false;
    }
    return true;
}

bool XMLErrProcessor::Step(unsigned char c, BinMem& out, bool& retry)
{
    switch (m_nState) {
    case eText:
        // In a CDATA section or a comment an "&" is text, not the start of a reference.
        if (kPlain.plain[c] || (c == '&' && m_nSection != eMarkup))
            return Emit(c, out);
        if (c == '&') {
            for (uint32 i = 0; i < kXMLEntityCount; ++i)
                m_Candidates[i] = TCandidate{i, 1, kXMLEntities[i].length};
            m_nCandidates = kXMLEntityCount;
            m_nState = eReference;
            return true;
        }
        if (c < 0xC2 || c > 0xF4)
            return EmitLatin1(c, out); // controls and DEL drop out here too (below 0xA0)
        m_Held[0] = c;
        m_nState = eLead;
        return true;

    case eReference:
        return StepReference(c, out, retry);

    case eDecimal:
    case eHex: {
        const bool digit = (c >= '0' && c <= '9') ||
                           (m_nState == eHex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
        if (digit) {
            ++m_nDigits;
            return Emit(c, out);
        }
        if (c == ';') {
            m_nState = eText;
            return Emit(c, out);
        }
        if (c == 'x' && m_nState == eDecimal && m_nDigits == 0) {
            m_nState = eHex;
            return Emit(c, out);
        }
        // An unterminated reference gets its ";" before the byte that ended it.
        retry = true;
        return EndNumericReference(out);
    }

    case eLead: {
        const unsigned char lead = m_Held[0];
        if (!IsValidSecond(lead, c))
            return RejectSequence(0, out) && (retry = true);
        if (lead <= 0xDF) {
            m_nState = eText;
            // U+0080 to U+009F, the C1 controls, are dropped as their one-byte forms are.
            if (lead == 0xC2 && c <= 0x9F)
                return true;
            const unsigned char bytes[2] = {lead, c};
            return Emit(bytes, 2, out);
        }
        m_Held[1] = c;
        m_nState = eSecond;
        return true;
    }

    case eSecond: {
        if (!IsContinuation(c))
            return RejectSequence(1, out) && (retry = true);
        const unsigned char lead = m_Held[0];
        if (lead <= 0xEF) {
            m_nState = eText;
            // U+FFFE and U+FFFF are no XML characters.
            if (lead == 0xEF && m_Held[1] == 0xBF && c >= 0xBE)
                return true;
            const unsigned char bytes[3] = {lead, m_Held[1], c};
            return Emit(bytes, 3, out);
        }
        m_Held[2] = c;
        m_nState = eThird;
        return true;
    }

    case eThird: {
        if (!IsContinuation(c))
            return RejectSequence(2, out) && (retry = true);
        m_nState = eText;
        const unsigned char bytes[4] = {m_Held[0], m_Held[1], m_Held[2], c};
        return Emit(bytes, 4, out);
    }
    }
    // A state no step sets: start again from plain text.
    m_nState = eText;
    retry = true;
    return true;
}

bool XMLErrProcessor::StepReference(unsigned char c, BinMem& out, bool& retry)
{
    uint32 i = 0;
    while (i < m_nCandidates) {
        TCandidate& k = m_Candidates[i];
        const TEntity& entity = kXMLEntities[k.entity];
        if (static_cast<unsigned char>(entity.text[k.matched]) == c) {
            if (++k.matched == k.length) {
                const uint32 which = k.entity;
                m_nCandidates = 0;
                m_nDigits = 0;
                m_nState = which == 5 ? eDecimal : which == 6 ? eHex : eText;
                return Emit(entity.text, entity.length, out);
            }
            ++i;
            continue;
        }
        if (m_nCandidates == 1) {
            // No reference of the table: the "&" was a bare one. What followed it is text.
            retry = true;
            return EndBareAmpersand(out);
        }
        std::memmove(&m_Candidates[i], &m_Candidates[i + 1], (m_nCandidates - i - 1) * sizeof(TCandidate));
        --m_nCandidates;
    }
    return true;
}

bool XMLErrProcessor::RejectSequence(unsigned int held, BinMem& out)
{
    // The lead byte is Latin-1 text; the bytes held after it are continuation bytes, which plain
    // text also reads as Latin-1. The byte that broke the sequence is the caller's to retry.
    m_nState = eText;
    if (!EmitLatin1(m_Held[0], out))
        return false;
    for (unsigned int i = 1; i <= held; ++i)
        if (!EmitLatin1(m_Held[i], out))
            return false;
    return true;
}

bool XMLErrProcessor::EndBareAmpersand(BinMem& out)
{
    // Every live candidate has matched the same bytes: the first one tells them.
    const TCandidate& k = m_Candidates[0];
    m_nCandidates = 0;
    m_nState = eText;
    return Emit("&amp;", 5, out) && Emit(kXMLEntities[k.entity].text + 1, k.matched - 1, out);
}

bool XMLErrProcessor::EndNumericReference(BinMem& out)
{
    m_nState = eText;
    return Emit(static_cast<unsigned char>(';'), out);
}

bool XMLErrProcessor::Finish(BinMem& out)
{
    bool ok = true;
    switch (m_nState) {
    case eReference:
        ok = EndBareAmpersand(out);
        break;
    case eDecimal:
    case eHex:
        ok = EndNumericReference(out);
        break;
    case eLead:
    case eSecond:
    case eThird:
        ok = RejectSequence(static_cast<unsigned int>(m_nState - eLead), out);
        break;
    default:
        break;
    }
    *this = XMLErrProcessor();
    return ok;
}

FilterStream::TFilter XMLErrProcessor::CreateXMLErrFilter()
{
    shared_ptr<XMLErrProcessor> processor = make_shared<XMLErrProcessor>();
    shared_ptr<BinMem> output = make_shared<BinMem>();
    if (!processor || !output)
        return FilterStream::TFilter();
    return FilterStream::TFilter([processor, output](BinMem& block, FilterStream::TFilterOp op) -> BinMem* {
        if (op != FilterStream::eFilterData && op != FilterStream::eFilterLast)
            return nullptr;
        const unsigned long size = static_cast<unsigned long>(block.GetSize());
        if (!output->Open(size, true))
            return nullptr;
        if (size && !processor->ProcessBlock(block.GetBuffer(), size, *output))
            return nullptr;
        // Nothing follows the last block: what is held back is written now, not lost.
        if (op == FilterStream::eFilterLast && !processor->Finish(*output))
            return nullptr;
        output->SeekStart();
        return output.get();
    });
}

} // namespace pz
