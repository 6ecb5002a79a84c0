// The business-information client: a request to completion (search, then details) over a
// loopback HTTPS service against libcurl's easy interface making the same two GETs with the same
// bearer line on one handle; and reading a details answer with 50 photos against nlohmann::json
// reading the same keys. The summary gives each pair's ratio.
#include "../../../Src/Platform/Src/Internet/Impl/CurlHttpEngine.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/BenchMain.h"
#include "support/PlaceInfoWorld.h"
#include "support/HttpTestServer.h"
#include "support/SilentLog.h"
#include "support/YelpAnswers.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>

namespace {

// Borrowed from main, which owns the server and sets this before any benchmark runs; a benchmark
// function receives only its State, so it reaches the server through here.
qortest::HttpTestServer* g_pServer = nullptr;
std::string* g_pCaFile = nullptr;

// Built once, on the first call, and then shared, so both parsers and the server's reply use the
// same bytes. The registration step makes that first call, which keeps the building out of the
// measured loops.
const std::string& DetailsBody()
{
    static const std::string body = [] {
        std::vector<std::string> photos;
        for (int i = 0; i < 50; ++i)
            photos.push_back("https://s3-media.test/bphoto/Ph" + std::to_string(i) + "xYz/o.jpg");
        return qortest::YelpDetailsAnswer("Nord Cafe", {"1 Main St", "10115 Berlin", "Germany"}, "4.5", photos);
    }();
    return body;
}

// ---- Reading a details answer ----

void DetailsEngine(benchmark::State& state)
{
    // Declared outside the loop so that the last iteration's count survives for the counter; equal
    // counters on both sides show that the same photo list was read.
    size_t photos = 0;
    for (auto _ : state) {
        // A fresh result for each iteration, so its construction and destruction are timed, as
        // those of the peer's locals are.
        qorImpl::yelp::TDetails d;
        if (!qorImpl::yelp::ParseDetailsAnswer(reinterpret_cast<const unsigned char*>(DetailsBody().data()),
                                               static_cast<unsigned long>(DetailsBody().size()), d)) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("no parse");
            break;
        }
        photos = d.photos.size();
        benchmark::DoNotOptimize(d.address.GetPtr());
    }
    state.counters["photos"] = double(photos);
}

void DetailsNlohmann(benchmark::State& state)
{
    size_t photos = 0;
    for (auto _ : state) {
        // The last argument turns exceptions off: malformed text gives a discarded value, tested
        // on the next line, instead of a throw.
        const nlohmann::json j = nlohmann::json::parse(DetailsBody(), nullptr, false);
        if (j.is_discarded()) {
            state.SkipWithError("no parse");
            break;
        }
        // An absent key gives the stated default, and each string is copied out of the tree into
        // its own std::string.
        std::string name = j.value("name", ""), url = j.value("url", ""), phone = j.value("display_phone", "");
        const double rating = j.value("rating", 0.0);
        std::vector<std::string> list = j.value("photos", std::vector<std::string>());
        std::string address;
        const auto location = j.find("location");
        if (location != j.end() && location->contains("display_address"))
            for (const auto& line : (*location)["display_address"]) {
                // The separator goes in only once there is text before it: "1 Main St" and "10115
                // Berlin" become "1 Main St, 10115 Berlin", with no comma at either end.
                if (!address.empty())
                    address += ", ";
                address += line.get<std::string>();
            }
        photos = list.size();
        benchmark::DoNotOptimize(address.data());
        benchmark::DoNotOptimize(rating);
    }
    state.counters["photos"] = double(photos);
}

// ---- A request over loopback HTTPS ----

size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

