#pragma once
// The reader of every playable log: it opens the log, hands out its metadata and returns the
// recorded sensor records in time order, grouped by acquisition timestamp.
#include <EventSource/DataStorage/Metadata.h>
#include <EventSource/DataStorage/StorageType.h>
#include <EventSource/DataTypes/IData.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datatypes {
class IUserData;
}

namespace datastorage {

// The records of one acquisition timestamp, in read order. Always made with
// pz::make_shared<DataSet>(), which value-initialises it.
struct DataSet {
    int64 m_timestamp;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_data;
};

class ILogReader : public pzAlloc {
public:
    virtual ~ILogReader() = default;

    // Opens the log and reads its metadata; false when the log cannot be used.
    virtual bool Init(const pz::StringW& path) = 0;
    // What the reader reads, where that has an identifier (a route's id); 0 otherwise.
    virtual uint64 GetId() const { return 0; }
    // Owned by the reader and valid while it lives.
    virtual TMetadata* GetMetadata() = 0;
    // To the first data at or after the metadata's start plus offsetMs; false when there is none.
    virtual bool Seek(int64 offsetMs) = 0;
    // The next records of one timestamp; empty once the log is exhausted.
    virtual pz::shared_ptr<DataSet> ReadNextDataSet() = 0;
    virtual uint64 GetUserDataCount() const = 0;
    // Empty when index is out of range or the record is missing.
    virtual pz::shared_ptr<datatypes::IUserData> GetUserData(uint64 index) = 0;
    // The path given to Init.
    virtual pz::StringW GetPath() const = 0;

    // A new reader of the kind, already initialised over path; empty for a kind that no reader
    // is made for (Simulation included) and when the reader cannot use the log. context reaches
    // only the binary recording reader.
    static pz::shared_ptr<ILogReader> CreateReader(EStorageType type, const pz::StringW& path, void* context);

protected:
    // The factory's last step: reader initialised over path, or released and empty when Init
    // fails (or there is no reader).
    static pz::shared_ptr<ILogReader> Initialised(pz::shared_ptr<ILogReader> reader, const pz::StringW& path);
};

} // namespace datastorage
} // namespace esm
