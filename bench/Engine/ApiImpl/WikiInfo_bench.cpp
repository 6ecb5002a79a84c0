// The encyclopaedia client: cleaning a 100 KB extract answer against libpcre2 doing the same
// reference-mark removal and the same replacements on a std::string; and the whole chain over a
// loopback HTTPS MediaWiki (search, language links, then the extract of 2 KB beside the image lists
// of the two kept editions) against libcurl fetching the same five URLs in the same order: the first
// two in sequence, the last three at once through its multi interface, each on a handle kept across
// chains so that connections are reused as the engine's pool reuses them. The summary gives each
// pair's ratio.
//
// Figures (15-core shared VM, medians of 5, three runs): at load 5-7 the chain takes 654-686 us
// against libcurl's 433-491 us (1.33-1.56; at load 10-14 1.5-2.8, the engine's extra threads
// suffering most); cleaning at load 14: 1,012 us against libpcre2's 711 us (1.42). Later, at
// load 5-7: 493-510 us against 320-355 us (1.44-1.49), at load 10-14 still up to 2.5. Where the
// chain's time goes (scheduler trace at load 3-6, one chain of 839 us): the server's turnaround
// of 65-110 us a request and a thread's 30-40 us scheduling delay on each wake-up are the
// peer's too; the engine adds two hand-offs from one transfer thread to the next (search to
// language links, language links to the three last requests), each a 13 us post on the waking
// side and a 25-40 us scheduling delay, the three posts of the last step in series (the third
// request leaves 26 us after the first), and 25-55 us on a woken thread before its request is
// on the wire (options, libcurl's start, the TLS write). Of these, the options took 5 us while
// the handle was reset after every request, 2.5 us since it keeps the options every request
// sets alike; from libcurl's start to the request written takes 34 us on a just-woken transfer
// thread against 22 us on the peer's running one: the same steps, each slower on a cold thread,
// 15 us of it (the peer 13 us) the write to the socket. Waking the next step's threads ahead
// of the completion (at its start or at the answer's header) saved nothing measurable: a step's
// decoding takes less than the wake-up it would hide, and the spinning threads cost the others
// processors on the loaded machine.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "../../../Src/Platform/Src/Internet/Impl/CurlHttpEngine.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/BenchMain.h"
#include "support/PlaceInfoWorld.h"
#include "support/StdReplaceAll.h"
#include "support/SilentLog.h"
#include "support/WikiServers.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <pcre2.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// About 100 KB of introduction with reference marks, escaped quotes and line feeds, behind a
// title that holds the word "extract".
std::string LongExtractAnswer()
{
    const std::string paragraph =
        "The tower (French: tour (de fer), \"the iron lady\") is a lattice tower[1] on the Champ de Mars[23] , "
        "named after the engineer whose company designed and built it[4] ; locally \"La dame de fer\".\n\n";
    std::string text;
    while (text.size() < 100 * 1024)
        text += paragraph;
    return qortest::WikiExtractAnswer("Fruit extract", text);
}

const std::string& Answer()
{
    static const std::string answer = LongExtractAnswer();
    return answer;
}

using qorbench::ReplaceAll;

// The same steps on a std::string with libpcre2's global substitution.
bool Pcre2Clean(std::string& text)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("(\\[\\d+\\])"), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                   &error, &offset, nullptr);
    if (!re)
        return false;
    std::string out(text.size() + 1, '\0');
    PCRE2_SIZE length = out.size();
    const int n = pcre2_substitute(re, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(""), 0,
                                   reinterpret_cast<PCRE2_UCHAR*>(&out[0]), &length);
    pcre2_code_free(re);
    if (n > 0) {
        out.resize(length);
        text.swap(out);
    }
    const size_t at = text.find("extract\":\"");
    if (at == std::string::npos)
        return false;
    text.erase(0, at + 10);
    const size_t quote = text.rfind('"');
    if (quote != std::string::npos)
        text.erase(quote);
    ReplaceAll(text, "\\\"", "\"");
    ReplaceAll(text, "\\n", "\n");
    ReplaceAll(text, "\n\n", "\n");
    ReplaceAll(text, "\n\n", "\n");
    const size_t open = text.find('(');
    if (open != std::string::npos && open <= 49) {
        int opened = 1, closed = 0;
        for (size_t i = open + 1; i < text.size(); ++i) {
            if (text[i] == '(') {
                ++opened;
            } else if (text[i] == ')' && ++closed == opened) {
                text.erase(open, i - open + 1);
                break;
            }
        }
    }
    ReplaceAll(text, "  ", " ");
    ReplaceAll(text, " , ", ", ");
    ReplaceAll(text, " ; ", "; ");
    const size_t first = text.find_first_not_of(" \n");
    const size_t last = text.find_last_not_of(" \n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    return true;
}

