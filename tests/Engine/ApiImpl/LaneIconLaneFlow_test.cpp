// The lane record the lane flow tracker publishes, read as it is by the lane picture and by the
// navigation instruction.
#include "support/FakeAdjustableBitmap.h"
#include "support/IconDbSamples.h"
#include "support/IconDbTest.h"
#include "support/ImageCompare.h"

#include <Engine/ApiImpl/LaneIcon.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <EventSource/MapMatching/LaneFlow.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
namespace LaneIconLaneFlow_test {

using esm::datatypes::ELaneDirection;
using esm::datatypes::ILanesData;
using esm::datatypes::LaneDirection;
using esm::datatypes::LanesData;
using esm::datatypes::SingleLaneData;
using esm::mm::LaneFlow;
using esm::mm::TXingOutLinkInfo;
using qorImpl::CLaneIcon;

constexpr uint32_t kBackground = 0x203040, kActive = 0xE03010, kInactive = 0x50A0F0;
const qorImpl::TLaneImageColors kColours = {kBackground, kActive, kInactive};

class LaneFlowRecordReaders : public qortest::IconDbTest {
protected:
    void SetUp() override
    {
        IconDbTest::SetUp();
        OpenIconDb("laneflowrecord", qortest::LaneStandInIcons());
    }
    // The tracker's record of car lanes left, straight, straight+right before a crossing `dist`
    // metres ahead whose right out link is the route's.
    pz::shared_ptr<ILanesData> Published(float dist)
    {
        std::unique_ptr<LaneFlow> flow(new LaneFlow());
        for (const std::vector<int>& arrows : std::vector<std::vector<int>>{{-2}, {0}, {0, 2}}) {
            SingleLaneData lane;
            lane.m_laneTypes.push_back(esm::datatypes::ELaneType(0));
            for (int a : arrows)
                lane.m_directions.push_back(LaneDirection(ELaneDirection(a), false));
            flow->m_nextXingLanes.m_lanes.push_back(lane);
        }
        const float angles[] = {-1.5707964f, 0.0f, 1.5707964f};
        for (int i = 0; i < 3; ++i) {
            TXingOutLinkInfo o;
            o.m_angle = angles[i];
            o.m_laneCount = 1;
            o.m_rangeStart = 30.0f * float(i) + (i == 2 ? 10.0f : 0.0f);
            o.m_rangeEnd = i == 0 ? 30.0f : i == 1 ? 70.0f : 100.0f;
            o.m_isOnRoute = i == 2;
            flow->m_xingOutLinks.push_back(o);
        }
        flow->m_nextXingDist = dist;
        EXPECT_TRUE(flow->UpdateNextXingData_LaneHighlight());
        const pz::shared_ptr<LanesData> built = pz::make_shared<LanesData>();
        flow->BuildLaneInfo(*built);
        flow->m_laneInfo = built;
        const pz::shared_ptr<LanesData> held = flow->GetLaneInfo();
        return pz::shared_ptr<ILanesData>(held, held.get());
    }
};

bool IsColour(const unsigned char* p, uint32_t c)
{
    for (int i = 0; i < 3; ++i) {
        if (std::abs(int(p[i]) - int((c >> (8 * i)) & 0xFF)) > 1)
            return false;
    }
    return true;
}

TEST_F(LaneFlowRecordReaders, OneRowDrawsTheSelectedRightLane)
{
    const pz::shared_ptr<ILanesData> record = Published(120.0f);
    ASSERT_TRUE(record->IsDisplayable());
    ASSERT_EQ(record->GetLanesNumber(), 3);

    CLaneIcon image;
    image.SetLaneInfo(record);
    const int width = image.ComputeRequiredWidth();
    ASSERT_GT(width, 0);
    // Where the right lane's column begins: the width of the two lanes before it.
    int leftLanes = 0;
    for (int i = 0; i < 2; ++i) {
        int left = 0, right = 0, base = 0;
        ASSERT_TRUE(image.GetLaneIconWidth(record->GetLaneAt(i), false, left, right, base, nullptr));
        leftLanes += left + base + right;
    }
    qortest::FakeAdjustableBitmap bitmap(width, CLaneIcon::kDesignHeight);
    ASSERT_EQ(image.Render(bitmap, &kColours), 0);
    const qortest::RgbaImage drawn = bitmap.Image();
    int active = 0, activeBefore = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            if (IsColour(drawn.At(x, y), kActive)) {
                ++active;
                activeBefore += x < leftLanes ? 1 : 0;
            }
        }
    }
    EXPECT_GT(active, 0);
    EXPECT_EQ(activeBefore, 0);

    // The navigation instruction takes the record as it is, and a record not worth showing clears
    // its lanes.
    // Reference counted: released, not deleted.
    qorImpl::CNavigationInstruction* instruction = new qorImpl::CNavigationInstruction(nullptr);
    instruction->SetLaneInfo(record);
    EXPECT_TRUE(instruction->HasLaneInfo());
    EXPECT_TRUE(instruction->GetLaneInfoIcon().Equals(image));
    instruction->SetLaneInfo(Published(300.0f));
    EXPECT_FALSE(instruction->HasLaneInfo());
    instruction->Release();
}

} // namespace LaneIconLaneFlow_test
} // namespace
