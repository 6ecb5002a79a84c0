// Outside bytes as a finished recording, rewritten in place: the whole metadata part (the file's
// own metadata with the protected flag set, and an empty one) and the protected flag alone. No
// byte outside the metadata part the trailer names may change, nor the file's size.
#include "support/FuzzPlatform.h"

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// [start, end) of the metadata part (length field and entries) that the trailer names, when it
// lies whole before the trailer; start == end otherwise.
void MetadataPart(const uint8_t* data, size_t size, uint64_t& start, uint64_t& end)
{
    start = end = 0;
    if (size < 16)
        return;
    uint64_t at = 0;
    uint64_t length = 0;
    std::memcpy(&at, data + size - 8, 8);
    if (at > size - 16)
        return;
    std::memcpy(&length, data + at, 8);
    if (length > size - 16 - at)
        return;
    start = at;
    end = at + 8 + length;
}

void CheckOnlyThePartChanged(const std::string& path, const uint8_t* data, size_t size)
{
    uint64_t start = 0;
    uint64_t end = 0;
    MetadataPart(data, size, start, end);
    const std::string now = ReadBack(path);
    qorfuzz::Check(now.size() == size);
    for (size_t i = 0; i < size; ++i) {
        if (i < start || i >= end)
            qorfuzz::Check(static_cast<uint8_t>(now[i]) == data[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    static const std::string file = qorfuzz::ScratchPath("update.xq");
    const std::u16string wide = qorfuzz::ToU16(file);
    const pz::StringW path(wide.c_str());

    esm::datastorage::TMetadata own;
    if (!qorfuzz::WriteFile(file, data, size))
        return 0;
    {
        esm::datastorage::BinaryLogReader reader;
        if (reader.Init(path, true))
            own = *reader.GetMetadata();
    }
    own.m_protected = true;
    esm::datastorage::BinaryLogWriter writer;
    const esm::datastorage::TMetadata empty;
    const esm::datastorage::TMetadata& mine = own;
    for (const esm::datastorage::TMetadata* metadata : {&mine, &empty}) {
        if (!qorfuzz::WriteFile(file, data, size))
            return 0;
        writer.UpdateMetadata(*metadata, path);
        CheckOnlyThePartChanged(file, data, size);
    }
    if (!qorfuzz::WriteFile(file, data, size))
        return 0;
    esm::datastorage::BinaryLogWriter::UpdateValueForKey(pz::StringA("PROTECTED"), pz::Variant(true), path);
    CheckOnlyThePartChanged(file, data, size);
    return 0;
}
