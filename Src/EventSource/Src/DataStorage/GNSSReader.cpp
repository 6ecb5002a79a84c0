#include <EventSource/DataStorage/GNSSReader.h>

namespace esm {
namespace datastorage {

namespace {

int32 Int32At(const unsigned char* p)
{
    return static_cast<int32>((uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]));
}

int64 Int64At(const unsigned char* p)
{
    return static_cast<int64>((uint64(static_cast<uint32>(Int32At(p))) << 32) | static_cast<uint32>(Int32At(p + 4)));
}

// body: the 64 bytes after the tag.
pz::shared_ptr<datatypes::IPosition> PositionOf(const unsigned char* body)
{
    const int64 timestamp = (static_cast<int64>(Int32At(body + 4)) + GNSSReader::kEpochOffsetSeconds) * 1000;
    const bool fix = Int32At(body + 8) != 0;
    return pz::make_shared<datatypes::Position>(
        timestamp, timestamp, datatypes::LP_Provider1, Int64At(body + 12) / 1e10, Int64At(body + 20) / 1e10,
        Int32At(body + 28) / 1000.0, Int32At(body + 36) / 10.0, Int32At(body + 32) / 1000.0,
        Int32At(body + 44) / 1000.0, Int32At(body + 40) / 1000.0, -1.0, -1.0,
        fix ? datatypes::FQ_Quality3 : datatypes::FQ_Unknown);
}

} // namespace

bool GNSSReader::Init(const pz::StringW& path)
{
    m_path = path;
    pz::BinMem file;
    if (!LoadFile(path, file))
        return false;
    const unsigned char* bytes = file.GetBuffer();
    const uint64 size = static_cast<uint64>(file.GetSize());
    uint64 at = 0;
    while (size - at > kRecordSize - 1) {
        if (bytes[at++] != kPositionTag)
            continue;
        Append(PositionOf(bytes + at));
        at += kRecordSize - 1;
    }
    if (m_positions.size() >= 3)
        FillMetadata(EStorageType::Gnss, "GNSS log", "GNSS position");
    return true;
}

} // namespace datastorage
} // namespace esm
