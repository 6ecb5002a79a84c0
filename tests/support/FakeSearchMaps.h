#pragma once
// The map list of a search run as the candidate queues see it, described by the test: the kind
// boundaries, the capabilities, the envelope, the hash lookups and the record positions of each
// map, and the maps loaded.
#include <Engine/Searching/SearchDecoder.h>
#include <Search/SSearchEngine.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchMaps.h>

#include <array>
#include <cinttypes>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace qortest {

class FakeSearchMaps : public CSSearchMaps {
public:
    explicit FakeSearchMaps(CSSearchEngine* engine) : CSSearchMaps(engine) { m_selected = 0; }

    void SetKindBounds(const std::array<uint32, kKindBounds>& bounds)
    {
        for (uint32 i = 0; i < kKindBounds; ++i)
            m_kindBounds[i] = bounds[i];
    }
    bool Load(int index) override
    {
        m_loads.push_back(index);
        m_selected = index;
        return true;
    }
    pz::Envelope<int> GetMapEnvelope() const override { return m_envelope; }
    bool HasMapCapability(uint32 capability) const override { return m_capabilities.count(capability) != 0; }
    bool ReadLsdHashInfo(const uint32& index, uint64& id, bool) override
    {
        const auto it = m_ids.find({m_selected, index});
        if (it == m_ids.end())
            return false;
        id = it->second;
        return true;
    }
    bool ReadLocationCoordinate(uint64 id, TLocationData& data, uint8* buffer) override
    {
        if (m_onRead)
            m_onRead(id);
        const auto it = m_positions.find({m_selected, id});
        if (!buffer || it == m_positions.end()) {
            m_pController->m_error = 1; // as the map layer records a failed read
            return false;
        }
        data.m_Pos = it->second;
        return true;
    }

    // The records of a candidate from m_records; a missing one fails as the map layer's read
    // does (its line, error 1).
    bool ReadLocations(const Candidate& c, pz::vector<TLocationData>& out, uint8 mode) override
    {
        m_reads.push_back({c.m_recordId, mode});
        if (m_onRead)
            m_onRead(c.m_recordId);
        const auto it = m_records.find({m_selected, c.m_recordId});
        if (it == m_records.end())
            return Fail(c.m_recordId);
        for (const TLocationData& r : it->second)
            out.push_back(r);
        return true;
    }
    bool ReadLocation(const Candidate& c, TLocationData& data, bool stateLevel, uint8 mode) override
    {
        m_reads.push_back({c.m_recordId, mode});
        m_stateLevel = stateLevel;
        if (m_onRead)
            m_onRead(c.m_recordId);
        const auto it = m_records.find({m_selected, c.m_recordId});
        if (it == m_records.end() || it->second.empty())
            return Fail(c.m_recordId);
        data = it->second.front();
        return true;
    }
    bool Fail(uint64 id)
    {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Search")
            .LogA_("<%s><%s> ReadLocationData: ReadMapData failed to read LSD record(%" PRIu64 ")", "Search",
                   "ReadLocation", id);
        m_pController->m_error = 1;
        return false;
    }

    struct TRead {
        uint64 id;
        uint8 mode;
    };
    std::map<std::pair<int32, uint64>, std::vector<TLocationData>> m_records; // (map, record id)
    std::vector<TRead> m_reads;
    bool m_stateLevel = false;
    std::set<uint32> m_capabilities;
    pz::Envelope<int> m_envelope;
    std::map<std::pair<int32, uint32>, uint64> m_ids;                 // (map, index) -> record id
    std::map<std::pair<int32, uint64>, pz::Vec2<int>> m_positions;    // (map, record id) -> position
    std::vector<int> m_loads;
    std::function<void(uint64 id)> m_onRead;
};

} // namespace qortest
