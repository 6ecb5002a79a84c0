#pragma once
// The shape of the readers of foreign position logs (NMEA, GNSS, GPX): Init loads every position
// of the file into memory and fills the metadata; then data sets of one record each are handed
// out from a cursor. No user data.
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/IO/MemStream.h>

namespace esm {
namespace datastorage {

class PositionFileReader : public ILogReader {
public:
    ~PositionFileReader() override = default;

    TMetadata* GetMetadata() override { return &m_metadata; }
    // To the first record at or after the start plus offsetMs, and less than 2^31 - 1 ms after
    // it; false (cursor unchanged) when there is none.
    bool Seek(int64 offsetMs) override;
    // The record at the cursor alone; empty at the end.
    pz::shared_ptr<DataSet> ReadNextDataSet() override;
    uint64 GetUserDataCount() const override { return 0; }
    pz::shared_ptr<datatypes::IUserData> GetUserData(uint64) override { return pz::shared_ptr<datatypes::IUserData>(); }
    pz::StringW GetPath() const override { return m_path; }

protected:
    // The whole file at path in memory, positioned at its start; false when it does not open or
    // cannot be read.
    static bool LoadFile(const pz::StringW& path, pz::BinMem& out);
    // Appends a record (an empty one is passed over), doubling the room when it is full: the
    // vector's own growth, a thousand elements at a time, would copy a long log over and over.
    void Append(const pz::shared_ptr<datatypes::IPosition>& record);
    // Storage type, description and the one data type (1, typeDescription); start and end from
    // the first and the last record, which must exist.
    void FillMetadata(EStorageType type, const char* description, const char* typeDescription);

    pz::vector<pz::shared_ptr<datatypes::IPosition>> m_positions;
    int64 m_cursor = 0;
    TMetadata m_metadata;
    pz::StringW m_path;
};

} // namespace datastorage
} // namespace esm
