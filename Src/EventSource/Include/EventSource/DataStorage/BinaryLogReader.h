#pragma once
// The engine's own recording file, read back:
//
//   prefix (nothing, or a video) | u64 L | L bytes of key/value entries | records | u64 offset of L
//
// The records (a type byte and the record's two length-prefixed blocks each) run from after the
// L metadata bytes to 8 bytes before the end; the offsets kept in the metadata count from the
// start of the records. A metadata file of an unfinished recording holds the length and entries
// alone, at offset 0.
#include <EventSource/DataStorage/Metadata.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <utility>

namespace esm {
namespace datastorage {

class BinaryLogReaderUtils {
public:
    // False for an empty path or a missing file; otherwise whether it opens for reading.
    static bool OpenFile(const pz::StringW& path, pz::BinFile& file);
    // Reads the trailer into offset and seeks there; false when it cannot, or when the offset
    // leaves no room for a length before the trailer.
    static bool SeekToMedataOffset(pz::BinFile& file, uint64& offset);
    // The length L at the current position, then its L bytes into out; false, with out untouched,
    // when fewer than L bytes follow.
    static bool ReadMetadataStream(pz::BinFile& file, pz::BinMem& out);
    // From the current position to the trailer, whole; only for copying the records out.
    static bool ReadSensorsStream(pz::BinFile& file, pz::BinMem& out);
    // Entries into metadata (a fresh one: vectors and maps are appended to). False when the kinds
    // and their descriptions, or the index timestamps and offsets, are not lists of one length, or
    // when there is no route list; the fields read before the failing step stay filled.
    static bool DecodeMetadata(pz::BinMem& in, TMetadata& metadata);
    // A metadata file (length and entries at offset 0) that decodes.
    static bool IsValidMetadataFile(const pz::StringW& path);
    // File offsets of the first byte of key's entry and of the byte after it; (-1, -1) for an
    // absent key or a file that cannot be read.
    static pz::pair<int64, int64> GetOffsetOfKey(pz::StringA key, const pz::StringW& path);
};

class BinaryLogReader {
public:
    BinaryLogReader();
    ~BinaryLogReader();
    BinaryLogReader(const BinaryLogReader&) = delete;
    BinaryLogReader& operator=(const BinaryLogReader&) = delete;

    // seekToMetadata: the metadata through the trailer (recordings); else at offset 0.
    bool Init(const pz::StringW& path, bool seekToMetadata);
    bool InitMetadata(bool seekToMetadata);
    // The current file position starts the records; they end 8 bytes before the end.
    bool InitSensorsData();

    const TMetadata* GetMetadata() const { return &m_metadata; }
    // Moves the metadata out, for a caller that wants nothing else of the reader: its own is then
    // fit only for the next Init.
    TMetadata TakeMetadata() { return std::move(m_metadata); }
    bool HasNext() const { return m_position < m_sensorsEnd; }
    // The record at the reading position, which then moves past it. Empty at the end; empty for
    // a kind without record class, one byte further on (the length of such a record is unknown,
    // so the next call reads the following byte as a kind); empty for a record whose lengths run
    // past the records, which then end there.
    pz::shared_ptr<datatypes::IData> GetNextData();
    // To the first record at or after timestamp (ms since 1970), from the index entry before it;
    // false when there is none, the reading position then where the search stopped.
    bool Seek(int64 timestamp);
    // Every record from the start of the records; always true.
    bool GetSensorData(pz::vector<pz::shared_ptr<datatypes::IData>>& out);
    // The user data record at offset from the start of the records; empty for anything else.
    // The reading position is kept.
    pz::shared_ptr<datatypes::IUserData> GetUserData(uint64 offset);

    int64 GetSensorsStart() const { return m_sensorsStart; }
    int64 GetSensorsEnd() const { return m_sensorsEnd; }
    int64 GetPosition() const { return m_position; }

private:
    // The bytes [position, position + n) of the records in m_window, read from the file when they
    // are not there yet; null when the file does not hold them. n is checked against the records'
    // end by the caller before it asks.
    const unsigned char* Bytes(int64 position, uint64 n);
    void EndOfRecords();
    void SetPosition(int64 position);

    pz::BinFile m_file;
    TMetadata m_metadata;
    int64 m_sensorsStart;
    int64 m_sensorsEnd;
    int64 m_position;
    datatypes::SharedDecoderFactory m_decoderFactory;
    // The records are read ahead through a window of their bytes (a record larger than it widens
    // it to that record), so that a record costs no file operation of its own; m_record is the
    // stream a record reads its blocks from, over the window.
    pz::vector<unsigned char> m_window;
    int64 m_windowStart;
    int64 m_windowLength;
    pz::BinMem m_record;
};

} // namespace datastorage
} // namespace esm
