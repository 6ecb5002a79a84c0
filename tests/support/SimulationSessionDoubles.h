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
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override {}
    qor::Listener<qor::sense::IPlayback> getPlayback() override { return qor::Listener<qor::sense::IPlayback>(this); }
    void setSpeedMultiplier(float multiplier) override { m_speed = multiplier; }
    int pause() override { return 0; }
    int resume() override { return 0; }
    void step() override {}
    qor::sense::EPlayingStatus getState() const override { return qor::sense::Playing; }
    float getSpeedMultiplier() const override { return m_speed; }
    float getMaxSpeedMultiplier() const override { return 10.0f; }
    float getMinSpeedMultiplier() const override { return 0.001f; }
    int64_t getCurrentPosition() const override { return 0; }
    int64_t setCurrentPosition(int64_t) override { return 0; }
    int64_t getDuration() const override { return 0; }
    void setLoopMode(bool) override {}
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType) const override { return nullptr; }
    qor::String getLogPath() const override { return qor::String(); }
    int setLogPath(const qor::String&) override { return 0; }
    qor::Route getRoute() const override { return qor::Route(); }
    int setRoute(const qor::Route&) override { return 0; }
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
