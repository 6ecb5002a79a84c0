/*
 * Runs a data source with one thread producing positions and another swapping the mock position,
 * then checks the tally of what a listener heard. Each announcement must arrive exactly once, as
 * either the engine's coordinates or one whole mock pair. The listener sorts positions by
 * coordinates into atomic counters, and the totals are read only after the producing thread has
 * been joined.
 */
#include "support/FakeSdkTimerFixture.h"
#include "support/SenseEngineDoubles.h"
#include "support/SenseSourceDoubles.h"

#include <API/Position.h>
#include <Engine/ApiImpl/SenseDataSource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace MockPositionThreads_test {

using namespace qor;
using qortest::ScopedSeam;
using Seams = qorImpl::SenseEngineSeams;
using TListener = qor::Listener<sense::IDataSourceListener>;
namespace ds = esm::datasource;
namespace dt = esm::datatypes;

// Called on the engine thread (a direct registration): counts the positions by their latitude.
class LatitudeCounter : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        // Null data or data of another type fails the cast and counts as odd, so the final check
        // for zero odd covers it too.
        const auto* position = dynamic_cast<const sense::IPosition*>(data.get());
        if (!position) {
            ++odd;
            return;
        }
        // The mock's coordinates come as a pair: never one mock's latitude with another longitude.
        const double latitude = position->getLatitude(), longitude = position->getLongitude();
        // Both coordinates must match: latitude 1.0 with longitude 4.0, a mix of the two mocks,
        // falls through to odd.
        if (latitude == 10.0 && longitude == 20.0)
            ++engine;
        else if (latitude == 1.0 && longitude == 2.0)
            ++first;
        else if (latitude == 3.0 && longitude == 4.0)
            ++second;
        else
            ++odd;
    }
    std::atomic<int> engine{0}, first{0}, second{0}, odd{0};
};

using MockPositionThreads = qortest::FakeSdkTimerTest;

// The engine thread stores and announces positions, each read through the modifier, while the API
// thread installs, replaces and removes the mock.
TEST_F(MockPositionThreads, TheModifierRunsOnTheEngineThreadWhileTheApiThreadReplacesIt)
{
    qortest::SenseCallJournal journal;
    auto engineSource = pz::make_shared<qortest::JournalEngineSource>(journal, "engine");
    pz::shared_ptr<qortest::JournalProvider> provider;
    {
        ScopedSeam<Seams::TPlaybackProvider> providers([&](const pz::shared_ptr<ds::IPlaybackDataSource>& playback) {
            provider = pz::make_shared<qortest::JournalProvider>(journal, pz::shared_ptr<ds::IDataSource>(playback),
                                                                 playback);
            return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(provider));
        });
        auto source = std::make_shared<qorImpl::SenseDataSourceImpl_Internal>();
        ASSERT_TRUE(source->Init(pz::shared_ptr<ds::IPlaybackDataSource>(engineSource)));
        LatitudeCounter counter;
        // The listener wraps a plain pointer to a local that is destroyed before the source, hence
        // the removal at the end of this block.
        ASSERT_EQ(source->addListener(TListener(&counter), sense::Position, List<Parameter>(), true), 0);

        auto first = std::make_shared<qortest::MockPositionRecord>();
        first->m_latitude = 1.0;
        first->m_longitude = 2.0;
        auto second = std::make_shared<qortest::MockPositionRecord>();
        second->m_latitude = 3.0;
        second->m_longitude = 4.0;
        std::atomic<bool> done{false};
        std::thread engine([&]() {
            for (int i = 0; i < 4000; ++i) {
                // The engine's pair differs from both mocks, so a position's coordinates tell
                // where it came from.
                engineSource->UpdateData(qortest::ProducedPosition(10.0, 20.0));
                engineSource->NotifyNewData(dt::DT_Position);
            }
            done = true;
        });
        int changes = 0;
        // At least 30 changes run even if the engine finishes first: ten full rounds of first,
        // second, none.
        while (!done || changes < 30) {
            const int step = changes++ % 3;
            // A failure here must not leave the test, because destroying a thread that is still
            // joinable ends the process; hence EXPECT rather than ASSERT.
            EXPECT_EQ(source->setMockData(sense::Position, step == 0 ? std::shared_ptr<sense::IData>(first)
                                                           : step == 1 ? std::shared_ptr<sense::IData>(second)
                                                                       : nullptr),
                      0);
            // The answer is ignored; the call adds a concurrent read of the mock state.
            source->isMockData(sense::Position);
            std::this_thread::yield();
        }
        engine.join();
        // The split between the three depends on scheduling, so only the sum is fixed: one per
        // pass of the engine loop.
        EXPECT_EQ(counter.engine + counter.first + counter.second, 4000);
        EXPECT_EQ(counter.odd, 0);
        source->removeListener(TListener(&counter));
    }
    provider.reset();
    engineSource.reset();
}

} // namespace MockPositionThreads_test
} // namespace
