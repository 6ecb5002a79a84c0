// What the server receives: request lines and headers, bodies, ranges.
#include "../../IO/FileTestUtil.h"
#include "HttpEngineTestKit.h"
#include <Platform/IO/BinFile.h>

namespace {
namespace CurlHttpEngineRequest_test {

namespace {

using qortest::A;
using qortest::HttpTestServer;
using qortest::RecordingObserver;
using qortest::SeenRequest;

class HttpEngineRequest : public qortest::HttpEngineFixture { };

// Three requests run on one engine, so the later ones also show what the reused handle carries
// over.
TEST_F(HttpEngineRequest, GetCarriesTheStandardLinesTheListenersAndARange)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/r", 200, "0123456789");
    // The host supplies a complete header line, name included, while the server's view below
    // splits it, so the value compared there is only "Bearer host-token".
    Host().m_Authorization = "Authorization: Bearer host-token";
    pz::HttpEngine engine;

    RecordingObserver plain;
    plain.m_SentHeaders = {"X-Extra: one", "X-Other: two"};
    ASSERT_EQ(Get(engine, server.Url("/r"), plain), 0);
    SeenRequest seen = server.Last();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.Header("Accept-Encoding"), "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br");
    EXPECT_EQ(seen.Header("Referer"), "9C0907E7");
    EXPECT_EQ(seen.Header("Authorization"), "Bearer host-token");
    EXPECT_EQ(seen.Header("X-Extra"), "one");
    EXPECT_EQ(seen.Header("X-Other"), "two");
    EXPECT_FALSE(seen.Has("User-Agent")) << "no agent line unless a listener sends one";
    EXPECT_FALSE(seen.Has("Range"));

    RecordingObserver ranged;
    // The last argument is a start offset with no end: 400 becomes "bytes=400-". Leaving it out,
    // as the first call does, sends no Range line at all.
    ASSERT_EQ(Get(engine, server.Url("/r"), ranged, 400), 0);
    EXPECT_EQ(server.Last().Header("Range"), "bytes=400-");
    EXPECT_EQ(server.Last().Header("Referer"), "9C0907E7") << "the engine's kept line, on its next request";

    // The handle is reset between requests: a multipart POST after the ranged GET has no range.
    auto parts = pz::make_shared<pz::HttpEngine::TMultiPostParts>();
    pz::HttpEngine::TMultiPostPartData part;
    part.name = "field";
    part.contentType = "text/plain";
    part.data = pz::make_shared<pz::BinMem>();
    part.data->Write("part-bytes");
    parts->push_back(part);
    RecordingObserver multi;
    // This call bypasses the Get helper, so the test does its own waiting. A zero return only
    // means the request was started; its outcome comes from WaitResult, and the engine may still
    // be busy for a moment after that.
    ASSERT_EQ(engine.MultiPostRequest(A(server.Url("/r")), parts, multi), 0);
    EXPECT_EQ(multi.WaitResult(), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return !engine.IsBusy(); }));
    seen = server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_FALSE(seen.Has("Range"));
    // rfind with position 0 is a prefix test. The full value cannot be compared because a
    // multipart type is followed by its boundary.
    EXPECT_EQ(seen.Header("Content-Type").rfind("multipart/form-data", 0), 0u) << seen.Header("Content-Type");
    EXPECT_EQ(seen.parts, (std::map<std::string, std::string> {{"field", "part-bytes"}}));
}

// The settings one request may carry beyond a plain GET, and a hook into the engine's preparation.
class SettingsObserver : public RecordingObserver {
public:
    // Null leaves the choice of method to the engine; the steps below then expect GET or POST
    // according to the call used.
    const char* CustomRequestMethod() const override { return m_pMethod; }
    pz::StringA AppAcceptedEncodings() const override
    {
        return m_pEncodings ? pz::StringA(m_pEncodings) : RecordingObserver::AppAcceptedEncodings();
    }
    // Asked while the engine sets a body's options.
    pz::StringA PostContentType() const override
    {
        // The callback runs in the middle of the engine's preparation of a request with a body,
        // which is how a test can cancel at a point that no call from outside could hit reliably.
        if (m_OnBody)
            m_OnBody();
        return RecordingObserver::PostContentType();
    }
    // Neither pointer is owned, so the strings must outlive the observer; the tests pass literals.
    const char* m_pMethod = nullptr;
    const char* m_pEncodings = nullptr;
    std::function<void()> m_OnBody;
};

