// Two search objects from the request to their completion.
//
// Descent: a guided address search (country, city, street, house number) over four fake step
// objects that answer at their first tick; the host's timers are stepped by hand, so no timer wait
// is timed. Beside it the floor: the same four steps searched, finished and their candidates
// copied one after another by hand, with no composed object choosing the next step.
//
// Online: a free-text request of 100 results from a loopback server (a search reply of 100 items,
// decoded by the engine's reply decoder): the request built and queued to the
// pool's transfer thread, the reply decoded there and the completion taken up by the object's
// timer, which this loop ticks. Beside it libcurl's curl_easy_perform of the same reply into a
// write callback on one easy handle.
//
// Median of 5 runs, two rounds on a quiet 15-core machine, microseconds a request:
//   descent  by hand 5.33 / 5.39, composed 5.45 / 5.44, ratio 1.02 / 1.01
//   online   libcurl 65.1 / 68.0, ours 319 / 385, ratio 4.9 / 5.66
// The descent costs what its four steps cost: choosing the next step adds nothing measurable.
// The online ratio is the work the peer does not do and the hand-offs it does not make. A profile
// of ours puts about 27 % of the samples in this loop's yields while the request is on the pool's
// transfer thread, about 20 % more in the kernel's scheduler, futex wake-ups and loopback sockets
// of the two hand-offs (request queued to the transfer thread, completion taken up by the object's
// timer), and about 20 % in the heap and wide-string work of decoding 100 results and turning them
// into landmarks (string set-up, landmark construction and release); libcurl's transfer itself is
// under 3 %. libcurl's loop keeps the bytes only, on the calling thread.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/LoopbackHttpServer.h"
#include "support/SearchBenchParts.h"
#include "support/SearchReplyWriter.h"
#include "support/SilentLog.h"

#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/AtomicOnlineSearchObj.h>
#include <Engine/Searching/ComposedSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

constexpr int kResults = 100;

// ---- descent ----

struct TCandidate {
    std::string name;
    uint8 next;
};
using TScript = std::map<std::string, std::vector<TCandidate>>;

// A step: keys its search as "level text<parent", finishes at its first tick and fills its list
// from the script.
class FakeStep : public IAtomicSearchObj {
public:
    FakeStep(const TScript& script, std::set<FakeStep*>& live) : m_script(script), m_live(live) { m_live.insert(this); }
    ~FakeStep() override
    {
        m_live.erase(this);
        if (m_list)
            m_list->Release();
    }
    bool InitSearch() override { return true; }
    bool SetLocationHint(const qor::IGeographicArea* area) override { return area == nullptr; }
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>& list) override
    {
        list.AddRef();
        m_list = &list;
    }
    void SetClientPreferences(const qor::ISearchPreferences*, const qor::ILandmarkStoreManager*) override {}
    void SetRoutingObj(CRoutingEngine*) override {}
    bool Search(const qor::IString&) override { return false; }
    bool Search(const qorImpl::CAddressInfo&) override { return false; }
    bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) override
    {
        m_key = std::to_string(int(level)) + " " + text.ConvertToString(0, -1) + "<" +
                (parent ? parent->GetName().ConvertToString(0, -1) : "");
        m_started = true;
        return true;
    }
    bool SearchAlongRoute(const qor::IRoute&, const qor::IString&) override { return false; }
    bool ReverseGeocode(const pz::Vec2<int>&, const qor::IString&, bool) override { return false; }
    bool SearchInArea(const pz::Vec2<int>&, const qor::IGeographicArea&, const qor::IString&) override { return false; }
    void CancelSearch() override {}
    int GetLastError() override { return 0; }
    bool LaunchSearchCommand() override { return true; }
    void Update() override {}
    bool HasFinished() const override { return m_started; }
    void Finished() override
    {
        Fill(*m_list, m_script.at(m_key));
        m_progress.NotifyComplete(0, qor::String());
    }
    bool TestPosition(const pz::Vec2<int>&) const override { return true; }
    const TSearchInput* GetSearchInput() const override { return nullptr; }

    static void Fill(qor::IList<qor::ILandmark>& list, const std::vector<TCandidate>& candidates)
    {
        for (const TCandidate& c : candidates) {
            qorImpl::CLandmark landmark;
            landmark.SetName(qorImpl::CString(c.name.c_str(), -1));
            landmark.m_NextAddressDetailLevels = c.next;
            landmark.SetCoordinates(qorImpl::CCoordinates(48.0, 10.0, 0));
            list.AppendItem(landmark);
        }
    }

