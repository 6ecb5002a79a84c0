// The electric-vehicle session's weather wait against answers from another thread: a late
// forecast is waited for, an abort while waiting cancels it.
#include "support/RouteSysEVFixture.h"

namespace {

using namespace evtest;

TEST_F(RouteSysEVTest, ALateForecastIsAwaitedAndGivesEachStationItsTemperature)
{
    FakeWeather weather(EAnswer::Late);
    sources.weather = &weather;
    Link(0, 0);
    Link(40000, 0);
    // Stations go in against link order: the first added, at the second link, must get 10.0 and
    // the next 11.0, so a temperature matched by link order would show.
    accessor.Add(At(40000, 0), kOnePlug);
    accessor.Add(At(0, 0), kOnePlug);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(stations.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(stations[i].temperature, 10.0 + double(i)) << i;
    EXPECT_EQ(weather.cancelled, 0);
}

TEST_F(RouteSysEVTest, AbortWhileTheWeatherIsAwaitedCancelsItAndDeliversNothing)
{
    FakeWeather weather(EAnswer::Never);
    sources.weather = &weather;
    Link(0, 0);
    accessor.Add(At(0, 0), kOnePlug);
    // The abort comes from a second thread 150 ms after the start, when Run is expected to be
    // waiting for the forecast.
    std::thread abort([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        progress.AbortOperation();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(), -3);
    // A std::thread still joinable when it is destroyed ends the process, so the join comes before
    // the remaining checks.
    abort.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(weather.cancelled, 1);
    EXPECT_TRUE(stations.empty());
}

} // namespace
