/*
 * Serves a fixed text to tests through the stream interface, with one position that Read,
 * GetReadBuff and the seeks all move. The stream owns its text, so a lent view stays valid as long
 * as the stream does; writing and resizing are refused.
 */
#pragma once
// A read-only stream over a text that either lends its bytes in views of a chosen size or, with a
// view size of 0, only copies them out through Read (as a file does).
#include <Platform/IO/StreamBase.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace qortest {

class TextStream : public pz::Stream {
public:
    TextStream(std::string text, unsigned long viewSize) : m_Text(std::move(text)), m_nView(viewSize) {}
    // Counts calls of Read, including one at the end that returns 0; lent views are not counted.
    unsigned long reads = 0;

    void Close() override {}
    long GetSize() const override { return static_cast<long>(m_Text.size()); }
    bool SetSize(long) override { return false; }
    // Accepts positions from 0 to the size inclusive and leaves the position alone when it
    // refuses.
    bool Seek(long offset, PSeekPos origin) override
    {
        const long base = origin == eSeekStart ? 0 : origin == eSeekCurrent ? m_nPos : GetSize();
        if (base + offset < 0 || base + offset > GetSize())
            return false;
        m_nPos = base + offset;
        return true;
    }
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    long Tell() const override { return m_nPos; }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    unsigned long Read(void* dst, unsigned long n) override
    {
        ++reads;
        n = std::min<unsigned long>(n, m_Text.size() - m_nPos);
        std::memcpy(dst, m_Text.data() + m_nPos, n);
        m_nPos += static_cast<long>(n);
        return n;
    }
    // Returns 0 at the end or with a view size of 0. A max of 0 sets no further limit: 10 bytes
    // with a view size of 7 give 7, 3, then 0.
    unsigned long GetReadBuff(unsigned char** out, unsigned long max) override
    {
        unsigned long n = std::min<unsigned long>(m_nView, m_Text.size() - m_nPos);
        if (max && n > max)
            n = max;
        *out = reinterpret_cast<unsigned char*>(&m_Text[0]) + m_nPos;
        m_nPos += static_cast<long>(n);
        return n;
    }
    unsigned long Write(const void*, unsigned long) override { return 0; }
    bool CopyTo(pz::Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(pz::Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return true; }
    int GetType() const override { return eFileStream; }

private:
    std::string m_Text;
    unsigned long m_nView;
    long m_nPos = 0;
};

} // namespace qortest
