#pragma once
// What the alarm services' tests stand in for: a navigation whose position, match, speed and
// route the test sets (keeping the services' event listeners by key), the navigation service
// that lends it, and a position record.
#include "support/FakeSdkServices.h"
#include "support/OverlayManagerFakes.h"

#include <API/Position.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>

#include <memory>
#include <vector>

namespace qortest {

class AlarmNavigation : public FakeNavigationSys {
public:
    using CNavigationSys::AddNavigationEventsListener;
    bool IsNavigationEnabled() const override { return m_enabled; }
    bool IsGpsPosValid() const override { return m_fix; }
    float GetCurrentSpeedKmh() const override { return m_speed; }
    int GetCurrentNavigationMatchInfo(int& providerType) const override
    {
        providerType = m_kind;
        return m_match;
    }
    std::shared_ptr<qor::sense::IPosition> GetCurrentPosition() const override { return m_position; }
    void AddNavigationEventsListener(void* key, const TAlarmEventsListener& listener) override
    {
        if (listener)
            m_listeners.push_back(key);
    }
    void RemoveNavigationEventsListener(void* key) override { m_removed.push_back(key); }

    bool m_enabled = false;
    bool m_fix = true;
    float m_speed = 50.0f;
    int m_match = 2;
    int m_kind = 0;
    std::shared_ptr<qor::sense::IPosition> m_position;
    std::vector<void*> m_listeners, m_removed;
};

class AlarmNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    AlarmNavigation m_sys;
};

class AlarmPosition : public qor::sense::IPosition {
public:
    AlarmPosition(double latitude, double longitude, int fix) : m_latitude(latitude), m_longitude(longitude), m_fix(fix)
    {
    }
    qor::sense::EDataType getType() const override { return qor::sense::ImprovedPosition; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    bool hasAltitude() const override { return true; }
    double getAltitude() const override { return 120.0; }
    int getFixQuality() const override { return m_fix; }
    double getCourse() const override { return 0.0; }
    double getHorizontalAccuracy() const override { return 5.0; }

    double m_latitude, m_longitude;
    int m_fix;
};

} // namespace qortest
