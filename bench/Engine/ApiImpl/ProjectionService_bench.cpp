// The projection service over loopback: a three-word-address-to-UTM chain (a GET of the
// three-word service, then a POST of the projection service, Convert returning after both)
// against the same GET and POST made one after the other on one libcurl easy handle, with the
// platform's certificate store kept by another session or read again by each conversion's new
// one; and the
// request body plus the reply reader of one UTM value against nlohmann-json writing and reading
// the same object. The summary gives each pair's ratio.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LoopbackHttpServer.h"
#include "support/SilentLog.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

const std::string kWordsReply = R"({"coordinates": {"lat": 48.137154, "lng": 11.576124}, "words": "filled.count.soap"})";
const std::string kUtmReply = R"({"x": 691875.632, "y": 5335827.166, "zone": 32, "hemisphere": "NORTH"})";
const std::string kUtmBody =
    "{\n  \"to\": \"utm\",\n  \"from\": \"wgs84\",\n  \"lat\": 48.137154,\n  \"lon\": 11.576124\n}\n";

// Borrowed pointers to servers on main's stack. They are valid only while RunWithPlatform runs,
// and main clears them afterwards.
qorbench::LoopbackHttpServer* g_pWords = nullptr;
qorbench::LoopbackHttpServer* g_pProj = nullptr;

class Quiet : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_nResult = result; }
    int m_nResult = 0;
};

// Returning the full byte count tells libcurl that the data was consumed; any other count would
// make it abort the transfer with a write error.
size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

