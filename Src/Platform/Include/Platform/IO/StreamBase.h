#pragma once
// The abstract byte stream behind every file, memory buffer and filtered stream. A concrete stream
// supplies the raw operations; the scans, typed reads and writes and comparisons are built on them.
// Typed values are stored in the host's (little-endian) byte order; strings as a 32-bit count of
// the characters before the first NUL followed by those characters, without terminator.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/System.h>

namespace pz {

class Stream : public pzAlloc {
public:
    enum PSeekPos { eSeekStart = 0, eSeekCurrent = 1, eSeekEnd = 2 };
    // The kinds GetType answers; kind 1 holds its whole content in one block from its first byte.
    enum PStreamTypes { eFileStream = 0, eMemStream = 1, eClusterStream = 3, eFileReader = 4, eFilterStream = 7 };

    // The order of the virtual operations is part of the interface: keep it.
    virtual ~Stream();
    virtual void Close() = 0;
    virtual long GetSize() const = 0;
    virtual bool SetSize(long size) = 0;
    // Grows the stream by n bytes at its end (the new bytes are zero); the position ends there.
    virtual bool Reserve(long n);
    virtual bool Seek(long offset, PSeekPos origin) = 0;
    virtual bool SeekStart() = 0;
    virtual bool SeekEnd() = 0;
    virtual long Tell() const = 0;
    virtual bool Skip(long n) = 0;
    // Raw transfer: the bytes delivered or accepted; fewer at the end of the data or of the room.
    virtual unsigned long Read(void* dst, unsigned long n) = 0;
    virtual unsigned long Write(const void* src, unsigned long n) = 0;

    // Appends the characters before the first delimiter to out (not emptied) and stops on the
    // delimiter, unread. A set of one or two characters also stops at NUL. Returns the count appended.
    virtual unsigned int ReadUntil(StringA& out, const char* delimiters, bool* found);
    virtual unsigned int ReadUntil(StringW& out, const char16_t* delimiters, bool* found);
    // Skips characters of the set (sets of one or two also take NUL); returns the count skipped.
    virtual unsigned int SkipAll(const char* set);
    virtual unsigned int SkipAll(const char16_t* set);
    // Stops on the next character of the set or NUL; false at the end of the data.
    virtual bool Find(const char* set);
    virtual bool Find(const char16_t* set);
    // The next non-empty line without its terminator; false when no character is left.
    virtual bool ReadLine(StringA& out);
    virtual bool ReadLine(StringW& out);
    // As ReadLine, but an unterminated line is refused: the stream goes back to its start and
    // out keeps the fragment.
    virtual bool ReadWholeLine(StringA& out);
    virtual bool ReadWholeLine(StringW& out);
    // Gives back the last n bytes: SetSize(Tell() - n).
    virtual bool Rollback(long n);

    // Typed reads: false when fewer bytes than the width (or than a string's count) came.
    virtual bool Read(char& v);
    virtual bool Read(signed char& v);
    virtual bool Read(unsigned char& v);
    virtual bool Read(short& v);
    virtual bool Read(unsigned short& v);
    virtual bool Read(int& v);
    virtual bool Read(unsigned int& v);
    virtual bool Read(long& v);
    virtual bool Read(unsigned long& v);
    virtual bool Read(float& v);
    virtual bool Read(double& v);
    // A counted string into dst of capacity characters, terminator included; false, with nothing
    // stored and the count given back, when the count does not fit. The capacity comes first so
    // that a raw byte read into a char buffer can never resolve here.
    virtual bool Read(unsigned long capacity, char* dst);
    virtual bool Read(unsigned long capacity, char16_t* dst);
    virtual bool Read(StringA& v);
    virtual bool Read(StringW& v);

    // Typed writes: true when every byte was taken.
    virtual bool Write(char v);
    virtual bool Write(signed char v);
    virtual bool Write(unsigned char v);
    virtual bool Write(short v);
    virtual bool Write(unsigned short v);
    virtual bool Write(int v);
    virtual bool Write(unsigned int v);
    virtual bool Write(const long& v);
    virtual bool Write(const unsigned long& v);
    virtual bool Write(float v);
    virtual bool Write(double v);
    // Bare text, no count and no terminator; the pointer must not be null.
    virtual bool Write(const char* v);
    virtual bool Write(const char16_t* v);
    // Counted strings.
    virtual bool Write(const StringA& v);
    virtual bool Write(const StringW& v);

    // A writable window of up to n bytes (0: whatever the stream can give, at most kAnyRoomWindow)
    // at the position, which moves past it; returns its size, 0 when the stream has no direct
    // buffer.
    virtual unsigned long GetWriteBuff(unsigned char** out, unsigned long n);
    // The most a window asked for with any room gives. A stream clears the bytes a window adds to
    // its content, and writers give back what they did not fill at every record (Rollback): a
    // window of all the room left would clear the whole buffer once per record.
    static constexpr unsigned long kAnyRoomWindow = 256;
    // Up to n bytes of content (0: all that is left) without copying; the position moves past them.
    virtual unsigned long GetReadBuff(unsigned char** out, unsigned long n);
    // Raw transfer of units of unitSize bytes stored in the given order. EndianWrite swaps the
    // caller's buffer in place when the order is not the host's.
    virtual unsigned long EndianRead(void* dst, unsigned long n, unsigned int unitSize, System::PEndianTypes order);
    virtual unsigned long EndianWrite(void* src, unsigned long n, unsigned int unitSize, System::PEndianTypes order);
    // n bytes (0: to the end of the source) between this stream and another.
    virtual bool CopyTo(Stream& dst, unsigned long srcPos, unsigned long dstPos, unsigned long n) = 0;
    virtual bool CopyFrom(Stream& src, unsigned long srcPos, unsigned long dstPos, unsigned long n) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsEOF() const;
    virtual int GetType() const = 0;

    // Counted strings into arrays, whose size is the capacity.
    template <std::size_t N> bool Read(char (&dst)[N]) { return Read(static_cast<unsigned long>(N), dst); }
    template <std::size_t N> bool Read(char16_t (&dst)[N]) { return Read(static_cast<unsigned long>(N), dst); }

    // Appends n bytes of data and zeros up to total bytes at the end of the stream.
    bool ReserveAndWrite(unsigned long total, void* data, unsigned long n);
    // Same content; both positions are restored afterwards.
    bool operator==(const Stream& other) const;
    bool operator!=(const Stream& other) const { return !(*this == other); }
};

// Byte-for-byte comparison of the whole contents; the positions are left where it ended.
bool CompareStreams(Stream& stream1, Stream& stream2);

} // namespace pz
