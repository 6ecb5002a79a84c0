// Outside bytes as a recording file, played back: Init, every data set, seeks to times taken
// from the input, each user data record by index, and the offsets of two keys. Every set must be
// non-empty and of one timestamp, and a key's entry must lie inside the file.
#include "support/FuzzPlatform.h"

#include <EventSource/DataStorage/LogReader.h>

#include <cstdint>
#include <cstring>

namespace {

void PlayToTheEnd(esm::datastorage::LogReader& reader)
{
    for (pz::shared_ptr<esm::datastorage::DataSet> set = reader.ReadNextDataSet(); set; set = reader.ReadNextDataSet()) {
        if (set->m_data.empty())
            __builtin_trap();
        for (const auto& record : set->m_data)
            if (!record || record->GetAcquisitionTimestamp() != set->m_timestamp)
                __builtin_trap();
    }
}

void CheckKey(const char* key, const pz::StringW& path, size_t size)
{
    const pz::pair<int64, int64> at = esm::datastorage::BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA(key), path);
    if (at.first == -1 && at.second == -1)
        return;
    if (at.first < 8 || at.second <= at.first || static_cast<uint64_t>(at.second) > size)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static const std::string file = qorfuzz::ScratchPath("fuzz.xq");
    if (!qorfuzz::WriteFile(file, data, size))
        return 0;
    const std::u16string wide = qorfuzz::ToU16(file);
    const pz::StringW path(wide.c_str());
    {
        esm::datastorage::LogReader reader(nullptr);
        if (reader.Init(path)) {
            PlayToTheEnd(reader);
            // Times from the input's first words, as offsets from the recording start.
            for (size_t at = 0; at + 8 <= size && at < 32; at += 8) {
                int64_t offset = 0;
                std::memcpy(&offset, data + at, 8);
                if (reader.Seek(offset))
                    PlayToTheEnd(reader);
            }
            if (reader.Seek(0))
                PlayToTheEnd(reader);
            for (uint64 i = 0; i <= reader.GetUserDataCount(); ++i)
                reader.GetUserData(i);
        }
    }
    CheckKey("LOG_VERSION", path, size);
    CheckKey("UPLOADED", path, size);
    esm::datastorage::BinaryLogReaderUtils::IsValidMetadataFile(path);
    return 0;
}
