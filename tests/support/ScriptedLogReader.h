#pragma once
// A log reader that plays a script: data sets at chosen offsets from the recording's start, each
// holding records of chosen kinds (several sets may share a time), over metadata with a chosen
// start, duration, storage type and kinds. Seek finds the first set at or after the offset and
// answers false when told it cannot seek; a seek past the last set succeeds and reads nothing.
#include <EventSource/DataStorage/ILogReader.h>

#include "support/LeastRecords.h"

#include <string>
#include <vector>

namespace qortest {

class ScriptedLogReader : public esm::datastorage::ILogReader {
public:
    struct TSet {
        int64 offset;
        std::vector<int> kinds;
    };

    ScriptedLogReader(int64 start, int32 duration, std::vector<TSet> sets, std::vector<int> kinds = {1})
        : m_sets(std::move(sets))
    {
        m_metadata.m_storageType = esm::datastorage::EStorageType::Gpx;
        m_metadata.m_startTimestamp = start;
        m_metadata.m_endTimestamp = start + duration;
        for (int kind : kinds)
            m_metadata.m_dataTypes.push_back({kind, pz::StringW(u"kind")});
    }

    bool Init(const pz::StringW& path) override
    {
        m_path = path;
        return true;
    }
    uint64 GetId() const override { return m_id; }
    esm::datastorage::TMetadata* GetMetadata() override { return &m_metadata; }
    bool Seek(int64 offsetMs) override
    {
        ++m_seeks;
        if (!m_canSeek)
            return false;
        m_next = 0;
        while (m_next < m_sets.size() && m_sets[m_next].offset < offsetMs)
            ++m_next;
        return true;
    }
    pz::shared_ptr<esm::datastorage::DataSet> ReadNextDataSet() override
    {
        if (m_next >= m_sets.size())
            return pz::shared_ptr<esm::datastorage::DataSet>();
        const TSet& scripted = m_sets[m_next++];
        pz::shared_ptr<esm::datastorage::DataSet> set = pz::make_shared<esm::datastorage::DataSet>();
        set->m_timestamp = m_metadata.m_startTimestamp + scripted.offset;
        for (int kind : scripted.kinds)
            set->m_data.push_back(MakeRecord(kind, long(set->m_timestamp)));
        ++m_reads;
        return set;
    }
    uint64 GetUserDataCount() const override { return 0; }
    pz::shared_ptr<esm::datatypes::IUserData> GetUserData(uint64) override
    {
        return pz::shared_ptr<esm::datatypes::IUserData>();
    }
    pz::StringW GetPath() const override { return m_path; }

    esm::datastorage::TMetadata m_metadata;
    std::vector<TSet> m_sets;
    size_t m_next = 0;
    bool m_canSeek = true;
    uint64 m_id = 0;
    pz::StringW m_path;
    int m_seeks = 0;
    int m_reads = 0;
};

} // namespace qortest
