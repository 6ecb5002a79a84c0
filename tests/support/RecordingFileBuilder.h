#pragma once
// Writes recording files in the layout the recording writer produces, over the key/value
// encoder: prefix | u64 L | L bytes of entries | records | u64 offset of L. The entries are the
// writer's keys in the writer's order, with the index, user data offsets and first camera time
// filled from the records added (unless a test sets them); tests change, drop, repeat or append
// entries and records to make damaged files.
#include <EventSource/DataTypes/IData.h>
#include <Platform/IO/MemStream.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/VariantType.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// A blob holding its own copy of the bytes (a moved-in stream would keep pointing at them).
inline pz::Variant BlobValue(const std::string& bytes)
{
    const pz::BinMem over(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return pz::Variant(over);
}

// A sound mark as the writer stores it: int64 ms from the start, double longitude, latitude.
inline pz::Variant SoundMarkValue(int64_t offset, double longitude, double latitude)
{
    char bytes[24];
    std::memcpy(bytes, &offset, 8);
    std::memcpy(bytes + 8, &longitude, 8);
    std::memcpy(bytes + 16, &latitude, 8);
    return BlobValue(std::string(bytes, sizeof bytes));
}

inline pz::Variant ListValue(std::initializer_list<pz::Variant> values)
{
    pz::Variant::TList list;
    for (const pz::Variant& v : values)
        list.push_back(v);
    return pz::Variant(std::move(list));
}

inline std::string EncodedEntry(const char* key, const pz::Variant& value)
{
    pz::BinMem mem;
    pz::KeyValEncoder(mem).Encode(pz::StringA(key), value);
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), static_cast<std::size_t>(mem.GetSize()));
}

class RecordingFileBuilder {
public:
    // The writer adds an index entry when a record comes more than this after the last entry.
    static constexpr int64_t kIndexStepMs = 60000;

