// The external-information front: one encyclopaedia chain (search, language links, then extract
// and two image lists at once) and one business request (search, then details) running together
// through one front over loopback HTTPS, against libcurl's multi interface fetching the same URLs
// with the same dependencies between them (the transport floor); and the time Release takes with
// four requests in flight (a chain waiting for its search, an image download, a business search
// and a photo download) beside the Release of an idle front. The summary gives each pair's ratio.
#include "../../../Src/Platform/Src/Internet/Impl/CurlHttpEngine.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/BenchMain.h"
#include "support/CurlMulti.h"
#include "support/PlaceInfoWorld.h"
#include "support/HttpTestServer.h"
#include "support/JpegBytes.h"
#include "support/SilentLog.h"
#include "support/WikiAnswers.h"
#include "support/YelpAnswers.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/ExternalInfoImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Thumbnail path served for the file that the German image list names: "/commons/a/ab/Turm.jpg"
// becomes "/commons/thumb/a/ab/Turm.jpg/720px-Turm.jpg". It must equal what the front requests for
// that file at medium quality, or no download ever reaches the image gate and Release waits in
// vain.
const char* const kThumb = "/commons/thumb/a/ab/Turm.jpg/720px-Turm.jpg";
const char* const kPhoto = "/bphoto/AbC123/o.jpg";

// The MediaWiki and the business service, each on its own loopback HTTPS server. Searches for
// "Held Tower" and "Held Cafe", the image and the photo wait at their gates.
struct Services {
    // The route handlers capture this object's address and run while the servers do, so it must
    // stay in place until Stop has returned.
    qortest::HttpTestServer wiki{qortest::ServerTls::eWiki};
    qortest::HttpTestServer yelp{qortest::ServerTls::eTrusted};
    qortest::Gate heldSearch, heldImage, heldBusiness, heldPhoto;
    // main fills these strings before the benchmarks run; the image and photo handlers read jpeg
    // anew for each answer.
    std::string jpeg;
    std::string caFile;
    std::string cacheFolder;

