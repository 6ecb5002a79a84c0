/*
 * Gives a test a ready weather service: SetUp builds the SDK, the registry, the server, the
 * resource and the service in order of need, and TearDown takes them apart once the connection
 * pool is quiet. A question goes from the service through the pool to the loopback server, and its
 * completion reaches the progress listener when the test ticks. The pool outlives a test, so its
 * limits are saved before and put back after. Listeners are passed by raw pointer, so a test must
 * wait for the completion or call Settle before they leave its stack.
 */
#pragma once
// The weather service over a loopback weather server reached through the services-list override
// of a real online services controller, with a weather resource of the resource writer installed
// where the service looks for it, and an SDK whose lists the replies fill on transfer threads.
#include "support/AppMapsRoot.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include "support/WeatherFiles.h"
#include <API/ProgressListener.h>
#include <API/WeatherService.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// Starts and completions, with the thread each completion came on.
class WeatherProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { Push("start"); }
    void notifyComplete(int result, qor::String) override
    {
        // The event and the thread id go in under one lock, so the nth completion among the events
        // matches the nth entry of the thread list.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back("complete " + std::to_string(result));
        m_CompletedOn.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    // Looks at the last event and not at the whole history, so one object can serve several
    // requests in turn: after "start", "complete 0", "start" it answers false until the second
    // completion is in.
    bool Completed() const
    {
        const std::vector<std::string> e = Events();
        return !e.empty() && e.back().rfind("complete", 0) == 0;
    }
    std::vector<std::thread::id> CompletedOn() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_CompletedOn;
    }

private:
    void Push(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(e);
    }
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
    std::vector<std::thread::id> m_CompletedOn;
};

using WeatherCoords = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;
using WeatherPoints = qorImpl::CListImpl<qor::TimeDistanceCoordinate, qor::TimeDistanceCoordinate>;
using WeatherResults = qorImpl::CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast>;

inline std::string WeatherText(const qor::String& s)
{
    // A null pointer gives an empty text, so a missing string and an empty one look alike to the
    // tests.
    const qor::IString* text = s.getConst();
    return text ? qorImpl::CString(*text).ConvertToString(0, -1) : std::string();
}

// The shipped limits, two parameters and two conditions, English texts tagged "eng".
inline resourcewriter::TWeather WeatherFixture()
{
    resourcewriter::TWeather w;
    w.parameters = {"Temperature", "WindSpeed"};
    w.icons = WeatherIcons(2);
    w.conditions = {{"Light rain", 0, 1}, {"Clear", 1, -1}};
    // WeatherTexts gets w itself, so the parameters and conditions must be set before this line.
    w.languages.push_back({"eng", WeatherTexts(w, "eng"), ""});
    return w;
}

const pz::TServicesIDs kWeatherService = static_cast<pz::TServicesIDs>(qorImpl::weather::CService::kServiceId);

