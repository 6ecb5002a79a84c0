#pragma once
// Spreads each correction of the fused position, altitude, speed and course over 0.93 s, so that
// the published values glide to the corrected ones instead of jumping; a large correction is
// applied at once.
namespace esm {
namespace sf {

class PositionSmoother {
public:
    // Channels of the corrections.
    enum EChannel : unsigned {
        eLatitude = 0, // rad
        eLongitude,    // rad
        eAltitude,     // m
        eSpeed,        // m/s
        eCourse,       // rad
        eChannels,
    };

    virtual ~PositionSmoother() = default;

    // Every correction 0, every flag cleared.
    void Init();
    // New corrections at time t (s); what the old ones have not yet applied is carried into them.
    void SetCorr(double t, double dLat, double dLon, double dAlt, double dSpeed, double dCourse);
    // The part of the channel's correction not yet applied at t, negated: -c right after SetCorr,
    // 0 from 0.93 s on, and 0 at once for a settled channel. 0 for an unknown channel.
    double GetCorr(double t, unsigned channel) const;

    double GetCorrection(unsigned channel) const { return channel < eChannels ? m_corrections[channel] : 0.0; }
    double GetCorrectionTime() const { return m_correctionTime; }
    bool IsPositionSettled() const { return m_positionSettled; }
    bool IsSpeedSettled() const { return m_speedSettled; }
    bool IsCourseSettled() const { return m_courseSettled; }

private:
    // The applied share of a channel's correction at t, as a time in [0, 0.93].
    double Phase(double t, unsigned channel) const;

    double m_corrections[eChannels] = {};
    double m_correctionTime = 0.0;
    bool m_positionSettled = false;
    bool m_speedSettled = false;
    bool m_courseSettled = false;
};

} // namespace sf
} // namespace esm
