#pragma once
// pz::MD5: the message digest of RFC 1321 over bytes, a C stdio file or a file named by path. The
// DOS form drops every CR directly before an LF, so that a text file gives one digest whichever
// line ends it was stored with.
#include <Platform/Types.h>
#include <cstdio>

namespace pz {
class StringABase;
class StringW;

class MD5 {
public:
    MD5();
    // init(), update(file, false), finalize(); the file is closed.
    explicit MD5(FILE* file);

    // Back to the empty message, not finalised.
    void init();
    void reset() { init(); }

    // Adds bytes to the message; ignored once finalised.
    void update(const uint8* data, uint32 len);
    // Reads the file to its end (in the DOS form when dosForm) and closes it with fclose. A null
    // file adds nothing.
    void update(FILE* file, bool dosForm);
    // Reads the file at path; false when it cannot be opened or a read fails (what was read
    // before stays added).
    bool update(const StringW& path, bool dosForm);

    // Pads and fixes the digest; further input is ignored. Nothing on a finalised object.
    void finalize();
    // Finalises if needed; out becomes the 16 raw digest bytes (which may hold zeros).
    void finalize(StringABase& out);
    // The 16 digest bytes; false, nothing written, before finalisation.
    bool raw_digest(uint8* out) const;
    // 32 lower-case hexadecimal digits and a terminator (33 bytes); only the terminator before
    // finalisation.
    void hex_digest(char* out) const;
    bool is_finalized() const { return finalized; }

    // RFC 1321's Encode and Decode: 32-bit words to and from len little-endian bytes.
    static void encode(uint8* out, const uint32* in, uint32 len);
    static void decode(uint32* out, const uint8* in, uint32 len);
    // The compression of one 64-byte block into state; asserts "!finalized" on a finalised object.
    void transform(const uint8* block);

    // Drops every CR directly followed by an LF within len bytes; len receives the new length.
    static void skipDOSFrm(uint8* data, int& len);

private:
    // Adds a piece read from a file, in the DOS form when dosForm. A CR that ends a piece waits
    // in m_bPendingCR, so that a CR LF split between two pieces is reduced like any other.
    void updatePiece(uint8* data, int len, bool dosForm);
    // Adds the CR held back at the end of the last piece.
    void flushPendingCR();

    uint32 state[4];
    uint32 count[2]; // message bits, low word first
    uint8 buffer[64];
    uint8 digest[16];
    bool finalized;
    bool m_bPendingCR = false;
};

} // namespace pz