class WeatherServiceTest : public OnlineServicesFixture {
protected:
    void SetUp() override
    {
        // The base comes first because m_Made and m_pOnline, used below, are its members.
        OnlineServicesFixture::SetUp();
        m_pSdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = m_pSdk.get();
        m_pRegistry = std::make_unique<ScopedRegistry>();
        // The SDK settings reach the fixture's controller.
        const pz::shared_ptr<IOnlineServicesController> online = m_Made;
        // The lambda hands out the controller that already exists. It is installed just for the
        // construction of the settings and removed right after, so nothing built later picks it
        // up.
        IOnlineServicesController::SetCreateCallback(
            [online](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) { return online; });
        m_pRegistry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        ASSERT_TRUE(m_Server.Start());
        // Connected; no services list has come, the override names the weather server.
        m_pOnline->SetAllowConnection(true);
        COnlineServicesControllerProbe::SetState(*m_pOnline, COnlineServicesController::Connected);
        // The override is made from the URL of the started server, so it has to follow Start.
        m_pOnline->SetCustomServiceUrl(kWeatherService, m_Server.Url("/w").c_str());
        ASSERT_TRUE(m_Root.Install());
        // The service loads this file at its first use and not in its constructor, so a test can
        // still replace or remove it after SetUp.
        WriteResource(WeatherFixture());
        pz::HTTPConnectionPool::Instance()->GetMaxConnections(m_Engines, m_PerType, m_Waiting);
        m_pService = std::make_unique<qorImpl::weather::CService>();
    }
    void TearDown() override
    {
        // Cancelling comes first, so that no transfer is left waiting for a silent server while
        // the rest is taken down.
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
            pool->Cancel(0, true, 0, true, true);
            pool->SetMaxConnections(m_Engines, m_PerType, m_Waiting);
        }
        m_Gate.Open();
        m_Server.Stop();
        // The pool holds the service as the hook of its running requests, so transfers and
        // completions must be through before the service is destroyed.
        Drain();
        m_pService.reset();
        m_pRegistry.reset();
        m_pSdk.reset();
        qor::SDKPtr = nullptr;
        OnlineServicesFixture::TearDown();
    }
    void WriteResource(const resourcewriter::TWeather& w)
    {
        const std::string path = m_Root.ResPath("Data/Res/Weather.proto");
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        WriteWeatherFile(path, w);
    }
    void RemoveResource() { QFile::remove(QString::fromStdString(m_Root.ResPath("Data/Res/Weather.proto"))); }
    // Cancels every request and runs their completions: for the end of a test whose listeners
    // live on its stack.
    void Settle()
    {
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        Drain();
    }
    void Drain()
    {
        // The order matters: once nothing runs, the completions are queued, and the tick after the
        // wait delivers them.
        Eventually([] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; });
        Tick();
    }
    // Ticks until progress heard its completion.
    bool Completes(const WeatherProgress& progress)
    {
        return Eventually([&] {
            Tick();
            return progress.Completed();
        });
    }
    // The listener refers to p itself, so two calls for the same object stand for the same
    // listener; Cancel(Listen(p)) finds the request asked with another Listen(p).
    static qor::Listener<qor::IProgressListener> Listen(WeatherProgress& p) { return qor::Listener<qor::IProgressListener>(&p); }
    static void Add(WeatherCoords& list, double latitude, double longitude)
    {
        list.AppendItem(qorImpl::CCoordinates(latitude, longitude, 0.0));
    }
    static WeatherCoords Coords(size_t n)
    {
        WeatherCoords list;
        // Steps of 0.001 degrees keep the positions distinct: Coords(201) runs from latitude
        // 10.000 to 10.200.
        for (size_t i = 0; i < n; ++i)
            Add(list, 10.0 + double(i) * 0.001, 20.0);
        return list;
    }
    static WeatherPoints Points(size_t n)
    {
        WeatherPoints list;
        for (size_t i = 0; i < n; ++i) {
            qor::TimeDistanceCoordinate p;
            p.coordinates = qor::Coordinates(1.0, 2.0);
            // The time is an offset in seconds that the service adds to its clock, here 0 to n -
            // 1.
            p.time = int32_t(i);
            list.AppendItem(p);
        }
        return list;
    }
    // The targets the server saw, queries included, below "/w".
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> out;
        // Dropping two characters removes the "/w" of the override: "/w/Weather/v1/DailyWeather"
        // becomes "/Weather/v1/DailyWeather".
        for (const SeenRequest& r : m_Server.Requests())
            out.push_back(r.target.substr(2));
        return out;
    }

    std::unique_ptr<qorImpl::CSdk> m_pSdk;
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    HttpTestServer m_Server;
    Gate m_Gate;
    AppMapsRoot m_Root;
    std::unique_ptr<qorImpl::weather::CService> m_pService;
    uint32 m_Engines = 0, m_PerType = 0, m_Waiting = 0;
};

} // namespace qortest
