#pragma once
// A running platform with resource and data folders in a scratch folder, the parameters resource
// written there by the resource writer, and the store's data let go before the platform stops.
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"

#include <ResourceWriter/TrafficWriter.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <string>

namespace qortest {

class ParamsTest : public AppFoldersTest {
protected:
    void SetUp() override
    {
        AppFoldersTest::SetUp();
        TrafficAndRoutingParams::ReleaseResource();
        CRoutingParams::SetResourceBasePath(U16(P("base")).c_str());
    }
    void TearDown() override
    {
        m_store.reset();
        TrafficAndRoutingParams::ReleaseResource();
        CRoutingParams::SetResourceBasePath(nullptr);
        AppFoldersTest::TearDown();
    }
    // The file below the base folder ("res" for the platform's lookup).
    std::string ResourceFile(const std::string& folder = "base") const { return P(folder) + "/Data/Res/Traffic.proto"; }
    void Write(const std::string& bytes, const std::string& folder = "base") const
    {
        std::filesystem::create_directories(P(folder) + "/Data/Res");
        WriteText(ResourceFile(folder), bytes);
    }
    static std::string FromJson(const std::string& json)
    {
        std::string bytes, error;
        EXPECT_TRUE(resourcewriter::TrafficFromJson(json, bytes, error)) << error;
        return bytes;
    }
    // The store, loaded by this call when nothing is loaded.
    const CRoutingParams& Load()
    {
        m_store = CRoutingParams::Instance();
        EXPECT_TRUE(m_store);
        return *m_store;
    }
    static int DecodeFailLines(const ScopedCaptureLog& log)
    {
        int n = 0;
        for (const LogLine& line : log.lines())
            n += line.text.find("<TrafficAndRoutingParams><LoadResouce> Decode fail !") != std::string::npos;
        return n;
    }

    pz::shared_ptr<CRoutingParams> m_store;
};

} // namespace qortest
