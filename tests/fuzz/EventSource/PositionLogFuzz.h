#pragma once
// Outside bytes as a foreign position log, played back: Init over the bytes as a file, every data
// set, then seeks to times taken from the input and to the start, each followed by the rest of
// the log (of a long log, each pass's first sets). Every set must hold one position of the set's
// timestamp; a reader that refused the file must have nothing to play.
#include "support/FuzzPlatform.h"

#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataTypes/Position.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace qorfuzz {

// A few bytes of GPX can ask for two million records (points thousands of kilometres apart are
// resampled every 5 m, up to the reader's cap): each pass plays a bounded run of them, so that an
// input costs its parse and resampling, not six replays of every record.
constexpr size_t kMaxSetsPerPass = 50000;

inline void PlayPositionsToTheEnd(esm::datastorage::ILogReader& reader)
{
    for (size_t played = 0; played < kMaxSetsPerPass; ++played) {
        const pz::shared_ptr<esm::datastorage::DataSet> set = reader.ReadNextDataSet();
        if (!set)
            return;
        if (set->m_data.size() != 1 || !set->m_data[0])
            __builtin_trap();
        const pz::shared_ptr<esm::datatypes::IPosition> p = set->m_data[0]->CastPtr<esm::datatypes::IPosition>();
        if (!p || p->GetAcquisitionTimestamp() != set->m_timestamp)
            __builtin_trap();
    }
}

template <class Reader> int PlayPositionLog(const uint8_t* data, size_t size, const char* fileName)
{
    StartPlatform();
    static const std::string file = ScratchPath(fileName);
    if (!WriteFile(file, data, size))
        return 0;
    const std::u16string wide = ToU16(file);
    Reader reader;
    if (!reader.Init(pz::StringW(wide.c_str()))) {
        if (reader.ReadNextDataSet())
            __builtin_trap();
        return 0;
    }
    PlayPositionsToTheEnd(reader);
    for (size_t at = 0; at + 8 <= size && at < 32; at += 8) {
        int64_t offset = 0;
        std::memcpy(&offset, data + at, 8);
        if (reader.Seek(offset))
            PlayPositionsToTheEnd(reader);
    }
    if (reader.Seek(0))
        PlayPositionsToTheEnd(reader);
    if (reader.GetUserDataCount() != 0 || reader.GetUserData(0))
        __builtin_trap();
    return 0;
}

} // namespace qorfuzz
