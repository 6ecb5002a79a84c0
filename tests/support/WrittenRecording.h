#pragma once
// Recordings made by the recording writer tool from a record list, for the readers' tests.
#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/RecordingFileBytes.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qortest {

// A finished file's bytes and where each of its records starts in the records.
struct WrittenFile {
    std::string m_bytes;
    std::vector<uint64_t> m_offsets;
};

// The recording the recording writer makes of a record list, the given records handed in for its
// "given" statements (empty bytes when it makes none, which fails the test).
inline WrittenFile WrittenRecordingOf(const std::string& list, const std::vector<pz::shared_ptr<esm::datatypes::IData>>& given = {})
{
    RecordsFolder folder;
    std::size_t next = 0;
    const recordingwriter::TRecordSource source = [&]() {
        return next < given.size() ? given[next++] : pz::shared_ptr<esm::datatypes::IData>();
    };
    const recordingwriter::Result result = recordingwriter::WriteRecording(list, folder.Path(), source);
    EXPECT_TRUE(result.m_ok && !result.m_path.empty()) << result.m_error;
    WrittenFile file;
    if (result.m_path.empty())
        return file;
    std::ifstream in(result.m_path, std::ios::binary);
    file.m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    file.m_offsets = result.m_offsets;
    return file;
}


// The bytes of the recording the recording writer makes of a record list (empty when it makes
// none, which fails the test).
inline std::string WrittenRecording(const std::string& list)
{
    return WrittenRecordingOf(list).m_bytes;
}

// Where a finished file's metadata part starts, from its trailer.
inline std::size_t WrittenMetadataOffset(const std::string& bytes)
{
    uint64_t at = 0;
    std::memcpy(&at, bytes.data() + bytes.size() - 8, 8);
    return static_cast<std::size_t>(at);
}

// L and the entries of a finished file: the metadata part as a metadata file holds it.
inline std::string WrittenMetadataBlock(const std::string& bytes)
{
    const std::size_t at = WrittenMetadataOffset(bytes);
    uint64_t length = 0;
    std::memcpy(&length, bytes.data() + at, 8);
    return bytes.substr(at, 8 + static_cast<std::size_t>(length));
}

// The records of a finished file: from the end of its metadata part to the trailer.
inline std::string WrittenRecords(const std::string& bytes)
{
    const std::size_t end = WrittenMetadataOffset(bytes) + WrittenMetadataBlock(bytes).size();
    return bytes.substr(end, bytes.size() - 8 - end);
}

} // namespace qortest