void CleanPcre2(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        std::string text = Answer();
        if (!Pcre2Clean(text)) {
            state.SkipWithError("no extract");
            break;
        }
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(size);
}

void CleanEngine(benchmark::State& state)
{
    size_t size = 0;
    for (auto _ : state) {
        pz::StringA text(Answer().data(), uint32(Answer().size()));
        pz::RegExp* re = pz::RegExp::Produce();
        const bool cut = re && qorImpl::wiki::CleanExtract(text, *re);
        pz::RegExp::Release(re);
        if (!cut) {
            state.SkipWithError("no extract");
            break;
        }
        size = text.GetLength();
        benchmark::DoNotOptimize(text.GetPtr());
    }
    state.counters["bytes"] = double(size);
}

// ---- The chain over loopback HTTPS ----

qortest::LoopbackWiki* g_pWiki = nullptr;
std::string* g_pCaFile = nullptr;

const char* const kSequentialUrls[] = {
    "https://en.wiki.test/w/api.php?action=query&generator=search&prop=coordinates&origin=*&format=json"
    "&formatversion=2&gsrsearch=Eiffel%20Tower&gsrlimit=10",
    "https://en.wiki.test/w/api.php?action=query&prop=langlinks&lllimit=max&llprop=url&origin=*&format=json"
    "&formatversion=2&redirects&titles=Eiffel%20Tower",
};
const char* const kParallelUrls[] = {
    "https://de.wiki.test/w/api.php?action=query&prop=extracts&exintro&explaintext&origin=*&format=json"
    "&formatversion=2&redirects&titles=Eiffelturm",
    "https://de.wiki.test/w/api.php?action=query&generator=images&gimlimit=500&prop=imageinfo"
    "&iiprop=url|extmetadata&iiextmetadatafilter=ImageDescription&origin=*&format=json&redirects"
    "&formatversion=2&&utf8&titles=Eiffelturm",
    "https://en.wiki.test/w/api.php?action=query&generator=images&gimlimit=500&prop=imageinfo"
    "&iiprop=url|extmetadata&iiextmetadatafilter=ImageDescription&origin=*&format=json&redirects"
    "&formatversion=2&&utf8&titles=Eiffel_Tower",
};

size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

bool Answered(CURL* curl)
{
    long status = 0;
    return curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

void ChainLibcurl(benchmark::State& state)
{
    const std::string port = std::to_string(g_pWiki->Server().Port());
    curl_slist* connect = nullptr;
    connect = curl_slist_append(connect, ("en.wiki.test::127.0.0.1:" + port).c_str());
    connect = curl_slist_append(connect, ("de.wiki.test::127.0.0.1:" + port).c_str());
    curl_slist* headers = curl_slist_append(nullptr, "User-Agent: Mozilla/5.0 (Linux;) Chrome/91.0.4472.124");
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    CURL* handles[3];
    for (CURL*& curl : handles) {
        curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect);
        curl_easy_setopt(curl, CURLOPT_CAINFO, g_pCaFile->c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Drop);
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(curl, CURLOPT_SHARE, share);
    }
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        bool failed = false;
        for (const char* url : kSequentialUrls) {
            curl_easy_setopt(handles[0], CURLOPT_URL, url);
            if (curl_easy_perform(handles[0]) != CURLE_OK || !Answered(handles[0])) {
                failed = true;
                break;
            }
        }
        if (!failed) {
            for (int i = 0; i < 3; ++i) {
                curl_easy_setopt(handles[i], CURLOPT_URL, kParallelUrls[i]);
                curl_multi_add_handle(multi, handles[i]);
            }
            int running = 3;
            while (running > 0) {
                if (curl_multi_perform(multi, &running) != CURLM_OK)
                    break;
                if (running > 0)
                    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && (message->data.result != CURLE_OK || !Answered(message->easy_handle)))
                    failed = true;
            for (CURL* curl : handles)
                curl_multi_remove_handle(multi, curl);
        }
        if (failed) {
            state.SkipWithError("libcurl GET failed");
            break;
        }
    }
    curl_multi_cleanup(multi);
    for (CURL* curl : handles)
        curl_easy_cleanup(curl);
    curl_share_cleanup(share);
    curl_slist_free_all(headers);
    curl_slist_free_all(connect);
}

