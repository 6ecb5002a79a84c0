#pragma once
// The fixture of the map data tools' tests over the test maps: a toolbox over the unified town.
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A toolbox of the shared slot over the unified town (tests/DBTools/maps/unified_town.json).
class RoutingToolboxTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.Open(MapName())) << m_Map.Error();
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    // The test map of tests/DBTools/maps the fixture opens.
    virtual const char* MapName() const { return "unified_town"; }
    DBReader::CDBReader& Reader() { return *m_Map.Reader(); }
    const DBReader::CMapBaseValues* Values() { return Reader().MapBaseValues(); }
    uint64 Id(const char* name) const { return m_Map.Id(name); }
    // The toolbox's error lines.
    static std::vector<std::string> ToolErrors(const ScopedCaptureLog& log) { return ComponentErrors(log, "DBTools"); }
    // The routing record of a named link, read through the toolbox.
    std::unique_ptr<DBReader::TLinkRoutingData> Route(const char* name)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = FilledRouting();
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(Id(name)))) << name;
        return r;
    }

    RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
};

// The same test map read by a toolbox with a tile access (m_pTools), as the tile walks need.
class RoutingTileAccessTest : public RoutingToolboxTest {
protected:
    void SetUp() override
    {
        RoutingToolboxTest::SetUp();
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_Toolbox.Close();
        RoutingToolboxTest::TearDown();
    }
    CustomizationToolbox m_Toolbox;
};

} // namespace qortest