// One engine keeps its handle from request to request: whatever one request set (a proxy, a
// method, a body, a range, headers, encodings), the next carries only its own. A body's request
// cancelled before it is sent has set its options all the same.
TEST_F(HttpEngineRequest, EachRequestCarriesOnlyItsOwnSettingsAfterAnother)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/r", 200, "ok");
    const std::string kDefaultEncodings = "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br";
    enum Kind { eGet, ePost, eMultipart, eCancelledPost };
    // One request and what the server should see of it. A null method or encodings and a zero
    // range mean "not set". Only the first header is checked, and it has to start with "X-Step: ".
    struct Step {
        const char* what;
        Kind kind;
        bool proxy;
        const char* method;
        long range;
        const char* encodings;
        std::vector<std::string> headers;
        // Expected.
        const char* seenMethod;
        const char* contentType; // prefix; empty: no such line
    };
    // The order of the rows is the test: a row that sets something is followed by one that does
    // not. PUT with "gzip" precedes a GET with default encodings, range 7 precedes a GET without a
    // range, and the cancelled PATCH with range 9 and "br" precedes a plain GET that must show
    // none of them.
    const Step steps[] = {
        {"GET through the host's proxy with a header", eGet, true, nullptr, 0, nullptr, {"X-Step: one"}, "GET", ""},
        {"PUT with a body and its own encodings", ePost, false, "PUT", 0, "gzip", {}, "PUT",
            "application/x-www-form-urlencoded"},
        {"GET with a range", eGet, false, nullptr, 7, nullptr, {}, "GET", ""},
        {"plain GET", eGet, false, nullptr, 0, nullptr, {}, "GET", ""},
        {"multipart POST", eMultipart, false, nullptr, 0, nullptr, {"X-Step: four"}, "POST", "multipart/form-data"},
        {"plain GET after the form", eGet, false, nullptr, 0, nullptr, {}, "GET", ""},
        {"DELETE", eGet, false, "DELETE", 3, nullptr, {}, "DELETE", ""},
        {"POST cancelled before it is sent", eCancelledPost, false, "PATCH", 9, "br", {"X-Step: seven"}, nullptr, ""},
        {"plain GET after the cancelled POST", eGet, false, nullptr, 0, nullptr, {}, "GET", ""},
    };
    // Declared outside the loop on purpose: a new engine per step would start with a fresh handle
    // and could not show a leftover setting.
    pz::HttpEngine engine;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Host settings outlive a step, so the proxy kind is written on each round and the rows
        // after the first go direct.
        Host().m_nProxyKind = step.proxy ? 2 : 0;
        Host().m_Proxy = "127.0.0.1";
        Host().m_nProxyPort = static_cast<unsigned>(server.Port());
        SettingsObserver obs;
        obs.m_pMethod = step.method;
        obs.m_pEncodings = step.encodings;
        obs.m_SentHeaders = step.headers;
        // Counted per step, so that the cancelled one can be shown to send nothing and the others
        // exactly one request.
        const size_t before = server.RequestCount();
        // Through the proxy (the server itself) to another host.
        const pz::StringA url(step.proxy ? "http://origin.invalid/r" : server.Url("/r").c_str());
        int32 started = 0;
        if (step.kind == eGet) {
            started = engine.GetRequest(url, obs, step.range);
        } else if (step.kind == eMultipart) {
            auto parts = pz::make_shared<pz::HttpEngine::TMultiPostParts>();
            pz::HttpEngine::TMultiPostPartData part;
            part.name = "field";
            part.data = pz::make_shared<pz::BinMem>();
            part.data->Write("part-bytes");
            parts->push_back(part);
            started = engine.MultiPostRequest(url, parts, obs);
        } else {
            // The hook has to be in place before PostRequest is called. The -3 given to Cancel is
            // the result the observer receives.
            if (step.kind == eCancelledPost)
                obs.m_OnBody = [&engine] { engine.Cancel(false, -3); };
            auto body = pz::make_shared<pz::BinMem>();
            body->Write("body-bytes");
            started = engine.PostRequest(url, body, obs, step.range);
        }
        // Even the cancelled step starts with 0; its cancellation shows only in the result that
        // WaitResult returns.
        ASSERT_EQ(started, 0);
        ASSERT_EQ(obs.WaitResult(), step.kind == eCancelledPost ? -3 : 0);
        // The observer is a local of this round and the engine is used again in the next, so the
        // engine must be idle before the round ends.
        ASSERT_TRUE(qortest::Eventually([&] { return !engine.IsBusy(); }));
        if (step.kind == eCancelledPost) {
            EXPECT_EQ(server.RequestCount(), before) << "nothing was sent";
            continue;
        }
        ASSERT_EQ(server.RequestCount(), before + 1);
        const SeenRequest seen = server.Last();
        EXPECT_EQ(seen.method, step.seenMethod);
        EXPECT_EQ(seen.target.rfind("http://", 0) == 0, step.proxy) << seen.target;
        // A form's content is reported in parts, not in body, so the multipart step expects an
        // empty body here.
        EXPECT_EQ(seen.body, step.kind == ePost ? "body-bytes" : "");
        EXPECT_EQ(seen.Header("Range"), step.range ? "bytes=" + std::to_string(step.range) + "-" : "");
        EXPECT_EQ(seen.Header("Accept-Encoding"), step.encodings ? step.encodings : kDefaultEncodings);
        // substr(8) skips "X-Step: ", turning "X-Step: one" into "one". A header that was not sent
        // reads as an empty string.
        EXPECT_EQ(seen.Header("X-Step"), step.headers.empty() ? "" : step.headers[0].substr(8));
        // An empty expected prefix matches any value, so this line proves nothing for the rows
        // without a type; the next one checks that the header is absent there.
        EXPECT_EQ(seen.Header("Content-Type").rfind(step.contentType, 0), 0u) << seen.Header("Content-Type");
        EXPECT_EQ(seen.Has("Content-Type"), *step.contentType != 0);
        EXPECT_EQ(seen.parts.size(), step.kind == eMultipart ? 1u : 0u);
        EXPECT_EQ(seen.Header("Referer"), "9C0907E7");
    }
}

