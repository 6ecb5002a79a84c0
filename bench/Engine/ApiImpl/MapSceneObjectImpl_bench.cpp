// The position tracker's follow update beside Qt's QVariantAnimation (Qt5Core). Per iteration,
// ours: the camera clock 1 ms on and one UpdateFollowDistanceAngles without a route while three
// 1.5 s easings run (heading 10 -> 50, pitch 20 -> 60, distance 300 -> 120 m, quintic out),
// restarted from the start values when they end. Qt: three QVariantAnimations of doubles over the
// same values and curve (QEasingCurve::OutQuint), each set to the same time and read back.
// Before the runs the largest gap between our pitch track and Qt's is printed.
#include "support/BenchMain.h"
#include "support/FakeCameraClock.h"

#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <benchmark/benchmark.h>

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Tracker = qorImpl::CPositionTrackerSceneObject;

constexpr int kId = 1;
constexpr int kDurationMs = 1500;
constexpr double kFrom[3] = {10, 20, 300};
constexpr double kTo[3] = {50, 60, 120};

struct Follow {
    qortest::ScopedFakeCameraClock clock;
    Tracker tracker;
    Tracker::TRecord* record = nullptr;
    int t = 0;

    Follow()
    {
        record = tracker.StartTrackingCamera(kId);
        record->m_trackingActive = true;
        record->m_autoZoomActive = false; // the manual targets
        record->m_fixedHeight = false;
        record->m_manualTarget[Tracker::eHeading] = kTo[0];
        record->m_manualTarget[Tracker::ePitch] = kTo[1];
        record->m_manualTarget[Tracker::eDistance] = kTo[2];
        Restart();
    }
    void Restart()
    {
        record->m_current[Tracker::eHeading] = kFrom[0];
        record->m_current[Tracker::ePitch] = kFrom[1];
        record->m_current[Tracker::eDistance] = kFrom[2];
        tracker.StartEasing(kId, kDurationMs, ICamera::TrackingEasingHeading);
        tracker.StartEasing(kId, kDurationMs, ICamera::TrackingEasingPitch);
        tracker.StartEasing(kId, kDurationMs, ICamera::TrackingEasingDistance);
        t = 0;
    }
    void Step()
    {
        if (++t >= kDurationMs)
            Restart();
        clock.Advance(1);
        tracker.UpdateFollowDistanceAngles(kId, 0, 0);
    }
};

struct Animations {
    QVariantAnimation a[3];
    Animations()
    {
        for (int i = 0; i < 3; ++i) {
            a[i].setDuration(kDurationMs);
            a[i].setEasingCurve(QEasingCurve::OutQuint);
            a[i].setStartValue(kFrom[i]);
            a[i].setEndValue(kTo[i]);
        }
    }
};

void FollowPz(benchmark::State& state)
{
    std::unique_ptr<Follow> f(new Follow());
    for (auto _ : state) {
        f->Step();
        benchmark::DoNotOptimize(f->record->m_current[Tracker::eDistance]);
    }
}

void AnimationsQt(benchmark::State& state)
{
    Animations q;
    int t = 0;
    for (auto _ : state) {
        t = t + 1 >= kDurationMs ? 0 : t + 1;
        double sum = 0;
        for (QVariantAnimation& a : q.a) {
            a.setCurrentTime(t);
            sum += a.currentValue().toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Degrees between our pitch track and Qt's over one easing.
double LargestPitchGap()
{
    Follow f;
    Animations q;
    double largest = 0;
    for (int t = 1; t < kDurationMs; ++t) {
        f.Step();
        q.a[1].setCurrentTime(t);
        largest = std::max(largest, std::fabs(f.record->m_current[Tracker::ePitch] - q.a[1].currentValue().toDouble()));
    }
    return largest;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qt", "pz", [] {
        std::printf("largest gap between the pitch tracks: %.9f deg\n", LargestPitchGap());
        benchmark::RegisterBenchmark("follow/qt/three_easings", AnimationsQt);
        benchmark::RegisterBenchmark("follow/pz/three_easings", FollowPz);
    }, true);
}