    bool Start()
    {
        wiki.Handle("/w/api.php", [this](const httplib::Request& req, httplib::Response& res) { Wiki(req, res); });
        wiki.Handle(kThumb, [this](const httplib::Request&, httplib::Response& res) {
            heldImage.Pass();
            res.set_content(jpeg, "image/jpeg");
        });
        yelp.Handle("/v3/businesses/search", [this](const httplib::Request& req, httplib::Response& res) {
            // Only this search term blocks. "Nord Cafe" is answered at once, which lets the unheld
            // landmark complete while the gates are closed.
            if (req.get_param_value("term") == "Held Cafe")
                heldBusiness.Pass();
            res.set_content(qortest::YelpSearchAnswer({"biz-1"}), "application/json");
        });
        yelp.Handle(kPhoto, [this](const httplib::Request&, httplib::Response& res) {
            heldPhoto.Pass();
            res.set_content(jpeg, "image/jpeg");
        });
        if (!wiki.Start() || !yelp.Start())
            return false;
        // Set after the start because the answer embeds yelp.Url(kPhoto), the running server's own
        // address.
        yelp.Reply("/v3/businesses/biz-1", 200,
                   qortest::YelpDetailsAnswer("Nord", {"1 Main St", "Paris"}, "4.5", {yelp.Url(kPhoto)}),
                   {}, "application/json");
        return true;
    }
    // Opens the gates before stopping the servers, since a handler still parked in Pass could not
    // finish its answer.
    void Stop()
    {
        for (qortest::Gate* g : {&heldSearch, &heldImage, &heldBusiness, &heldPhoto})
            g->Open();
        wiki.Stop();
        yelp.Stop();
    }
    // Answers all languages and all query kinds from one route: the kind comes from the prop
    // parameter, the language from the first label of the Host header, so "de.wiki.test" gives
    // "de". An unknown prop falls through to the image list branches.
    void Wiki(const httplib::Request& req, httplib::Response& res)
    {
        const std::string host = req.get_header_value("Host");
        const std::string lang = host.substr(0, host.find('.'));
        const std::string prop = req.get_param_value("prop");
        const std::string title = req.get_param_value("titles");
        std::string body;
        if (prop == "coordinates") {
            const std::string text = req.get_param_value("gsrsearch");
            if (text == "Held Tower")
                heldSearch.Pass();
            // The hit lies at the same coordinates that Landmark() gives to the landmarks.
            body = qortest::WikiSearchAnswer({{"Eiffel Tower", 1, true, 48.8584, 2.2945}});
        } else if (prop == "langlinks") {
            body = qortest::WikiLinksAnswer(title, {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"}});
        } else if (prop == "extracts") {
            body = qortest::WikiExtractAnswer("Eiffelturm", std::string(2048, 'x'));
        } else if (lang == "de") {
            body = qortest::WikiImageListAnswer({{"Datei:Turm.jpg", "https://upload.wiki.test/commons/a/ab/Turm.jpg", "T"}});
        } else {
            // Any language but German gets an empty list, so a chain that asks for both lists ends
            // with one image, at index 0.
            body = qortest::WikiImageListAnswer({});
        }
        res.set_content(body, "application/json; charset=utf-8");
    }
};
// Set by main before the first EngineWorld is built, and valid until the servers have stopped;
// EngineWorld, RecordSteps and the benchmarks read it unchecked.
Services* g_pServices = nullptr;

using qorbench::Done;

// The clients' world with the services' addresses, for one run.
class EngineWorld : public qorbench::PlaceInfoWorld {
public:
    // Points the engine's process-wide service settings at the loopback servers, so two of these
    // worlds must not overlap. The wiki keeps its host names and has only its connections
    // redirected to the local port, while the business service is addressed by the server's own
    // URL.
    EngineWorld() : PlaceInfoWorld("deu-DEU")
    {
        m_SavedDomain = pz::WIKI_DOMAIN;
        pz::WIKI_DOMAIN = "wiki.test";
        pz::HttpEnginePrivate::SetTestConnectTo("wiki.test", g_pServices->wiki.Port());
        pz::YELP_API_ENDPOINT = g_pServices->yelp.Url("").c_str();
        pz::YELP_API_TOKEN = qortest::YelpToken().c_str();
    }
    ~EngineWorld()
    {
        // Cancels the pool's requests before the settings below are put back, so that none is
        // still under way while the endpoint, token and domain change.
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        pz::YELP_API_ENDPOINT = pz::StringA();
        pz::YELP_API_TOKEN = pz::StringA();
        pz::HttpEnginePrivate::SetTestConnectTo(nullptr, 0);
        pz::WIKI_DOMAIN = m_SavedDomain;
    }
    // Fills the landmark with "key = value" strings. The key used for the English name decides how
    // the wiki chain begins: BothEngine passes a name that has to be searched for, Release also a
    // direct "en:" title.
    static void Landmark(qorImpl::CLandmark& landmark, const char* english, const char* native)
    {
        landmark.GetExtraInfo().AppendItem(qorImpl::CString(english, -1));
        landmark.GetExtraInfo().AppendItem(qorImpl::CString(native, -1));
        landmark.GetCoordinates().SetLatitude(48.8584);
        landmark.GetCoordinates().SetLongitude(2.2945);
    }
    // Both requests of the landmark on the front, to completion; false when one failed.
    bool Both(qor::IExternalInfo& front, const qorImpl::CLandmark& landmark)
    {
        Done wiki, yelp;
        if (front.RequestWikiInfo(landmark, qor::Listener<qor::IProgressListener>(&wiki)) != 0 ||
            front.RequestYelpInfo(landmark, qor::Listener<qor::IProgressListener>(&yelp)) != 0)
            return false;
        // Both requests are started before the first tick, so the two chains overlap and the time
        // is that of the slower one, not the sum.
        TickUntil([&] { return wiki.m_bDone && yelp.m_bDone; });
        return wiki.m_nResult == 0 && yelp.m_nResult == 0;
    }

private:
    pz::StringA m_SavedDomain;
};

// ---- Both requests to completion ----

// The URLs the front's run fetched, in the steps that depend on each other, with its headers.
struct Steps {
    // Outer index is the step, inner the URLs sent together: search, language links, then the
    // extract with two image lists for the wiki; search, then details for the business service.
    std::vector<std::vector<std::string>> wiki;
    std::vector<std::vector<std::string>> yelp;
    std::string agent;
};
Steps* g_pSteps = nullptr;

// World and front are built once outside the timed loop, so an iteration costs only the two
// chains. The front is released before the world's destructor restores the settings.
void BothEngine(benchmark::State& state)
{
    EngineWorld world;
    qorImpl::CLandmark landmark;
    EngineWorld::Landmark(landmark, "xq_wiki_eng_name = Eiffel Tower", "xq_wiki_native_name = Nord Cafe");
    qor::IExternalInfo* front = qorImpl::NewExternalInfo();
    if (!front) {
        state.SkipWithError("no front");
        return;
    }
    for (auto _ : state) {
        if (!world.Both(*front, landmark)) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    front->Release();
}

// What one run through the front sent, sorted into the steps of each chain.
bool RecordSteps(Steps& steps)
{
    // The servers log requests for their whole life, so the log sizes taken here mark where this
    // run's entries begin.
    const size_t wikiBefore = g_pServices->wiki.Requests().size();
    const size_t yelpBefore = g_pServices->yelp.Requests().size();
    {
        // The inner scope ends the world, and with it the pool's work, before the logs are read.
        EngineWorld world;
        qorImpl::CLandmark landmark;
        EngineWorld::Landmark(landmark, "xq_wiki_eng_name = Eiffel Tower", "xq_wiki_native_name = Nord Cafe");
        qor::IExternalInfo* front = qorImpl::NewExternalInfo();
        const bool done = front && world.Both(*front, landmark);
        if (front)
            front->Release();
        if (!done)
            return false;
    }
    steps.wiki.assign(3, {});
    steps.yelp.assign(2, {});
    const std::vector<qortest::SeenRequest> wiki = g_pServices->wiki.Requests();
    for (size_t i = wikiBefore; i < wiki.size(); ++i) {
        const qortest::SeenRequest& r = wiki[i];
        // Whatever is neither search nor language links counts as the last step, which takes in
        // the extract and both image lists.
        const size_t step = r.target.find("generator=search") != std::string::npos ? 0
                          : r.target.find("prop=langlinks") != std::string::npos  ? 1
                                                                                  : 2;
        // Rebuilt from the Host header, so the peer requests the public-looking name and needs the
        // same redirection to the loopback port.
        steps.wiki[step].push_back("https://" + r.Header("Host") + r.target);
        steps.agent = "User-Agent: " + r.Header("User-Agent");
    }
    const std::vector<qortest::SeenRequest> yelp = g_pServices->yelp.Requests();
    for (size_t i = yelpBefore; i < yelp.size(); ++i)
        steps.yelp[yelp[i].path == "/v3/businesses/search" ? 0 : 1].push_back(g_pServices->yelp.Url(yelp[i].target));
    // Insists on the exact shape, 1 + 1 + 3 wiki and 1 + 1 business requests. A repeated or absent
    // request would give the peer a different amount of work.
    return steps.wiki[0].size() == 1 && steps.wiki[1].size() == 1 && steps.wiki[2].size() == 3 &&
           steps.yelp[0].size() == 1 && steps.yelp[1].size() == 1;
}

// Discards the body. Returning the full byte count tells libcurl that all was consumed; a smaller
// number would abort the transfer.
size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

// One chain of the peer: its steps' handles; a step's handles go out together once the step
// before has completed whole.
struct CurlChain {
    std::vector<std::vector<CURL*>> steps;
    size_t next = 0;
    size_t running = 0;

    // Requires next to be below steps.size(). Afterwards next names the following step and running
    // counts the handles still out for this one.
    void Launch(qorbench::CurlMulti& multi)
    {
        for (CURL* h : steps[next])
            multi.Add(h);
        running = steps[next].size();
        ++next;
    }
};

void BothLibcurl(benchmark::State& state)
{
    const std::string port = std::to_string(g_pServices->wiki.Port());
    curl_slist* connect = nullptr;
    for (const char* lang : {"en", "de"})
        connect = curl_slist_append(connect, (std::string(lang) + ".wiki.test::127.0.0.1:" + port).c_str());
    curl_slist* wikiHeaders = curl_slist_append(nullptr, g_pSteps->agent.c_str());
    curl_slist* yelpHeaders = curl_slist_append(nullptr, ("Authorization: Bearer " + qortest::YelpToken()).c_str());
    qorbench::CurlMulti multi(8);
    CurlChain chains[2];
    int handles = 0;
    const auto make = [&](const std::vector<std::vector<std::string>>& steps, curl_slist* headers, CurlChain& chain) {
        for (const auto& step : steps) {
            chain.steps.emplace_back();
            for (const std::string& url : step) {
                CURL* h = curl_easy_init();
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect);
                curl_easy_setopt(h, CURLOPT_CAINFO, g_pServices->caFile.c_str());
                curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Drop);
                curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
                // The handle carries its chain's address for the completion callback, so the
                // chains must not move; they sit in a fixed array.
                curl_easy_setopt(h, CURLOPT_PRIVATE, &chain);
                chain.steps.back().push_back(h);
                ++handles;
            }
        }
    };
    make(g_pSteps->wiki, wikiHeaders, chains[0]);
    make(g_pSteps->yelp, yelpHeaders, chains[1]);
    for (auto _ : state) {
        for (CurlChain& chain : chains) {
            chain.next = 0;
            chain.Launch(multi);
        }
        bool refused = false;
        // Waits for all 7 handles although only the two first steps, one handle each, are out at
        // this point: the callback adds the others as steps complete.
        const int failed = multi.RunUntil(handles, [&](CURL* h, bool) {
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            // libcurl reports a transfer that ended in an HTTP error status as successful, so the
            // status is checked apart from the failure count.
            refused |= status != 200;
            CurlChain* chain = nullptr;
            curl_easy_getinfo(h, CURLINFO_PRIVATE, reinterpret_cast<char**>(&chain));
            // The wiki's last step starts with running at 3 and next at 3: the first two
            // completions leave 2 and 1, the third reaches 0 and finds no step left to launch.
            if (--chain->running == 0 && chain->next < chain->steps.size())
                chain->Launch(multi);
        });
        if (failed != 0 || refused) {
            state.SkipWithError("libcurl GET failed");
            break;
        }
    }
    // Handles go first, since they refer to the header and connect lists without owning copies.
    for (CurlChain& chain : chains)
        for (auto& step : chain.steps)
            for (CURL* h : step)
                curl_easy_cleanup(h);
    curl_slist_free_all(wikiHeaders);
    curl_slist_free_all(yelpHeaders);
    curl_slist_free_all(connect);
}

// ---- Release ----

// Each iteration times only Release (manual time): of a front with four requests in flight, or,
// for the floor, of an idle one.
void Release(benchmark::State& state, bool inFlight)
{
    EngineWorld world;
    Services& s = *g_pServices;
    qorImpl::CLandmark tower, held;
    EngineWorld::Landmark(tower, "xq_wiki_info = en:Eiffel Tower", "xq_wiki_native_name = Nord Cafe");
    EngineWorld::Landmark(held, "xq_wiki_eng_name = Held Tower", "xq_wiki_native_name = Held Cafe");
    for (auto _ : state) {
        qor::IExternalInfo* front = qorImpl::NewExternalInfo();
        if (!front) {
            state.SkipWithError("no front");
            break;
        }
        Done image, photo, chain, business;
        qor::Listener<qor::IProgressListener> i(&image), p(&photo), c(&chain), b(&business);
        // The gates count over the whole program, so the sum before this iteration's requests is
        // the baseline: from 8, the wait below ends at 12.
        const int arrived = s.heldSearch.Arrived() + s.heldImage.Arrived() + s.heldBusiness.Arrived() + s.heldPhoto.Arrived();
        icon::CProtofileIcon imageIcon, photoIcon;
        if (inFlight) {
            std::error_code ec;
            // Without this a cached copy could serve the image and the request would never arrive
            // at its gate. Errors are ignored, as the folder may not exist yet.
            std::filesystem::remove_all(s.cacheFolder, ec);
            // The order matters: the image and photo are asked for by index 0 alone, so the
            // tower's information must be complete first, and the held landmark's requests come
            // after them.
            if (!world.Both(*front, tower) || front->RequestWikiImage(i, imageIcon, 0, qor::EIQ_Medium) != 0 ||
                front->RequestYelpImage(p, photoIcon, 0) != 0 || front->RequestWikiInfo(held, c) != 0 ||
                front->RequestYelpInfo(held, b) != 0) {
                front->Release();
                state.SkipWithError("not started");
                break;
            }
            // Reaching the baseline plus 4 means that all four requests are parked in the servers,
            // so Release meets them truly in flight.
            world.TickUntil([&] {
                return s.heldSearch.Arrived() + s.heldImage.Arrived() + s.heldBusiness.Arrived() +
                           s.heldPhoto.Arrived() ==
                       arrived + 4;
            });
        }
        const auto start = std::chrono::steady_clock::now();
        front->Release();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (inFlight) {
            // Lets one request through each gate, matching the one parked there, and leaves the
            // gates closed for the next iteration.
            for (qortest::Gate* g : {&s.heldSearch, &s.heldImage, &s.heldBusiness, &s.heldPhoto})
                g->Release(1);
            // The downloads still report; the cancelled searches answer into detached states.
            // The pool frees an observer, and its hold on the icon, after the completion reported.
            world.TickUntil([&] {
                // The listeners and icons are locals of this iteration, so it must not end while a
                // download can still use them; a count of 1 is the icon's own reference.
                return image.m_bDone && photo.m_bDone && imageIcon.GetRefCount() <= 1 && photoIcon.GetRefCount() <= 1;
            });
            // Both search handlers must be past their gates, or a leftover would blur the next
            // iteration's arrivals.
            world.TickUntil([&] {
                return s.heldSearch.Passed() == s.heldSearch.Arrived() &&
                       s.heldBusiness.Passed() == s.heldBusiness.Arrived();
            });
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before any other libcurl call and before the servers start.
    curl_global_init(CURL_GLOBAL_ALL);
    // Declared before the services, so the folder with the certificate and the cache is deleted
    // only after they are gone.
    qortest::FileScratch scratch;
    const std::string folder = scratch.path() + "/";
    Services services;
    services.caFile = folder + "test-ca.pem";
    // Both sides verify the servers against this one certificate: the engine through the folder,
    // the peer through the file path.
    qortest::WriteText(services.caFile, qortest::TestPki::Get().ca.certPem);
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(folder.c_str());
    g_pServices = &services;
    Steps steps;
    g_pSteps = &steps;
    const int rc = qorbench::RunWithPlatform(argc, argv, "libcurl,floor:idle", "engine", [&] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
        std::filesystem::create_directories(folder + "res");
        std::filesystem::create_directories(folder + "data");
        if (!pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(qortest::U16(folder + "res").c_str(), false,
                                                                      qortest::U16(folder + "data").c_str(), true))
            return;
        // Must name the folder below the data path where the engine keeps downloaded images, as
        // Release empties it to force a new download.
        services.cacheFolder = folder + "data/Data/Temporary/WikiHTMLs/Imgs/";
        services.jpeg = qortest::MakeJpeg(32, 24);
        // The front runs once before anything is registered, since the peer replays the URLs
        // recorded here. On failure no benchmark is registered.
        if (!services.Start() || !RecordSteps(steps)) {
            std::fprintf(stderr, "the front's run failed: nothing to compare\n");
            return;
        }
        // Wall time, because the work is largely waiting on sockets and on other threads, which
        // this thread's CPU time would miss.
        benchmark::RegisterBenchmark("BothHttps/libcurl", &BothLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("BothHttps/engine", &BothEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
        // The count is fixed because the library would otherwise choose it from the tiny manual
        // time alone, ignoring the far longer untimed setup of an iteration with requests in
        // flight.
        benchmark::RegisterBenchmark("ReleaseFourInFlight/idle", [](benchmark::State& st) { Release(st, false); })
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(200);
        benchmark::RegisterBenchmark("ReleaseFourInFlight/engine", [](benchmark::State& st) { Release(st, true); })
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime()
            ->Iterations(200);
    });
    services.Stop();
    g_pServices = nullptr;
    g_pSteps = nullptr;
    // Drops the reference to the scratch folder before that folder is removed.
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(nullptr);
    return rc;
}
