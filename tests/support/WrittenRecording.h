#pragma once
// Recordings made by the recording writer tool from a record list, for the readers' tests.
#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qortest {

// The bytes of the recording the recording writer makes of a record list (empty when it makes
// none, which fails the test).
inline std::string WrittenRecording(const std::string& list)
{
    RecordsFolder folder;
    const recordingwriter::Result result = recordingwriter::WriteRecording(list, folder.Path());
    EXPECT_TRUE(result.m_ok && !result.m_path.empty()) << result.m_error;
    if (result.m_path.empty())
        return std::string();
    std::ifstream in(result.m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
