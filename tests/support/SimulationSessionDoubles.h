#pragma once
// What a simulation session needs around the routing-and-navigation service: a data source with a
// playback control that keeps the speed it is given, and a fake SDK whose route copies are engine
// routes, as the engine's SDK makes them (the plain fake SDK's routes cannot take an engine route).
#include "support/FakeSdk.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/RouteImpl.h>

namespace qortest {

class PlaybackSource : public qor::sense::IDataSource, public qor::sense::IPlayback {
public:
    int addListener(qor::Listener<qor::sense::IDataSourceListener>, qor::sense::EDataType,
                    const qor::List<qor::Parameter>&, bool) override
    {
        return 0;
    }
    int removeListener(qor::Listener<qor::sense::IDataSourceListener>) override { return 0; }
    qor::Listener<qor::sense::IPlayback> getPlayback() override { return qor::Listener<qor::sense::IPlayback>(this); }
    void setSpeedMultiplier(float multiplier) override { m_speed = multiplier; }
    float m_speed = 0.0f;
};

class EngineRouteSdk : public FakeSdk {
public:
    int Produce(qor::IRoute*& out) override
    {
        out = new qorImpl::CRoute();
        return 0;
    }
};

} // namespace qortest