    RecordingFileBuilder()
    {
        Set("LOG_VERSION", pz::Variant(static_cast<double>(1.4f)));
        Set("DEVICE_MODEL", pz::Variant("test device"));
        Set("STORAGE", pz::Variant(1));
        Set("START_TIMESTAMP", pz::Variant(0));
        Set("END_TIMESTAMP", pz::Variant(0));
        Set("START_POSITION", pz::Variant(0.0, 0.0));
        Set("END_POSITION", pz::Variant(0.0, 0.0));
        Set("DATA_SOURCE_DESCRIPTION", pz::Variant("Sensors DS"));
        Set("DATA_TYPES", pz::Variant(pz::Variant::vtList));
        Set("DATA_TYPES_DESCRIPTIONS", pz::Variant(pz::Variant::vtList));
        Set("SENSOR_TIMESTAMPS", pz::Variant(pz::Variant::vtList));
        Set("SENSOR_OFFSETS", pz::Variant(pz::Variant::vtList));
        Set("UPLOADED", pz::Variant(false));
        Set("PROTECTED", pz::Variant(false));
        Set("USER_DATA_OFFSETS", pz::Variant(pz::Variant::vtList));
        Set("ROUTE", pz::Variant(pz::Variant::vtList));
        Set("SOUND_MARKS", pz::Variant(pz::Variant::vtList));
        Set("FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(0));
        for (const char* key : {"HORIZONTAL_FOV", "VERTICAL_FOV"})
            Set(key, pz::Variant(0.0));
        for (const char* key : {"FRAME_WIDTH", "FRAME_HEIGHT"})
            Set(key, pz::Variant(0));
        for (const char* key : {"FRAME_RATE", "FOCAL_HORIZONTAL", "FOCAL_VERTICAL", "FOCAL_MINIMUM", "PHYSICAL_SENSOR_WIDTH",
                                "PHYSICAL_SENSOR_HEIGHT", "MIN_EXPOSURE", "MAX_EXPOSURE", "MIN_ISO", "MAX_ISO",
                                "EXPOSURE_TARGET_OFFSET"})
            Set(key, pz::Variant(0.0));
        Set("USER_METADATA_KEYS", pz::Variant(pz::Variant::vtList));
        m_set.clear();
    }

    // Replaces the value of the first entry of key in place, or appends an entry; a key set here
    // is no longer filled from the records.
    RecordingFileBuilder& Set(const std::string& key, const pz::Variant& value)
    {
        m_set.insert(key);
        for (auto& entry : m_entries) {
            if (entry.first == key) {
                entry.second = value;
                return *this;
            }
        }
        m_entries.emplace_back(key, value);
        return *this;
    }
    // One more entry of key at the end, even when the key is there already.
    RecordingFileBuilder& Append(const std::string& key, const pz::Variant& value)
    {
        m_set.insert(key);
        m_entries.emplace_back(key, value);
        return *this;
    }
    RecordingFileBuilder& Remove(const std::string& key)
    {
        m_set.insert(key);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key) {
                m_entries.erase(m_entries.begin() + static_cast<long>(i));
                --i;
            }
        }
        return *this;
    }
    // A user metadata key: listed under "USER_METADATA_KEYS" and stored after it as a blob.
    RecordingFileBuilder& AddUserMetadata(const std::string& key, const std::string& bytes)
    {
        m_userKeys.push_back(key);
        m_userValues.emplace_back(key, BlobValue(bytes));
        return *this;
    }
    RecordingFileBuilder& SetPrefix(const std::string& prefix)
    {
        m_prefix = prefix;
        return *this;
    }

    // A type byte and the record's serialised body, with the writer's index and user data
    // bookkeeping; the offset of the record in the records is returned.
    uint64_t AddRecord(esm::datatypes::IData& record)
    {
        const uint64_t offset = m_records.size();
        const int64_t t = record.GetAcquisitionTimestamp();
        // In unsigned arithmetic: sample records reach the ends of the int64 range.
        if (m_indexTimes.empty() ||
            (t > m_indexTimes.back() && static_cast<uint64_t>(t) - static_cast<uint64_t>(m_indexTimes.back()) > kIndexStepMs)) {
            m_indexTimes.push_back(t);
            m_indexOffsets.push_back(offset);
        }
        if (record.GetType() == esm::datatypes::DT_UserData)
            m_userDataOffsets.push_back(offset);
        if (record.GetType() == esm::datatypes::DT_CameraFrame && !m_hasCamera) {
            m_hasCamera = true;
            m_firstCamera = t;
        }
        pz::BinMem body;
        record.Serialize(body);
        m_records.push_back(static_cast<char>(record.GetType()));
        m_records.append(reinterpret_cast<const char*>(body.GetBuffer()), static_cast<std::size_t>(body.GetSize()));
        return offset;
    }
    // Bytes appended to the records as they are (damaged records, unknown kinds).
    RecordingFileBuilder& AddRaw(const std::string& bytes)
    {
        m_records += bytes;
        return *this;
    }

    // The entries as the writer would encode them.
    std::string Entries() const
    {
        std::string out;
        for (const auto& entry : Resolved())
            out += EncodedEntry(entry.first.c_str(), entry.second);
        return out;
    }
    // u64 L and the entries: a metadata file, or the metadata block of a recording.
    std::string MetadataBlock() const
    {
        const std::string entries = Entries();
        return U64(entries.size()) + entries;
    }
    std::string Bytes() const
    {
        return m_prefix + MetadataBlock() + m_records + U64(m_prefix.size());
    }
    // As Bytes(), written part by part (large recordings are not put together in memory).
    bool WriteTo(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string block = MetadataBlock();
        const std::string trailer = U64(m_prefix.size());
        for (const std::string* part : {&m_prefix, &block, &m_records, &trailer})
            out.write(part->data(), static_cast<std::streamsize>(part->size()));
        return static_cast<bool>(out);
    }
    const std::string& Records() const { return m_records; }
    std::size_t MetadataOffset() const { return m_prefix.size(); }

    static std::string U64(uint64_t value)
    {
        return std::string(reinterpret_cast<const char*>(&value), 8);
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::vector<std::pair<std::string, pz::Variant>> Resolved() const
    {
        std::vector<std::pair<std::string, pz::Variant>> entries = m_entries;
        auto fill = [&](const char* key, const pz::Variant& value) {
            if (m_set.count(key))
                return;
            for (auto& entry : entries)
                if (entry.first == key)
                    entry.second = value;
        };
        fill("SENSOR_TIMESTAMPS", IntList(m_indexTimes));
        fill("SENSOR_OFFSETS", IntList(m_indexOffsets));
        fill("USER_DATA_OFFSETS", IntList(m_userDataOffsets));
        fill("FIRST_RECORDED_TIMESTAMP_MILLIS", pz::Variant(m_firstCamera));
        pz::Variant::TList keys;
        for (const std::string& key : m_userKeys)
            keys.push_back(pz::Variant(key.c_str()));
        if (!keys.empty())
            fill("USER_METADATA_KEYS", pz::Variant(std::move(keys)));
        for (const auto& value : m_userValues)
            entries.push_back(value);
        return entries;
    }
    template <class T> static pz::Variant IntList(const std::vector<T>& values)
    {
        pz::Variant::TList list;
        for (T v : values)
            list.push_back(pz::Variant(v));
        return pz::Variant(std::move(list));
    }

    std::vector<std::pair<std::string, pz::Variant>> m_entries;
    std::set<std::string> m_set;
    std::vector<std::string> m_userKeys;
    std::vector<std::pair<std::string, pz::Variant>> m_userValues;
    std::string m_prefix;
    std::string m_records;
    std::vector<int64_t> m_indexTimes;
    std::vector<uint64_t> m_indexOffsets;
    std::vector<uint64_t> m_userDataOffsets;
    bool m_hasCamera = false;
    int64_t m_firstCamera = 0;
};

// A file in the test folder that goes with the object; its path also as the readers take it.
class TempRecordingFile {
public:
    explicit TempRecordingFile(const std::string& extension = "xq")
        : m_path(NextPath(extension))
    {
    }
    ~TempRecordingFile() { std::remove(m_path.c_str()); }
    TempRecordingFile(const TempRecordingFile&) = delete;
    TempRecordingFile& operator=(const TempRecordingFile&) = delete;

    const TempRecordingFile& Write(const std::string& bytes) const
    {
        RecordingFileBuilder::WriteFile(m_path, bytes);
        return *this;
    }
    std::string Read() const { return RecordingFileBuilder::ReadFile(m_path); }
    const std::string& Path() const { return m_path; }
    // Made on each call: the object may live longer than the platform's heap (a fixture member).
    pz::StringW Wide() const { return pz::StringW(pz::StringA(m_path.c_str())); }

private:
    static std::string NextPath(const std::string& extension)
    {
        static int s_count = 0;
        const char* folder = std::getenv("TMPDIR");
        const std::string base = folder && *folder ? std::string(folder) + "/" : std::string("/tmp/");
        return base + "recording_" + std::to_string(::getpid()) + "_" + std::to_string(++s_count) + "." +
               extension;
    }

    std::string m_path;
};

} // namespace qortest
