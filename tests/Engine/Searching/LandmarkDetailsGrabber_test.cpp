// Details requests: pending from the start, held with their list, cancelled by the listener's
// object and ended there; the listener never hears of them.
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/Searching/LandmarkDetailsGrabber.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TListener = CLandmarkDetailsGrabber::TListener;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

class Heard : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++calls; }
    void notifyProgress(int) override { ++calls; }
    void notifyStatusChanged(int) override { ++calls; }
    void notifyComplete(int, qor::String) override { ++calls; }
    int calls = 0;
};

class LandmarkDetailsGrabber : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_list = new TLandmarkList();
        ASSERT_NE(m_list, nullptr);
    }
    void TearDown() override
    {
        CLandmarkDetailsGrabber::FinishAll();
        m_list->Release();
        FakeSdkTest::TearDown();
    }
    void Start(const TListener& listener)
    {
        ASSERT_EQ((new CLandmarkDetailsGrabber())->Start(*m_list, listener), 0);
    }
    int Refs() const { return m_list->GetRefCount(); }

    TLandmarkList* m_list = nullptr;
    Heard m_a, m_b;
};

TEST_F(LandmarkDetailsGrabber, CancelRemovesAndEndsEveryRequestOfTheListenerOnly)
{
    const int before = Refs();
    Start(TListener(&m_a));
    Start(TListener(&m_b));
    Start(TListener(&m_a));
    ASSERT_EQ(CLandmarkDetailsGrabber::GetPending().size(), 3u);
    EXPECT_EQ(CLandmarkDetailsGrabber::GetPending()[0].second->GetList(), m_list);
    EXPECT_EQ(Refs(), before + 3);

    Heard unknown;
    EXPECT_FALSE(CLandmarkDetailsGrabber::Cancel(TListener(&unknown)));
    EXPECT_EQ(CLandmarkDetailsGrabber::GetPending().size(), 3u);

    // Both of a's requests go with one cancel and give their list back.
    EXPECT_TRUE(CLandmarkDetailsGrabber::Cancel(TListener(&m_a)));
    ASSERT_EQ(CLandmarkDetailsGrabber::GetPending().size(), 1u);
    EXPECT_EQ(CLandmarkDetailsGrabber::GetPending()[0].first.getRawPointer(), &m_b);
    EXPECT_EQ(Refs(), before + 1);
    EXPECT_FALSE(CLandmarkDetailsGrabber::Cancel(TListener(&m_a)));
    EXPECT_EQ(m_a.calls + m_b.calls, 0);
}

TEST_F(LandmarkDetailsGrabber, AWeakListenerCountsWhileAliveAndDeadOnesMatchEachOther)
{
    auto live = std::make_shared<Heard>();
    auto dying = std::make_shared<Heard>();
    Start(TListener(live));
    Start(TListener(dying));
    const TListener deadHandle(dying);
    dying.reset();
    // A raw pointer to the live listener designates the same object as its weak handle.
    EXPECT_TRUE(CLandmarkDetailsGrabber::Cancel(TListener(live.get())));
    ASSERT_EQ(CLandmarkDetailsGrabber::GetPending().size(), 1u);
    // A handle designating nothing matches the requests whose listener is gone.
    EXPECT_TRUE(CLandmarkDetailsGrabber::Cancel(deadHandle));
    EXPECT_TRUE(CLandmarkDetailsGrabber::GetPending().empty());
}

TEST_F(LandmarkDetailsGrabber, ShutDownEndsThePendingRequests)
{
    const int before = Refs();
    Start(TListener(&m_a));
    Start(TListener(&m_b));
    CLandmarkDetailsGrabber::FinishAll();
    EXPECT_TRUE(CLandmarkDetailsGrabber::GetPending().empty());
    EXPECT_EQ(Refs(), before);
}

} // namespace
