#pragma once
// pz::dbreadwindow: the stream a table hands to a record's read when its database is a file
// opened read-only. A record is read in many small pieces (a count, then its units, field by
// field); each of them is a locked call on the file stream, while the window serves them from
// one read of the file. Positions, size and seeks are the file's own, and bytes already read are
// read again once a record (or a seek) goes back before the place where the previous read ended,
// as the file stream does after a seek back. A record further on within the bytes read ahead is
// served without a call on the file stream.
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class dbreadwindow : public Stream {
public:
    // The most bytes of the file read at once; reads of at least this size go to the caller's
    // memory. Below the file stream's own direct reads (4 KiB): a refill comes out of that
    // stream's window, which the table's node reads share. A refill after a jump asks for the
    // least, one that goes on where the last ended for twice as much: records read out of order
    // take little more of that window than they use, a run of records soon takes it whole.
    static constexpr unsigned long kWindowSize = 4000;
    static constexpr unsigned long kFirstFill = 256;

    dbreadwindow() = default;
    dbreadwindow(const dbreadwindow&) = delete;
    dbreadwindow& operator=(const dbreadwindow&) = delete;

    // Stands at pos of host (which it does not own); false when the host refuses that seek.
    bool start(Stream& host, long pos);
    // Forgets the host and its bytes.
    void reset();

    using Stream::Read;
    using Stream::Write;

    void Close() override {}
    long GetSize() const override { return m_pHost ? m_pHost->GetSize() : -1; }
    // A reading view: nothing is written through it.
    bool SetSize(long) override { return false; }
    bool Reserve(long) override { return false; }
    bool Seek(long offset, PSeekPos origin) override;
    bool SeekStart() override { return Seek(0, eSeekStart); }
    bool SeekEnd() override { return Seek(0, eSeekEnd); }
    long Tell() const override { return m_pHost ? m_nPos : -1; }
    bool Skip(long n) override { return Seek(n, eSeekCurrent); }
    unsigned long Read(void* dst, unsigned long n) override;
    unsigned long Write(const void*, unsigned long) override { return 0; }
    bool CopyTo(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool CopyFrom(Stream&, unsigned long, unsigned long, unsigned long) override { return false; }
    bool IsOpen() const override { return m_pHost && m_pHost->IsOpen(); }
    int GetType() const override { return m_pHost ? m_pHost->GetType() : eFileStream; }

private:
    // Moves to target of the host; a target before the position (where the last read ended)
    // drops the bytes: they may have changed in the file since.
    bool moveTo(long target);
    // Whether the bytes read ahead hold the one at pos.
    bool holds(long pos) const;

    Stream* m_pHost = nullptr;
    long m_nPos = 0;
    vector<unsigned char> m_Bytes;
    long m_nBytesPos = 0;
    unsigned long m_nBytesLen = 0;
    unsigned long m_nFill = kFirstFill;
    // Where this window left the host's position (-1: unknown). Within one record's read nobody
    // else moves it; between records the table's node reads may.
    long m_nHostPos = -1;
};

} // namespace pz
