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

inline bool Put(BinMem& out, unsigned char c) { return out.Write(c); }
inline bool Put(BinMem& out, const void* bytes, unsigned long n) { return n == 0 || out.Write(bytes, n) == n; }

// A byte from 0x80 up read as its Latin-1 character, in UTF-8; the C1 controls (0x80 to 0x9F)
// are dropped.
inline bool PutLatin1(BinMem& out, unsigned char c)
{
    if (c < 0xA0)
        return true;
    const unsigned char bytes[2] = {static_cast<unsigned char>(c < 0xC0 ? 0xC2 : 0xC3),
                                    static_cast<unsigned char>(c < 0xC0 ? c : c - 0x40)};
    return Put(out, bytes, 2);
}

} // namespace xmlerrprocessor_detail

using namespace xmlerrprocessor_detail;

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
        if (m_nState == eText) {
            // Runs of plain text are copied in one write: nearly all of a document is such a run.
            unsigned long end = i;
            while (end < n && kPlain.plain[data[end]])
                ++end;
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
        if (kPlain.plain[c])
            return Put(out, c);
        if (c == '&') {
            for (uint32 i = 0; i < kXMLEntityCount; ++i)
                m_Candidates[i] = TCandidate{i, 1, kXMLEntities[i].length};
            m_nCandidates = kXMLEntityCount;
            m_nState = eReference;
            return true;
        }
        if (c < 0xC2 || c > 0xF4)
            return PutLatin1(out, c); // controls and DEL drop out here too (below 0xA0)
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
            return Put(out, c);
        }
        if (c == ';') {
            m_nState = eText;
            return Put(out, c);
        }
        if (c == 'x' && m_nState == eDecimal && m_nDigits == 0) {
            m_nState = eHex;
            return Put(out, c);
        }
        // An unterminated reference gets its ";" before the byte that ended it.
        m_nState = eText;
        retry = true;
        return Put(out, static_cast<unsigned char>(';'));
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
            return Put(out, bytes, 2);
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
            return Put(out, bytes, 3);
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
        return Put(out, bytes, 4);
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
                return Put(out, entity.text, entity.length);
            }
            ++i;
            continue;
        }
        if (m_nCandidates == 1) {
            // No reference of the table: the "&" was a bare one. What followed it is text.
            m_nCandidates = 0;
            m_nState = eText;
            retry = true;
            return Put(out, "&amp;", 5) && Put(out, entity.text + 1, k.matched - 1);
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
    if (!PutLatin1(out, m_Held[0]))
        return false;
    for (unsigned int i = 1; i <= held; ++i)
        if (!PutLatin1(out, m_Held[i]))
            return false;
    return true;
}

FilterStream::TFilter XMLErrProcessor::CreateXMLErrFilter()
{
    shared_ptr<XMLErrProcessor> processor = make_shared<XMLErrProcessor>();
    shared_ptr<BinMem> output = make_shared<BinMem>();
    if (!processor || !output)
        return FilterStream::TFilter();
    return FilterStream::TFilter([processor, output](BinMem& block, FilterStream::TFilterOp op) -> BinMem* {
        if (op != FilterStream::eFilterData)
            return nullptr;
        const unsigned long size = static_cast<unsigned long>(block.GetSize());
        if (!output->Open(size, true))
            return nullptr;
        if (size && !processor->ProcessBlock(block.GetBuffer(), size, *output))
            return nullptr;
        output->SeekStart();
        return output.get();
    });
}

} // namespace pz