private:
    const TScript& m_script;
    std::set<FakeStep*>& m_live;
    qor::IList<qor::ILandmark>* m_list = nullptr;
    std::string m_key;
    bool m_started = false;
};

class Composed : public CComposedSearchObj {
public:
    Composed(const TScript& script, std::set<FakeStep*>& live, bool* deleted)
        : m_script(script), m_live(live), m_pDeleted(deleted)
    {
    }
    ~Composed() override { *m_pDeleted = true; }
    bool CreateAndInitAtomicObjects() override
    {
        if (m_pTask)
            return false;
        m_pTask = new FakeStep(m_script, m_live);
        return true;
    }

private:
    const TScript& m_script;
    std::set<FakeStep*>& m_live;
    bool* m_pDeleted;
};

class Completions : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        ++count;
        failed = failed || result != 0;
    }
    int count = 0;
    bool failed = false;
};

const TScript& Script()
{
    static const TScript script = {{"1 Ruritania<", {{"RU", 0x04}}},
                                   {"5 Strel<RU", {{"Strel", 0x08}}},
                                   {"8 Main<Strel", {{"Main", 0x10}}},
                                   {"12 7<Main", {{"7 Main", 0}}}};
    return script;
}

qorImpl::CAddressInfo Address()
{
    qorImpl::CAddressInfo a;
    a.SetFieldName("Ruritania", qor::AF_Country);
    a.SetFieldName("Strel", qor::AF_City);
    a.SetFieldName("Main", qor::AF_StreetName);
    a.SetFieldName("7", qor::AF_StreetNumber);
    return a;
}

void DescentComposed(benchmark::State& state)
{
    qorImpl::CSearchPreferences prefs;
    prefs.SetMaxMatches(30);
    const qorImpl::CAddressInfo address = Address();
    std::set<FakeStep*> live;
    Completions heard;
    for (auto _ : state) {
        TLandmarkList* list = new TLandmarkList();
        bool deleted = false;
        auto* search = new Composed(Script(), live, &deleted);
        search->SetListener(IAtomicSearchObj::TListener(&heard));
        search->SetClientPreferences(&prefs, nullptr);
        search->ProvideAddressListForResults(*list);
        if (!search->Search(address)) {
            state.SkipWithError("search refused");
            return;
        }
        // One host tick: the composed object's timer, then each live step's.
        for (int i = 0; i < 100 && !deleted; ++i) {
            search->TimerEvent();
            const std::vector<FakeStep*> steps(live.begin(), live.end());
            for (FakeStep* step : steps)
                if (live.count(step))
                    step->TimerEvent();
        }
        if (!deleted || list->GetCount() != 1) {
            state.SkipWithError("the descent did not end with one result");
            return;
        }
        list->Release();
    }
    if (heard.failed)
        state.SkipWithError("a descent failed");
}

// The floor: the same four steps, each searched below the previous step's first candidate and
// finished by hand into its own list.
void DescentByHand(benchmark::State& state)
{
    const char* texts[] = {"Ruritania", "Strel", "Main", "7"};
    const qor::EAddressDetailLevel levels[] = {qor::EAddressDetailLevel(1), qor::EAddressDetailLevel(5),
                                               qor::EAddressDetailLevel(8), qor::EAddressDetailLevel(12)};
    std::set<FakeStep*> live;
    for (auto _ : state) {
        TLandmarkList* results = new TLandmarkList();
        qorImpl::CLandmark parent;
        bool haveParent = false;
        for (int s = 0; s < 4; ++s) {
            TLandmarkList* list = new TLandmarkList();
            auto* step = new FakeStep(Script(), live);
            step->ProvideAddressListForResults(*list);
            qor::EAddressDetailLevel level = levels[s];
            step->Search(qorImpl::CString(texts[s], -1), haveParent ? &parent : nullptr, level);
            step->Finished();
            parent = *static_cast<const qorImpl::CLandmark*>(list->GetItem(0));
            haveParent = true;
            if (s == 3)
                results->AppendItem(parent);
            delete step;
            list->Release();
        }
        benchmark::DoNotOptimize(results->GetCount());
        results->Release();
    }
}