void ChainLibcurl(benchmark::State& state)
{
    // One handle serves all iterations, which lets libcurl keep the connection open and spares
    // later GETs the TLS handshake.
    CURL* curl = curl_easy_init();
    // libcurl keeps only the pointer to this list, so it must live until the last transfer is
    // over; it is freed after the loop.
    curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + qortest::YelpToken()).c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, g_pCaFile->c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // A write callback must return the number of bytes it was given, or libcurl aborts the
    // transfer; Drop returns size * count and keeps nothing.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Drop);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // The id in the second address is written in, not read from the search answer, so this side
    // parses no JSON.
    const std::string urls[] = {
        g_pServer->Url("/v3/businesses/search?locale=en_US&limit=1&radius=1000&term=Nord%20Cafe"
                       "&latitude=52.500000&longitude=13.250000"),
        g_pServer->Url("/v3/businesses/biz-1"),
    };
    for (auto _ : state) {
        for (const std::string& url : urls) {
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            long status = 0;
            // curl_easy_perform also returns CURLE_OK for an HTTP error such as 404, hence the
            // separate test of the status.
            if (curl_easy_perform(curl) != CURLE_OK ||
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
                state.SkipWithError("libcurl GET failed");
                break;
            }
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

using qorbench::Done;

void ChainEngine(benchmark::State& state)
{
    qorbench::PlaceInfoWorld world;
    // Endpoint and token are process-wide settings: they are set before the client exists and put
    // back to default strings after it is gone.
    pz::YELP_API_ENDPOINT = g_pServer->Url("").c_str();
    pz::YELP_API_TOKEN = qortest::YelpToken().c_str();
    {
        // The inner block ends the client and the landmark before the settings are reset and
        // before world is destroyed.
        qorImpl::CYelpInfo info;
        qorImpl::CLandmark landmark;
        // The name and the coordinates below are those written into the libcurl search address, so
        // both sides ask about the same place.
        landmark.GetExtraInfo().AppendItem(qorImpl::CString("xq_wiki_native_name = Nord Cafe", -1));
        landmark.GetCoordinates().SetLatitude(52.5);
        landmark.GetCoordinates().SetLongitude(13.25);
        for (auto _ : state) {
            // The listener lives on this iteration's stack, so the iteration waits for completion
            // before going on.
            Done done;
            if (info.RequestInfo(&landmark, qor::Listener<qor::IProgressListener>(&done)) != 0) {
                state.SkipWithError("not started");
                break;
            }
            world.TickUntil([&] { return done.m_bDone; });
            if (done.m_nResult != 0) {
                state.SkipWithError("the request failed");
                break;
            }
        }
        // Reached after a break as well, so the client is told to cancel before it is destroyed.
        info.CancelInfo();
    }
    pz::YELP_API_ENDPOINT = pz::StringA();
    pz::YELP_API_TOKEN = pz::StringA();
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    qortest::FileScratch scratch;
    const std::string folder = scratch.path() + "/";
    std::string caFile = folder + "test-ca.pem";
    // Both clients take their trust from this one file: libcurl by its path, the engine by the
    // folder that holds it. It has to be written before either connects.
    qortest::WriteText(caFile, qortest::TestPki::Get().ca.certPem);
    g_pCaFile = &caFile;
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(folder.c_str());
    qortest::HttpTestServer server(qortest::ServerTls::eTrusted);
    g_pServer = &server;
    const int rc = qorbench::RunWithPlatform(argc, argv, "nlohmann,libcurl", "engine", [&server] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
        // If the server does not start, nothing is registered and no benchmark runs against a dead
        // port.
        if (!server.Start())
            return;
        // The search answer names biz-1, the id whose details path is served by the next reply.
        server.Reply("/v3/businesses/search", 200, qortest::YelpSearchAnswer({"biz-1"}), {}, "application/json");
        server.Reply("/v3/businesses/biz-1", 200, DetailsBody(), {}, "application/json");
        benchmark::RegisterBenchmark("Details50Photos/nlohmann", &DetailsNlohmann)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Details50Photos/engine", &DetailsEngine)->Unit(benchmark::kMicrosecond);
        // Wall time, because much of a request is spent waiting, which the CPU time of this thread
        // would leave out.
        benchmark::RegisterBenchmark("RequestInfoHttps/libcurl", &ChainLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("RequestInfoHttps/engine", &ChainEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
    });
    server.Stop();
    g_pServer = nullptr;
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(nullptr);
    return rc;
}
