#pragma once
// A controller and a location provider that play a script, for the search-around driver's tests
// and benchmark: the controller's tiles come in list order, a candidate's distance is its
// position's x, and a tile is near enough while its nearest candidate is within the radius.
#include <Search/SSearchAround.h>
#include <Search/SSearchAround_Controller.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qortest {

// One scripted candidate: the record the provider describes, at distance x of its position.
struct TScriptedCandidate {
    unsigned distance = 0;
    std::u16string name;
    uint8 kind = 11;
    uint16 objectType = 1;
    int y = 0; // keeps candidates of equal distance apart in position
};

class ScriptedController : public ISearchController {
public:
    // The distance of a tile's nearest candidate, for CheckTile; 0 when not given.
    std::map<unsigned, unsigned> m_tileReach;
    std::vector<std::pair<unsigned, unsigned>> m_checkTileCalls; // (tile, radius)
    std::vector<unsigned> m_limits;                                 // maxDistance of every check
    unsigned m_tilesHanded = 0;

    // Empty, as built.
    void Reset()
    {
        m_tileList.clear();
        m_cursor = 0;
        m_tileReach.clear();
        m_checkTileCalls.clear();
        m_limits.clear();
        m_tilesHanded = 0;
    }
    unsigned int GetNextTile() override
    {
        const unsigned tile = ISearchController::GetNextTile();
        m_tilesHanded += tile != 0;
        return tile;
    }
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int, unsigned int maxDistance,
                                    unsigned short*, unsigned int, unsigned int& distance, ePRLocStreetSide& side) override
    {
        m_limits.push_back(maxDistance);
        const unsigned d = unsigned(position.x);
        if (d > maxDistance)
            return false;
        distance = d;
        side = DBReader::ePRLocStreetSide0;
        return true;
    }
    bool CheckTile(unsigned int tile, unsigned int radius) const override
    {
        const_cast<ScriptedController*>(this)->m_checkTileCalls.push_back({tile, radius});
        auto it = m_tileReach.find(tile);
        return it == m_tileReach.end() || it->second <= radius;
    }
    unsigned int GetProgressPos(unsigned int scale) const override
    {
        return m_tileList.size() == 0 ? 0 : unsigned(uint64(m_cursor) * scale / m_tileList.size());
    }
};

class ScriptedProvider : public ILocationProvider {
public:
    std::map<unsigned, std::vector<TScriptedCandidate>> m_tiles;
    bool m_allowUnnamed = false;
    unsigned m_failReadAt = 0;     // ReadLocations of this tile fails
    int m_failDescribeAt = -1;     // GetLocation fails on this candidate of every tile
    std::vector<unsigned> m_read;  // tiles read
    // Called at every step to the next candidate (before it is given) and at the end of a tile.
    std::function<void(unsigned tile, size_t index)> m_onStep;

    // Empty, as built.
    void Reset()
    {
        m_tiles.clear();
        m_allowUnnamed = false;
        m_failReadAt = 0;
        m_failDescribeAt = -1;
        m_read.clear();
        m_onStep = nullptr;
        m_tile = 0;
        m_next = m_current = 0;
    }

    bool ReadLocations(unsigned int tile) override
    {
        m_read.push_back(tile);
        m_tile = tile;
        m_next = 0;
        return tile != m_failReadAt;
    }
    bool GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit) override
    {
        const std::vector<TScriptedCandidate>& list = m_tiles[m_tile];
        if (m_onStep)
            m_onStep(m_tile, m_next);
        if (m_next >= list.size())
            return false;
        m_current = m_next++;
        position = pz::Vec2<int>(int(list[m_current].distance), list[m_current].y);
        headings[0] = headings[1] = 0xFFFF;
        locationLimit = 0xFFFFFFFF;
        return true;
    }
    bool GetLocation(TLocationData& record) override
    {
        if (int(m_current) == m_failDescribeAt)
            return false;
        const TScriptedCandidate& c = m_tiles[m_tile][m_current];
        record.m_Name.SetString(c.name.c_str());
        record.m_kind = c.kind;
        record.m_objectType = c.objectType;
        return true;
    }
    bool AllowUnnamedResults() const override { return m_allowUnnamed; }

private:
    unsigned m_tile = 0;
    size_t m_next = 0;
    size_t m_current = 0;
};

// Every reported position, in order.
class RecordingProgress : public IProgress {
public:
    std::vector<int> m_positions;
    bool Begin() override { return true; }
    bool SetPos(int pos) override
    {
        m_positions.push_back(pos);
        return true;
    }
    bool End() override { return true; }
};

} // namespace qortest