using qorbench::Done;

void ChainEngine(benchmark::State& state)
{
    qorbench::PlaceInfoWorld world("deu-DEU");
    const pz::StringA savedDomain = pz::WIKI_DOMAIN;
    pz::WIKI_DOMAIN = "wiki.test";
    pz::HttpEnginePrivate::SetTestConnectTo("wiki.test", g_pWiki->Server().Port());
    {
        qorImpl::CWikiInfo info;
        qorImpl::CLandmark landmark;
        landmark.GetExtraInfo().AppendItem(qorImpl::CString("xq_wiki_eng_name = Eiffel Tower", -1));
        landmark.GetCoordinates().SetLatitude(48.8584);
        landmark.GetCoordinates().SetLongitude(2.2945);
        for (auto _ : state) {
            Done done;
            if (info.RequestInfo(&landmark, qor::Listener<qor::IProgressListener>(&done)) != 0) {
                state.SkipWithError("not started");
                break;
            }
            world.TickUntil([&] { return done.m_bDone; });
            if (done.m_nResult != 0) {
                state.SkipWithError(("the chain failed: " + std::to_string(done.m_nResult)).c_str());
                break;
            }
        }
        info.CancelInfo();
    }
    pz::HttpEnginePrivate::SetTestConnectTo(nullptr, 0);
    pz::WIKI_DOMAIN = savedDomain;
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    qortest::FileScratch scratch;
    const std::string folder = scratch.path() + "/";
    std::string caFile = folder + "test-ca.pem";
    qortest::WriteText(caFile, qortest::TestPki::Get().ca.certPem);
    g_pCaFile = &caFile;
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(folder.c_str());
    qortest::LoopbackWiki wiki;
    g_pWiki = &wiki;
    const int rc = qorbench::RunWithPlatform(argc, argv, "pcre2,libcurl", "engine", [&wiki] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
        if (!wiki.Start())
            return;
        wiki.Search("en", "Eiffel Tower", qortest::WikiSearchAnswer({{"Eiffel Tower", 1, true, 48.8584, 2.2945}}));
        wiki.Links("en", "Eiffel Tower",
                   qortest::WikiLinksAnswer("Eiffel Tower", {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"}}));
        // An introduction of the usual size: the chain measures the transport, cleaning has its pair.
        wiki.Extract("de", "Eiffelturm", qortest::WikiExtractAnswer("Eiffelturm", Answer().substr(200, 2048)));
        // The chain completes once the kept editions' image lists are in as well.
        wiki.Images("de", "Eiffelturm", qortest::WikiImageListAnswer({}));
        wiki.Images("en", "Eiffel_Tower", qortest::WikiImageListAnswer({}));
        benchmark::RegisterBenchmark("CleanExtract100KB/pcre2", &CleanPcre2)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("CleanExtract100KB/engine", &CleanEngine)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("ChainHttps/libcurl", &ChainLibcurl)->Unit(benchmark::kMicrosecond)->UseRealTime();
        benchmark::RegisterBenchmark("ChainHttps/engine", &ChainEngine)->Unit(benchmark::kMicrosecond)->UseRealTime();
    });
    wiki.Server().Stop();
    g_pWiki = nullptr;
    pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(nullptr);
    return rc;
}
