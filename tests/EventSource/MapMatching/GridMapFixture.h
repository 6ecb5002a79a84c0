#pragma once
// A map data handler over a street grid of tools/RoadNet (13 x 13 nodes unless a test asks for
// another size, without unified links)
// written by the routing map writer.
#include <EventSource/MapMatching/MapDataHandler.h>

#include "MapDataHandlerFixture.h"

#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include <memory>
#include <string>

namespace qortest {

class GridMapTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        roadnet::TGridOptions o;
        o.rows = o.columns = GridSize();
        o.unified = false;
        m_grid.reset(new roadnet::Grid(o));
        m_net = m_grid->Network();
        std::string error;
        const std::string json = roadnet::RoutingDescription(m_net, error);
        ASSERT_FALSE(json.empty()) << error;
        ASSERT_TRUE(m_map.OpenJson(json)) << m_map.Error();
        ASSERT_TRUE(m_toolbox.Open(m_map.Reader()));
        m_handler = esm::mm::MapDataHandler::BuildMapDataHandler(m_toolbox.m_pTools);
    }
    void TearDown() override
    {
        m_handler.reset();
        m_toolbox.Close();
        m_map.Close();
        PlatformTest::TearDown();
    }

    // Nodes per row and per column.
    virtual uint32_t GridSize() const { return 13; }

    std::unique_ptr<roadnet::Grid> m_grid;
    roadnet::TNetwork m_net;
    RoutingMapTree m_map;
    CustomizationToolbox m_toolbox;
    pz::shared_ptr<esm::mm::MapDataHandler> m_handler;
};

} // namespace qortest
