// Distances, speeds and the motion trace read from the camera's pose history.
#include <Sphere/CCamera.h>

#include <cmath>

// Turns the camera's pose history into distances, times and speeds; the speed getter and the
// running trace both build on one delta query. Its result carries metres in x and elapsed
// milliseconds in y, with z left at zero. Steps between nodes are straight chords, scaled to
// metres by the earth's mean radius. Trace updates do nothing while the trace is inactive, and
// starting one resets its totals.
pz::Vec3<double> Camera::CameraHistoryGetDeltaMetersMsec(bool lastStepOnly, int maxAgeMsec, int maxSamples) const
{
    if (m_cameraHistory.size() < 2)
        return pz::Vec3<double>(0.0, 0.0, 0.0);
    if (lastStepOnly) {
        const _CameraHistoryNode& last = m_cameraHistory.back();
        const _CameraHistoryNode& previous = m_cameraHistory[m_cameraHistory.size() - 2];
        double meters = (last.position - previous.position).Length() * m_volumetricMeanRadiusEarthM;
        if (std::isnan(meters))
            meters = 0.0;
        return pz::Vec3<double>(meters, double(last.timeMsec) - double(previous.timeMsec), 0.0);
    }
    const uint64 newest = m_cameraHistory.back().timeMsec;
    const _CameraHistoryNode* first = nullptr;
    const _CameraHistoryNode* latest = nullptr;
    double sum = 0.0;
    int taken = 0;
    for (const _CameraHistoryNode& sample : m_cameraHistory) {
        if (maxSamples > 0 && taken >= maxSamples)
            break;
        // Age counts back from the newest node, not from the clock. A limit of zero or less turns
        // the filter off.
        if (maxAgeMsec >= 1 && newest - sample.timeMsec > uint64(maxAgeMsec))
            continue;
        if (latest)
            sum += (sample.position - latest->position).Length();
        else
            first = &sample;
        latest = &sample;
        ++taken;
    }
    if (!first)
        return pz::Vec3<double>(0.0, 0.0, 0.0);
    return pz::Vec3<double>(sum * m_volumetricMeanRadiusEarthM, double(latest->timeMsec) - double(first->timeMsec), 0.0);
}

double Camera::CameraHistoryGetSpeed(bool lastStepOnly) const
{
    const pz::Vec3<double> d = CameraHistoryGetDeltaMetersMsec(lastStepOnly, 0, 0);
    if (m_cameraHistory.size() < 2 || !(d.y > 0.0))
        return 0.0;
    return d.x / (d.y * 0.001);
}

void Camera::CameraHistoryStartTrace()
{
    m_traceStats.maxSpeedMps = 0.0;
    m_traceStats.averageSpeedMpms = 0.0;
    m_traceStats.distanceMeters = 0.0;
    m_traceStats.startTimeMsec = GetTime();
    m_traceStats.lastUpdateTimeMsec = 0;
    m_traceStats.active = true;
}

void Camera::CameraTraceUpdate(uint64 now)
{
    if (!m_traceStats.active)
        return;
    m_traceStats.lastUpdateTimeMsec = now;
    const pz::Vec3<double> d = CameraHistoryGetDeltaMetersMsec(true, 0, 0);
    if (m_cameraHistory.size() >= 2 && d.y > 0.0) {
        const double speed = d.x / (d.y * 0.001);
        if (speed > m_traceStats.maxSpeedMps)
            m_traceStats.maxSpeedMps = speed;
    }
    // Each call adds the newest step, so the total is right only with one call per recorded node.
    m_traceStats.distanceMeters += d.x;
    // Metres per millisecond, unlike the maximum: a steady 500 m in 2000 ms gives 0.25 here and
    // 250 there. The test avoids dividing by zero in the starting millisecond.
    if (now != m_traceStats.startTimeMsec)
        m_traceStats.averageSpeedMpms = m_traceStats.distanceMeters / (double(now) - double(m_traceStats.startTimeMsec));
}
