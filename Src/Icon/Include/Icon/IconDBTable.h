#pragma once
// The "icons" table of an icon database file and its records. One record per key, the key the
// icon uid as a signed 32-bit integer; the table header carries the icon extra header:
//
//   +0 "pomret" | +6 i32 version (1) | +10 i32 0 (unused) | +14 u32 0 | +18 u32 0
//
// Record:  u8 kind (version << 4 | image type) | [i32 width | i32 height] | u32 n | n bytes
// The size fields are there only at version 1 for image types other than 5 (CVG), whose size
// is read from the CVG data itself.
#include <Icon/ImageType.h>
#include <Platform/Containers/Database/dbtable.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Envelope.h>

namespace icon {
namespace DB {

// Records are read and written only through the two explicit record objects below.
class RecordBase : public pz::dbrecord {
public:
    static const unsigned char kVersion = 1;
    // Whether a record of this kind byte carries width and height.
    static bool HasSize(unsigned char kind) { return (kind >> 4) == kVersion && (kind & 0x0F) != eImageCVG; }
};

// An icon to be stored: the bytes are copied from the start of a borrowed stream.
class WriteRecord : public RecordBase {
public:
    WriteRecord(unsigned char type, unsigned int length, const pz::Size<int>& size, pz::Stream& source)
        : m_nType(type), m_nLength(length), m_Size(size), m_pSource(&source)
    {
    }
    bool read(pz::Stream&) override { return false; }
    bool write(pz::Stream& s) const override;

private:
    unsigned char m_nType;
    unsigned int m_nLength;
    pz::Size<int> m_Size;
    pz::Stream* m_pSource;
};

// A stored icon read back; the bytes are owned. Image type 255 while empty.
class ReadRecord : public RecordBase {
public:
    // A length beyond the bytes left in the stream fails before anything is allocated: the
    // read-only file may come from outside.
    bool read(pz::Stream& s) override;
    bool write(pz::Stream&) const override { return false; }
    void Clear();

    unsigned char m_nType = 255;
    unsigned int m_nLength = 0;
    pz::Size<int> m_Size;
    pz::BinMem m_Bytes;
};

// Updates go through shadow writes: a process killed inside an import or a removal leaves the
// file with the tree before it or the tree after it, never a mix (saved icon ids point into it).
class Table : public pz::dbtable<pz::dbkey<int, int>, 15> {
public:
    Table() { set_shadow_writes(true); }
    ~Table() override { close(); }
    long extra_header_size() const override { return 22; }
    bool flush_extra_header(pz::Stream& s) override;
    // True only for "pomret" at version 1.
    bool load_extra_header(pz::Stream& s) override;
    pz::dbrecord* get_record() override { return nullptr; }
    bool _need_pack() const override { return false; }

    // Stores one icon under uid, asking for length + 102,400 bytes free on the file's volume;
    // the file holds it when this returns (the changed nodes and the header are written). uid,
    // or -6 when the table refuses (the file's tree then as before).
    int insert(pz::Stream& data, unsigned int length, unsigned char imageType, const pz::Size<int>& size,
               unsigned int uid);
    // The position of the record stored under key, or -1.
    int Find(int key);
    // The key of the index-th record in ascending key order, walking from the first; false when
    // out of range or unreadable.
    bool KeyAt(unsigned int index, int& key);
    // Removes key with its record and writes the file; false when it cannot be completed (the
    // file's tree then as before).
    bool Remove(int key);
    using pz::dbtable<pz::dbkey<int, int>, 15>::insert;
};

} // namespace DB
} // namespace icon