void LibcurlChain(benchmark::State& state)
{
    // The handle lives across all iterations, so libcurl can reuse its connections to the two
    // servers.
    CURL* curl = curl_easy_init();
    const std::string get = g_pWords->Url() + "?words=filled.count.soap&key=KEY";
    const std::string post = g_pProj->Url();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    for (auto _ : state) {
        // POSTFIELDS at the end of the previous iteration left the handle in POST mode; without
        // this switch the first request would be a POST from the second iteration on.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_URL, get.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Drop);
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("libcurl GET failed");
            break;
        }
        curl_easy_setopt(curl, CURLOPT_URL, post.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // libcurl keeps the pointer and does not copy the text, so the body has to outlive the
        // transfer; kUtmBody lives as long as the program.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, kUtmBody.c_str());
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("libcurl POST failed");
            break;
        }
        // The header list stays set on the handle until replaced, so it is taken off here to keep
        // the next GET free of the content type.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

// warm: another session of the process stays alive (as the SDK's pool engines do), which keeps
// the platform's certificate store; without one every conversion's new session reads it again.
void ServiceChain(benchmark::State& state, bool warm)
{
    qortest::FakeSdk sdk;
    qor::SDKPtr = &sdk;
    // Held by pointer so that it can be destroyed before qor::SDKPtr is cleared, although sdk was
    // declared first.
    auto registry = std::make_unique<qortest::ScopedRegistry>();
    qortest::FakeOnlineServices* online = registry->UseOnlineServices();
    // The projection server's path is the whole link of the pair.
    const std::string proj = g_pProj->Url();
    // Only the length of the suffix counts, so it must equal the path main gives this server; what
    // remains is the server's address without the path.
    online->m_Urls[pz::eProjection] = proj.substr(0, proj.size() - std::string("/proj/convert/from/wgs84/to/utm").size());
    const std::string words = g_pWords->Url();
    const pz::StringA saved = pz::WHAT_THREE_WORDS_BASE_URL;
    // This global is changed for the whole process and restored below. Cutting the last part of
    // the path leaves a base that ends in "/w3w/v3/".
    pz::WHAT_THREE_WORDS_BASE_URL = words.substr(0, words.size() - std::string("convert-to-coordinates").size()).c_str();
    {
        qorImpl::ProjectionService service;
        qorImpl::TWhatThreeWordsProjection from;
        from.SetWords(qorImpl::CString(pz::StringW(pz::StringA("filled.count.soap"))));
        from.SetToken(qorImpl::CString(pz::StringW(pz::StringA("KEY"))));
        Quiet quiet;
        // The object exists in both variants, but only the warm one sends a request and so opens a
        // session. Being declared outside the loop, it keeps that session alive through all
        // iterations.
        qorImpl::HttpRequestProjection other(qor::Listener<qor::IProgressListener>(&quiet), nullptr);
        // The wait is entered only if the request was accepted with 0, so a refused one is not
        // waited for.
        if (warm && other.RequestWhatThreeWords(pz::StringA("convert-to-coordinates?words=x"), 1000) == 0)
            other.Completion().WaitUntil([](bool done) { return done; });
        pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
        for (auto _ : state) {
            // A fresh target per iteration means that zone 32 can only come from this iteration's
            // reply, so the check below notices a chain that filled in nothing.
            qorImpl::TUTMProjection to;
            if (service.Convert(from, to, qor::Listener<qor::IProgressListener>(&quiet)) != 0 || to.GetZone() != 32) {
                state.SkipWithError("the chain failed");
                break;
            }
            // The main timer is fired by hand once per conversion, inside the timed part; the null
            // check covers a platform that has none.
            if (timer)
                timer->TimerEvent();
        }
    }
    pz::WHAT_THREE_WORDS_BASE_URL = saved;
    // The registry goes while the SDK pointer is still set, and the pointer is cleared before sdk
    // leaves the stack.
    registry.reset();
    qor::SDKPtr = nullptr;
}

void NlohmannValue(benchmark::State& state)
{
    double x = 0;
    for (auto _ : state) {
        const nlohmann::json body = {{"to", "wgs84"}, {"from", "utm"},     {"x", 691875.632},
                                     {"y", 5335827.166}, {"zone", 32}, {"hemisphere", "NORTH"}};
        std::string text = body.dump(2);
        benchmark::DoNotOptimize(text);
        const nlohmann::json reply = nlohmann::json::parse(kUtmReply);
        // All four fields are read and folded into one number so that no lookup can be dropped:
        // 691875.632 + 5335827.166 + 32 + 1 = 6027735.798, with 1 for the northern hemisphere.
        x = reply.value("x", 0.0) + reply.value("y", 0.0) + reply.value("zone", 0) +
            (reply.value("hemisphere", "") == "SOUTH" ? 0 : 1);
        benchmark::DoNotOptimize(x);
    }
}

void EngineValue(benchmark::State& state)
{
    qortest::FakeSdk sdk;
    qor::SDKPtr = &sdk;
    {
        qorImpl::TUTMProjection source;
        source.Set(691875.632, 5335827.166, 32, qor::EH_North);
        qorImpl::TUTMProjection target;
        // The helper is bound to target once, so each reply overwrites the values of the one
        // before.
        qorImpl::ProjectionHelper<qorImpl::TUTMProjection> helper(target);
        for (auto _ : state) {
            pz::BinMem body(-1);
            qorImpl::CreateJSONForPost(source, qor::EPR_WGS84, body);
            benchmark::DoNotOptimize(body.GetBuffer());
            // The const_cast is needed because the stream takes a mutable pointer. The reply is
            // shared by all iterations and must only be read.
            pz::BinMem reply(const_cast<char*>(kUtmReply.data()), kUtmReply.size(), false);
            helper.AssignProjection(reply);
            benchmark::DoNotOptimize(target.GetX());
        }
    }
    qor::SDKPtr = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Done first and explicitly, because the first easy handle would otherwise initialise libcurl
    // on its own, which is not thread-safe in every version.
    curl_global_init(CURL_GLOBAL_ALL);
    // Both servers are declared before the run and outlive it, as the benchmarks reach them
    // through the global pointers.
    qorbench::LoopbackHttpServer words("/w3w/v3/convert-to-coordinates", kWordsReply);
    qorbench::LoopbackHttpServer proj("/proj/convert/from/wgs84/to/utm", kUtmReply);
    g_pWords = &words;
    g_pProj = &proj;
    const int rc = qorbench::RunWithPlatform(argc, argv, "libcurl,nlohmann", "engine", [] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
        for (const bool warm : {true, false}) {
            const std::string store = warm ? "/store-kept" : "/store-read";
            // LibcurlChain does the same work for both values of warm; it is registered twice so
            // that each engine variant has a partner with the same suffix.
            benchmark::RegisterBenchmark(("ThreeWordsToUtm/libcurl" + store).c_str(), &LibcurlChain)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // Wall time is used because a chain spends much of its time waiting on sockets, which
            // CPU time would leave out.
            benchmark::RegisterBenchmark(("ThreeWordsToUtm/engine" + store).c_str(), &ServiceChain, warm)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark("UtmBodyAndReply/nlohmann", &NlohmannValue);
        benchmark::RegisterBenchmark("UtmBodyAndReply/engine", &EngineValue);
    });
    g_pWords = nullptr;
    g_pProj = nullptr;
    return rc;
}