// ---- online ----


// The search reply: one item per result at (320000, 640000), each written against the one before.
std::string Reply()
{
    qortest::SearchReplyWriter w;
    for (int i = 0; i < kResults; ++i)
        w.Item([&](pz::StructEncoder& e) {
            e.encode(1, i == 0 ? 320000 : 0);
            e.encode(2, i == 0 ? 640000 : 0);
            qortest::SearchReplyWriter::Text(e, 4, "Bakery " + std::to_string(i));
        });
    return w.Bytes();
}

// The SDK and the services of both halves: a second scoped SDK would clear the first on its way out.
struct OnlineWorld {
    OnlineWorld()
    {
        sdk = std::make_unique<qortest::ScopedFakeSdk>();
        registry = std::make_unique<qortest::ScopedRegistry>();
        online = registry->UseOnlineServices();
        online->m_Online.insert(pz::eOnlineSearch);
        online->m_Urls[pz::eOnlineSearch] = server.Base() + "/s";
        host = std::make_unique<qortest::ScopedHttpHost>();
        CSDKHttpEngine::Initialize();
        CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new qorbench::MaplessEngine(); });
        prefs.SetSearchAddresses(false);
        prefs.SetSearchMapPOIs(true);
        prefs.SetMaxMatches(500);
        prefs.SetReferencePoint(qorImpl::CCoordinates(10.0, 20.0, 0));
    }
    ~OnlineWorld()
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        CLocationEngine::RemoveCreateCallback();
        CLocationEngine::CExecutionController::Release();
        host.reset();
        registry.reset();
        sdk.reset();
    }

    qorbench::LoopbackHttpServer server{"/s/search_maps7", Reply()};
    std::unique_ptr<qortest::ScopedFakeSdk> sdk;
    std::unique_ptr<qortest::ScopedRegistry> registry;
    qortest::FakeOnlineServices* online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> host;
    qorImpl::CSearchPreferences prefs;
};

OnlineWorld* g_pOnline = nullptr;

class OnlineSearch : public CAtomicOnlineSearchObj {
public:
    explicit OnlineSearch(bool* deleted) : m_pDeleted(deleted) {}
    ~OnlineSearch() override { *m_pDeleted = true; }

private:
    bool* m_pDeleted;
};

void OnlineOurs(benchmark::State& state)
{
    OnlineWorld& w = *g_pOnline;
    const qorImpl::CString text("bakery", -1);
    Completions heard;
    for (auto _ : state) {
        TLandmarkList* list = new TLandmarkList();
        bool deleted = false;
        auto* search = new OnlineSearch(&deleted);
        search->InitSearch();
        search->SetListener(IAtomicSearchObj::TListener(&heard));
        search->SetClientPreferences(&w.prefs, nullptr);
        search->ProvideAddressListForResults(*list);
        if (!search->Search(text)) {
            state.SkipWithError(("search refused: " + std::to_string(search->GetLastError())).c_str());
            return;
        }
        while (!deleted) {
            search->TimerEvent();
            std::this_thread::yield();
        }
        if (heard.failed || list->GetCount() != kResults) {
            state.SkipWithError("the request did not bring 100 results");
            return;
        }
        list->Release();
    }
}

size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void OnlineCurl(benchmark::State& state)
{
    const std::string url = g_pOnline->server.Url();
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("curl failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(easy);
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    std::unique_ptr<OnlineWorld> world;
    const int rc = qorbench::RunWithPlatform(
        argc, argv, "peer", "engine",
        [&world] {
            // The transfer log's lines per request stay out of the timings.
            pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
            world = std::make_unique<OnlineWorld>();
            g_pOnline = world.get();
            auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
                benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->UseRealTime();
            };
            reg("Descent4/peer/steps_by_hand", &DescentByHand);
            reg("Descent4/engine/steps_by_hand", &DescentComposed);
            reg("Online100/peer/curl_easy", &OnlineCurl);
            reg("Online100/engine/curl_easy", &OnlineOurs);
        },
        true, [&world] {
            g_pOnline = nullptr;
            world.reset();
        });
    curl_global_cleanup();
    return rc;
}
