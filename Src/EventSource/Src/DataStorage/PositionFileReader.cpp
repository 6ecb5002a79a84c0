/*
 * Keeps the positions of a log file in memory and hands them out one by one. A reader loads the
 * file with LoadFile, adds records through Append and then calls FillMetadata, whose start
 * timestamp Seek measures offsets from. Seek and ReadNextDataSet share m_cursor, the index of the
 * next record to deliver.
 */
#include <EventSource/DataStorage/PositionFileReader.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <Platform/IO/BinFile.h>

namespace esm {
namespace datastorage {

// Finds the first record at or after start + offset. With records at 1000, 1100 and 1250, offset
// 120 gives target 1120 and selects the third. On failure the cursor does not move.
bool PositionFileReader::Seek(int64 offsetMs)
{
    if (m_positions.empty())
        return false;
    // In 128 bits: an offset near the ends of the range neither wraps the target nor the distances.
    const __int128 target = static_cast<__int128>(offsetMs) + m_metadata.GetStartTimestampInMillis();
    // A record this far or farther past the target (about 24.8 days in milliseconds) is not
    // accepted.
    __int128 best = 2147483647;
    int64 found = -1;
    for (size_t i = 0; i < m_positions.size(); ++i) {
        const __int128 d = static_cast<__int128>(m_positions[i]->GetAcquisitionTimestamp()) - target;
        // Relies on ascending timestamps: once a record is found, later ones are no nearer. Among
        // equal timestamps the first wins.
        if (d >= best)
            break;
        if (d >= 0) {
            best = d;
            found = static_cast<int64>(i);
        }
    }
    if (found < 0)
        return false;
    m_cursor = found;
    return true;
}

pz::shared_ptr<DataSet> PositionFileReader::ReadNextDataSet()
{
    if (m_cursor < 0 || static_cast<uint64>(m_cursor) >= m_positions.size())
        return pz::shared_ptr<DataSet>();
    pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
    if (!set)
        return set;
    const pz::shared_ptr<datatypes::IPosition>& record = m_positions[static_cast<size_t>(m_cursor)];
    set->m_timestamp = record->GetAcquisitionTimestamp();
    set->m_data.push_back(record);
    if (set->m_data.empty())
        return pz::shared_ptr<DataSet>();
    ++m_cursor;
    return set;
}

bool PositionFileReader::LoadFile(const pz::StringW& path, pz::BinMem& out)
{
    pz::BinFile file;
    if (!BinaryLogReaderUtils::OpenFile(path, file))
        return false;
    const long size = file.GetSize();
    if (size < 0 || !out.SetSize(size))
        return false;
    if (size && file.Read(out.GetBuffer(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size))
        return false;
    // An empty file has no block to seek in: it is read all the same.
    out.SeekStart();
    return true;
}

void PositionFileReader::Append(const pz::shared_ptr<datatypes::IPosition>& record)
{
    if (!record)
        return;
    // Capacity starts at 1024 and doubles, so long logs cause few reallocations.
    if (m_positions.size() == m_positions.capacity())
        m_positions.reserve(m_positions.size() < 1024 ? 1024 : m_positions.size() * 2);
    m_positions.push_back(record);
}

void PositionFileReader::FillMetadata(EStorageType type, const char* description, const char* typeDescription)
{
    // Needs at least one record, as front and back of an empty vector are undefined; callers check
    // first. Start and end follow file order.
    const datatypes::IPosition& first = *m_positions.front();
    const datatypes::IPosition& last = *m_positions.back();
    m_metadata.m_storageType = type;
    m_metadata.m_dataSourceDescription = description;
    m_metadata.m_dataTypes.clear();
    m_metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(1, pz::StringW(typeDescription)));
    m_metadata.m_startTimestamp = first.GetAcquisitionTimestamp();
    m_metadata.m_endTimestamp = last.GetAcquisitionTimestamp();
    m_metadata.m_startPosition = TCoord(first.GetLongitude(), first.GetLatitude());
    m_metadata.m_endPosition = TCoord(last.GetLongitude(), last.GetLatitude());
}

} // namespace datastorage
} // namespace esm
