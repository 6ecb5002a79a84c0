#pragma once
// The alarm service's handle on the application's alarm listener: each call goes to the live
// weak target, else to the raw pointer, and nowhere when both are empty.
#include <API/Listener.h>
#include <API/NavigationListener.h>

#include <memory>
#include <utility>

namespace qorImpl {

class AlarmListener {
public:
    AlarmListener() = default;
    explicit AlarmListener(qor::Listener<qor::IAlarmListener> listener) : m_listener(std::move(listener)) {}

    // A raw pointer, or a weak reference whose owner still lives.
    bool IsSet() const { return !m_listener.isEmpty(); }

    void BoundaryCrossed() const { Tell([](qor::IAlarmListener& l) { l.onBoundaryCrossed(); }); }
    void MonitoringStateChanged(bool active) const
    {
        Tell([active](qor::IAlarmListener& l) { l.onMonitoringStateChanged(active); });
    }
    void TunnelEntered() const { Tell([](qor::IAlarmListener& l) { l.onTunnelEntered(); }); }
    void TunnelLeft() const { Tell([](qor::IAlarmListener& l) { l.onTunnelLeft(); }); }
    void LandmarkAlarmsUpdated() const { Tell([](qor::IAlarmListener& l) { l.onLandmarkAlarmsUpdated(); }); }
    void OverlayItemAlarmsUpdated() const { Tell([](qor::IAlarmListener& l) { l.onOverlayItemAlarmsUpdated(); }); }
    void LandmarkAlarmsPassedOver() const { Tell([](qor::IAlarmListener& l) { l.onLandmarkAlarmsPassedOver(); }); }
    void OverlayItemAlarmsPassedOver() const
    {
        Tell([](qor::IAlarmListener& l) { l.onOverlayItemAlarmsPassedOver(); });
    }

    void HighSpeed(double limit, bool lowLimit) const
    {
        Tell([=](qor::IAlarmListener& l) { l.onHighSpeed(limit, lowLimit); });
    }
    void NormalSpeed(double limit, bool lowLimit) const
    {
        Tell([=](qor::IAlarmListener& l) { l.onNormalSpeed(limit, lowLimit); });
    }
    void SpeedLimit(double speed, double limit, bool lowLimit) const
    {
        Tell([=](qor::IAlarmListener& l) { l.onSpeedLimit(speed, limit, lowLimit); });
    }
    void EnterDayMode() const { Tell([](qor::IAlarmListener& l) { l.onEnterDayMode(); }); }
    void EnterNightMode() const { Tell([](qor::IAlarmListener& l) { l.onEnterNightMode(); }); }

    // The weak target is held for the call, so that a listener dropped inside it stays valid.
    template <class F> void Tell(F call) const
    {
        std::shared_ptr<qor::IAlarmListener> hold;
        if (qor::IAlarmListener* listener = m_listener.getLockedPointer(hold))
            call(*listener);
    }

private:
    qor::Listener<qor::IAlarmListener> m_listener;
};

} // namespace qorImpl
