#pragma once
// Writers of the provider info record and of overlay-info chunks for tests, seeds and benchmarks:
// the record through the struct encoder, the chunks as marker, 64-bit length and body. They
// share nothing with the readers.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Types.h>

#include <cstring>
#include <string>
#include <vector>

namespace qortest {

using InfoBytes = std::vector<unsigned char>;

// The fields of one provider info record; an absent field is not written.
struct InfoRecordFields {
    bool hasTime = false;
    uint64 datasetTimeMs = 0;
    bool hasValidity = false;
    uint32 validitySec = 0;
    bool hasCustom = false;
    InfoBytes custom; // written even when empty, as a zero-length field
    bool hasHash = false;
    bool hashValidation = false;
    // An unknown varint field (number 9) written first, to be skipped.
    bool withUnknown = false;
};

inline InfoBytes InfoBytesOf(pz::StructEncoder& enc)
{
    enc.commit();
    const pz::BinMem& mem = enc.GetMem();
    return InfoBytes(mem.GetBuffer(), mem.GetBuffer() + mem.GetSize());
}

// The record in group mode: 03, fields in the order 9, 2, 4, 3, 1 (not by number, as any order is
// valid), 04. Empty when the encoder fails.
inline InfoBytes WriteInfoRecord(const InfoRecordFields& f)
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    bool ok = enc.begin();
    if (f.withUnknown)
        ok = ok && enc.encode<unsigned int>(9, 77u);
    if (f.hasValidity)
        ok = ok && enc.encode<unsigned int>(2, f.validitySec);
    if (f.hasHash)
        ok = ok && enc.encode<bool>(4, f.hashValidation);
    InfoBytes tail;
    if (f.hasCustom && !f.custom.empty()) {
        pz::BinMem custom(const_cast<unsigned char*>(f.custom.data()), static_cast<unsigned long>(f.custom.size()),
                          false);
        ok = ok && enc.encode<pz::BinMem>(3, custom);
    }
    if (f.hasTime)
        ok = ok && enc.encode<unsigned long>(1, f.datasetTimeMs);
    ok = ok && enc.end();
    if (!ok)
        return InfoBytes();
    InfoBytes out = InfoBytesOf(enc);
    if (f.hasCustom && f.custom.empty()) {
        // The encoder leaves an empty blob out; a server may still send one: key 1A, length 0.
        out.insert(out.end() - 1, {0x1A, 0x00});
    }
    return out;
}

// The "sres" body: one record with the zig-zag fields 1 and 2.
inline InfoBytes WriteStorageSettingsBody(int64 mediumTileSize, int64 storageSize)
{
    pz::StructEncoder enc{pz::shared_ptr<pz::Stream>()};
    if (!(enc.begin() && enc.encode<long>(1, mediumTileSize) && enc.encode<long>(2, storageSize) && enc.end()))
        return InfoBytes();
    return InfoBytesOf(enc);
}

// One overlay-info chunk appended to out: the four marker letters, the body length as 64-bit
// little-endian (declared, which a test may make differ from the body), the body.
inline void AppendInfoChunk(InfoBytes& out, const char (&marker)[5], const InfoBytes& body, uint64 declared)
{
    out.insert(out.end(), marker, marker + 4);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<unsigned char>(declared >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}
inline void AppendInfoChunk(InfoBytes& out, const char (&marker)[5], const InfoBytes& body)
{
    AppendInfoChunk(out, marker, body, body.size());
}

// A custom block with an "ores" chunk of filler bytes (padding bytes of it) before the "sres" one.
inline InfoBytes WriteStorageCustomBlock(int64 mediumTileSize, size_t padding = 0)
{
    InfoBytes block;
    if (padding)
        AppendInfoChunk(block, "ores", InfoBytes(padding, 0x5A));
    AppendInfoChunk(block, "sres", WriteStorageSettingsBody(mediumTileSize, 0));
    return block;
}

} // namespace qortest
