#pragma once
// A recording writer on a clock the test sets, in a fresh records folder, and what it wrote read
// back: the parts of a recording in progress and the finished file, through the binary reader.
#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <Platform/KeyValue/KeyValDecoder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingFileBytes.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qortest {

class ClockedLogWriter : public esm::datastorage::BinaryLogWriter {
public:
    long m_now = 1680703389042; // 2023-04-05 14:03:09.042 UTC
    pz::Time::PDateTime m_local;

    ClockedLogWriter()
    {
        m_local.year = 2023;
        m_local.month = 4;
        m_local.day = 5;
        m_local.hour = 14;
        m_local.minute = 3;
        m_local.second = 9;
        m_local.millisecond = 42;
    }

protected:
    long NowUtcMs() const override { return m_now; }
    void LocalNow(pz::Time::PDateTime& out) const override { out = m_local; }
};

// One decoded entry: its key and value; the value's kind is the entry's tag.
using TDecodedEntry = std::pair<std::string, pz::Variant>;

inline std::vector<TDecodedEntry> DecodedEntries(const std::string& entries)
{
    std::vector<TDecodedEntry> out;
    pz::BinMem in(const_cast<char*>(entries.data()), static_cast<unsigned long>(entries.size()), false);
    pz::KeyValDecoder decoder(in);
    while (decoder.Decode([&](const pz::StringA& key, const pz::Variant& value) { out.emplace_back(key.GetString(), value); })) {
    }
    return out;
}

// A records folder below the test folder, not yet made; removed with the object.
class RecordsFolder {
public:
    RecordsFolder()
    {
        static int s_count = 0;
        const char* tmp = std::getenv("TMPDIR");
        m_root = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                 ("qor-records-" + std::to_string(::getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::create_directories(m_root);
        m_folder = (m_root / "records").string();
    }
    ~RecordsFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    RecordsFolder(const RecordsFolder&) = delete;
    RecordsFolder& operator=(const RecordsFolder&) = delete;

    const std::string& Path() const { return m_folder; }
    pz::StringW Wide() const { return Wide(m_folder); }
    static pz::StringW Wide(const std::string& path) { return pz::StringW(pz::StringA(path.c_str())); }
    static std::string Narrow(const pz::StringW& path) { return pz::StringA(path).GetString(); }

private:
    std::filesystem::path m_root;
    std::string m_folder;
};

// The parts of a recording in progress as one file (metadata part, sensors part, trailer 0),
// read by the binary reader: the records as stored and the metadata.
struct ReadBackParts {
    bool m_ok = false;
    esm::datastorage::TMetadata m_metadata;
    std::vector<std::pair<int, long>> m_records; // kind, acquisition time
    std::vector<pz::shared_ptr<esm::datatypes::IData>> m_data;
};

inline ReadBackParts ReadRecording(const std::string& path)
{
    ReadBackParts parts;
    esm::datastorage::BinaryLogReader reader;
    if (!reader.Init(RecordsFolder::Wide(path), true))
        return parts;
    parts.m_ok = true;
    parts.m_metadata = *reader.GetMetadata();
    while (pz::shared_ptr<esm::datatypes::IData> record = reader.GetNextData()) {
        parts.m_records.emplace_back(record->GetType(), record->GetAcquisitionTimestamp());
        parts.m_data.push_back(record);
    }
    return parts;
}

inline ReadBackParts ReadParts(const esm::datastorage::BinaryLogWriter& writer)
{
    const std::string joined = RecordsFolder::Narrow(writer.GetSensorsPath()) + ".joined";
    WriteFileBytes(joined, ReadFileBytes(RecordsFolder::Narrow(writer.GetMetaPath())) +
                                                ReadFileBytes(RecordsFolder::Narrow(writer.GetSensorsPath())) +
                                                LittleU64(0));
    ReadBackParts parts = ReadRecording(joined);
    std::remove(joined.c_str());
    return parts;
}

} // namespace qortest