TEST_F(HttpEngineRequest, StreamPostSendsTheFormTypeWithoutExpectFromAnyStream)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/post", 200, "ok");
    qortest::FileScratch scratch;
    // Large enough that libcurl would otherwise ask for a 100 Continue.
    std::string payload(5000, 'p');
    // Marks the start of the body: "first" followed by 4995 times 'p'. A body sent from offset 100
    // would be 4900 bytes long and lack the mark.
    payload.replace(0, 5, "first");
    qortest::WriteText(scratch / "body.bin", payload);

    struct Case {
        const char* what;
        // A factory, so that each stream is created when its case runs. The lambdas capture
        // payload and scratch by reference, and both outlive the loop.
        std::function<pz::shared_ptr<pz::Stream>()> make;
    };
    const Case cases[] = {
        {"memory stream (bytes handed over)",
            [&] {
                auto mem = pz::make_shared<pz::BinMem>();
                mem->Write(payload.data(), static_cast<unsigned long>(payload.size()));
                return pz::shared_ptr<pz::Stream>(mem);
            }},
        {"file stream (read callback)",
            [&] {
                auto file = pz::make_shared<pz::BinFile>();
                file->Open(qortest::U16(scratch / "body.bin").c_str(), pz::BinFile::eRead);
                file->Seek(100, pz::Stream::eSeekStart); // the engine rewinds it
                return pz::shared_ptr<pz::Stream>(file);
            }},
    };
    pz::HttpEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingObserver obs;
        ASSERT_EQ(engine.PostRequest(A(server.Url("/post")), c.make(), obs, 0), 0);
        EXPECT_EQ(obs.WaitResult(), 0);
        ASSERT_TRUE(qortest::Eventually([&] { return !engine.IsBusy(); }));
        SeenRequest seen = server.Last();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_FALSE(seen.Has("Expect"));
        EXPECT_EQ(seen.body, payload);
    }
}

TEST_F(HttpEngineRequest, EmptyPostIsSentAsAGet)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/post", 200, "ok");
    pz::HttpEngine engine;
    // Covers a stream that holds no bytes and a null stream pointer; both must start normally and
    // go out without a body or its type line.
    for (bool withStream : {true, false}) {
        RecordingObserver obs;
        pz::shared_ptr<pz::Stream> body;
        if (withStream)
            body = pz::make_shared<pz::BinMem>();
        ASSERT_EQ(engine.PostRequest(A(server.Url("/post")), body, obs, 0), 0);
        EXPECT_EQ(obs.WaitResult(), 0);
        ASSERT_TRUE(qortest::Eventually([&] { return !engine.IsBusy(); }));
        EXPECT_EQ(server.Last().method, "GET");
        EXPECT_FALSE(server.Last().Has("Content-Type"));
    }
}

// Follows /one to /two to /three: three requests, of which two end in a redirect header that is
// logged and one in the header the observer gets.
TEST_F(HttpEngineRequest, RedirectChainDeliversOnlyTheLastHeaderAndLogsTheOthers)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Redirect("/one", 301, "/two?hop=1");
    server.Redirect("/two", 302, "/three");
    server.Reply("/three", 200, "landed");
    pz::HttpEngine engine;
    RecordingObserver obs;
    ASSERT_EQ(Get(engine, server.Url("/one"), obs), 0);
    EXPECT_EQ(obs.Body(), "landed");
    // The first event is already the 200, so neither the 301 nor the 302 reached the observer. The
    // empty location below shows that nothing was kept from them either.
    EXPECT_EQ(obs.Events().front(), "header 200");
    EXPECT_EQ(obs.m_HeaderLocation, "");
    EXPECT_EQ(CountLogs("Http redirect header: "), 2u);
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(HttpEngineRequest, MirtaBodyReachesThePipelineUnchangedByLibcurl)
{
    HttpTestServer server;
    ASSERT_TRUE(server.Start());
    // MirtaChunk wraps the text in a frame on the server side. Receiving exactly "plain-part"
    // means that the frame was removed on the way to the observer.
    server.Mirta("/chunked", qortest::MirtaChunk("plain-part"));
    pz::HttpEngine engine;
    RecordingObserver obs;
    ASSERT_EQ(Get(engine, server.Url("/chunked"), obs), 0);
    // A listener that overrides only HttpDataReceived gets the chunk's payload without framing.
    EXPECT_EQ(obs.Body(), "plain-part");
}

} // namespace

} // namespace CurlHttpEngineRequest_test
} // namespace
