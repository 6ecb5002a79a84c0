#pragma once
// The struct encoder's write cursor: bytes go straight into a window lent by the host stream
// (GetWriteBuff), so writing costs no stream call until the window is full. The unfilled rest of
// the last window is given back (Rollback) when the cursor is released, so the host's content ends
// exactly after the last byte written; whatever followed the starting position is cut.
//
//   host:  ... written | m_cur ..... m_end | (nothing: the window reaches the stream's end)
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <cstring>
#include <typeinfo>

namespace pz {

class _CBStream {
public:
    // A cursor over out (not owned), holding no window yet.
    explicit _CBStream(Stream* out) : m_cur(nullptr), m_end(nullptr), m_out(out) {}
    _CBStream(const _CBStream&) = delete;
    _CBStream& operator=(const _CBStream&) = delete;
    // Gives the unfilled window back.
    ~_CBStream() { rollback(); }

    // One byte; false when the host gives no room.
    bool write(unsigned char byte)
    {
        if (m_cur == m_end && !nextWindow(0))
            return false;
        *m_cur++ = byte;
        return true;
    }
    // n bytes, window by window, each asked for with the count still to copy; false when the host
    // gives no room (the bytes copied before stay).
    bool write(const unsigned char* bytes, unsigned long n)
    {
        if (n <= static_cast<unsigned long>(m_end - m_cur)) {
            if (n) // an empty copy may come with a null source
                std::memcpy(m_cur, bytes, n);
            m_cur += n;
            return true;
        }
        return writeAcross(bytes, n);
    }
    // n bytes of source read from its start straight into the windows; false when the source
    // delivers fewer or the host gives no room.
    bool write(Stream& source, unsigned long n);
    // Room left in the window.
    unsigned long room() const { return static_cast<unsigned long>(m_end - m_cur); }
    // Gives the unfilled part of the window back to the host and drops the window. In the header:
    // every record written ends with it.
    bool rollback()
    {
        bool ok = true;
        if (m_out && m_end != m_cur) {
            const long unfilled = static_cast<long>(m_end - m_cur);
            ok = &typeid(*m_out) == &typeid(BinMem) ? static_cast<BinMem*>(m_out)->BinMem::Rollback(unfilled)
                                                    : m_out->Rollback(unfilled);
        }
        m_cur = m_end = nullptr;
        return ok;
    }

    unsigned char* m_cur; // next free byte of the window
    unsigned char* m_end; // just past the window; equal to m_cur when there is no room
    Stream* m_out;        // the host
    StringA m_text;       // the UTF-8 form of a wide text while it is written; keeps its capacity

private:
    // Asks the host for a window of n bytes (0: any room).
    bool nextWindow(unsigned long n);
    bool writeAcross(const unsigned char* bytes, unsigned long n);
    template <class Fill> bool fillWindows(unsigned long n, Fill fill);
};

} // namespace pz
