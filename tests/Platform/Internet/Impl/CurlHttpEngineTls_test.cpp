// TLS: the trusted-certificate store, the host's TLS switch, redirects between schemes, client
// certificates, and secrets kept out of logs and traces.
#include "../../IO/FileTestUtil.h"
#include "HttpEngineTestKit.h"
#include <Platform/Utils/System.h>

namespace {
namespace CurlHttpEngineTls_test {

namespace {

using qortest::A;
using qortest::HttpTestServer;
using qortest::RecordingObserver;
using qortest::ServerTls;
using qortest::TestPki;

// A certificate folder in place of the system's, holding the test CA unless told otherwise.
class HttpEngineTls : public qortest::HttpEngineFixture {
protected:
    // The folder starts out empty, so a test that neither calls TrustTestCa nor writes its own
    // files runs without any system certificate. The base class goes first, and the folder is set
    // before a test body can create an engine.
    void SetUp() override
    {
        qortest::HttpEngineFixture::SetUp();
        m_pCerts.reset(new qortest::FileScratch);
        m_CertDir = m_pCerts->path() + "/certs/";
        std::filesystem::create_directories(m_CertDir);
        pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(m_CertDir.c_str());
    }
    // The base class is torn down while the certificate folder still exists; only then is the
    // scratch directory released.
    void TearDown() override
    {
        qortest::HttpEngineFixture::TearDown();
        m_pCerts.reset();
    }
    // Call it before creating an engine, as the tests here do: certificates are read when the
    // store is built, and engines alive together share one store.
    void TrustTestCa() { qortest::WriteText(m_CertDir + "test-ca.pem", TestPki::Get().ca.certPem); }

    std::unique_ptr<qortest::FileScratch> m_pCerts;
    // Ends in a slash, because file names are appended to it directly.
    std::string m_CertDir;
};

TEST_F(HttpEngineTls, ServerOfTheTrustedCaPassesAForeignOrMisnamedOneFails)
{
    TrustTestCa();
    struct Case {
        ServerTls tls;
        int32 want;
    };
    // The last two servers are refused for different reasons, the issuer and the host name, but
    // give the same result and the same libcurl message, hence the two log lines expected at the
    // end.
    const Case cases[] = {{ServerTls::eTrusted, 0}, {ServerTls::eForeign, -1}, {ServerTls::eMisnamed, -1}};
    pz::HttpEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tls));
        HttpTestServer server(c.tls);
        ASSERT_TRUE(server.Start());
        server.Reply("/x", 200, "secure");
        RecordingObserver obs;
        EXPECT_EQ(Get(engine, server.Url("/x"), obs), c.want);
        // Verification fails during the handshake, before an HTTP request is sent, so a refused
        // server must have counted none.
        EXPECT_EQ(server.RequestCount(), c.want == 0 ? 1u : 0u);
    }
    EXPECT_EQ(CountLogs("Curl error: SSL peer certificate or SSH remote key was not OK"), 2u) << "libcurl code 60";
}

TEST_F(HttpEngineTls, StoreIsBuiltOnceAndDuplicatePemsCountOnce)
{
    const std::string ca = TestPki::Get().ca.certPem;
    qortest::WriteText(m_CertDir + "a.pem", ca);
    qortest::WriteText(m_CertDir + "b.pem", ca);
    // A bundle with the same certificate (CRLF lines) and a broken block, which is skipped.
    std::string crlf;
    // Turns LF into CRLF, so this copy differs from a.pem and b.pem in its bytes but holds the
    // same certificate. Dropping it as a duplicate therefore takes more than comparing file text.
    for (char ch : ca)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    qortest::WriteText(m_CertDir + "bundle.crt",
        "junk\n" + crlf + "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydA==\n-----END CERTIFICATE-----\n");
    // Has no END line. Together with the broken block in the bundle that makes two unusable
    // inputs, yet only one parse error is expected below.
    qortest::WriteText(m_CertDir + "cut.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n");

    HttpTestServer server(ServerTls::eTrusted);
    ASSERT_TRUE(server.Start());
    server.Reply("/x", 200, "secure");
    {
        // Both engines live in the same scope, so the second finds the store already built: the
        // folder is read once and there is a single import line.
        pz::HttpEngine one;
        pz::HttpEngine two;
        RecordingObserver a;
        RecordingObserver b;
        EXPECT_EQ(Get(one, server.Url("/x"), a), 0);
        EXPECT_EQ(Get(two, server.Url("/x"), b), 0);
    }
    EXPECT_EQ(CountLogs("<Platform><CurlHttp><CurlCTXData::Get> Read certs from " + m_CertDir), 1u);
    const auto imported = Logs().Matching("<Platform><CurlHttp><CurlCTXData::Get> Successfully imported");
    ASSERT_EQ(imported.size(), 1u) << "one store for both engines";
    // The test CA once, and the four built-in roots.
    EXPECT_NE(imported[0].text.find("Successfully imported 5 PEMs"), std::string::npos) << imported[0].text;
    EXPECT_EQ(CountLogs("PEM_read_bio_X509 error"), 1u);
    // The system folder supplied a certificate, so the application was not asked for its bundle.
    EXPECT_EQ(Host().m_nBundleNeeded.load(), 0);
}

TEST_F(HttpEngineTls, WithoutSystemCertsTheBundleAndBuiltInRootsServe)
{
    // The system folder is empty: the application's bundle is asked for.
    HttpTestServer server(ServerTls::eTrusted);
    ASSERT_TRUE(server.Start());
    server.Reply("/x", 200, "secure");
    {
        // Scoped so that this engine is gone before the next one is created; the later engine
        // builds the store anew and sees the bundle added in between.
        pz::HttpEngine engine;
        RecordingObserver obs;
        EXPECT_EQ(Get(engine, server.Url("/x"), obs), -1) << "no bundle: the test CA is unknown";
    }
    EXPECT_EQ(Host().m_nBundleNeeded.load(), 1);
    EXPECT_EQ(CountLogs("Successfully imported 4 PEMs"), 1u) << "the built-in roots alone";

    // A bundle among the application's resources; its folder is read without duplicate check.
    const std::string res = m_pCerts->path() + "/res/";
    std::filesystem::create_directories(res + "Data/Res/cacerts");
    // Holds the same certificate twice. Without a duplicate check that gives 4 built-in roots + 2
    // = 6; with one it would be 5.
    qortest::WriteText(res + "Data/Res/cacerts/bundle.pem", TestPki::Get().ca.certPem + TestPki::Get().ca.certPem);
    const std::string data = m_pCerts->path() + "/data/";
    std::filesystem::create_directories(data);
    // Makes the scratch folder the application's resource root, which is where the bundle is
    // looked up. This must happen before the second engine is used.
    ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
        qortest::U16(res).c_str(), false, qortest::U16(data).c_str(), true));
    // Drops the first engine's import line, so the count below concerns the second engine alone.
    // The host's counter is not reset by this, which is why it reaches 2.
    Logs().Clear();
    {
        pz::HttpEngine engine;
        RecordingObserver obs;
        EXPECT_EQ(Get(engine, server.Url("/x"), obs), 0);
    }
    EXPECT_EQ(Host().m_nBundleNeeded.load(), 2);
    EXPECT_EQ(CountLogs("Successfully imported 6 PEMs"), 1u);
}

TEST_F(HttpEngineTls, HostTlsSwitchNeitherRewritesNorLowersOnlyTheTestModeMay)
{
    TrustTestCa();
    struct Case {
        bool sslDisabled;
        bool testMode;
        ServerTls tls;
        int32 want;
        const char* warning; // expected W line, or null for none
    };
    // Read as pairs of switches. The host's switch alone changes nothing, test mode alone only
    // adds a warning, and just the two together let the foreign server pass.
    const Case cases[] = {
        {true, false, ServerTls::eTrusted, 0, nullptr}, // still https: a TLS-only server answers
        {true, false, ServerTls::eForeign, -1, nullptr}, // and still verified
        {false, true, ServerTls::eForeign, -1, "checks on"},
        {true, true, ServerTls::eForeign, 0, "checks off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.sslDisabled) + std::to_string(c.testMode) + std::to_string(static_cast<int>(c.tls)));
        Host().m_bSslDisabled = c.sslDisabled;
        HttpTestServer server(c.tls);
        ASSERT_TRUE(server.Start());
        server.Reply("/x", 200, "secure");
        pz::HttpEngine engine;
        engine.SetTlsTestMode(c.testMode);
        Logs().Clear();
        // Two requests on one engine tell a warning per request (2) from a warning per engine (1).
        for (int round = 0; round < 2; ++round) {
            RecordingObserver obs;
            EXPECT_EQ(Get(engine, server.Url("/x"), obs), c.want);
        }
        const auto warnings = Logs().Matching("TLS test mode");
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 2u) << "one warning per request";
        EXPECT_EQ(warnings[0].level, pz::Log::eWarning);
        EXPECT_NE(warnings[0].text.find(c.warning), std::string::npos) << warnings[0].text;
    }
}

// Each server redirects once to plain http and once to https, which covers the four scheme
// changes; the plain one also points to two schemes that must be refused.
TEST_F(HttpEngineTls, RedirectsKeepToHttpAndHttpsAndNeverLeaveHttps)
{
    TrustTestCa();
    HttpTestServer secure(ServerTls::eTrusted);
    HttpTestServer plain;
    ASSERT_TRUE(secure.Start());
    ASSERT_TRUE(plain.Start());
    // Both servers are running by now, which the redirects need because their targets contain the
    // servers' URLs.
    secure.Reply("/end", 200, "secure end");
    plain.Reply("/end", 200, "plain end");
    secure.Redirect("/to-plain", 302, plain.Url("/end"));
    secure.Redirect("/to-secure", 302, secure.Url("/end"));
    plain.Redirect("/to-secure", 302, secure.Url("/end"));
    plain.Redirect("/to-plain", 302, plain.Url("/end"));
    // Nothing listens on this port. A plain http request to a closed port ends in -24 further
    // below, so the -1 expected here points to a refused redirect and not to a failed connection.
    plain.Redirect("/to-ftp", 302, "ftp://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/end");
    // A local file that often exists on Linux; the empty body expected for this case shows that no
    // file content was passed on.
    plain.Redirect("/to-file", 302, "file:///etc/hostname");
    struct Case {
        HttpTestServer* from;
        const char* path;
        int32 want;
        const char* body;
    };
    const Case cases[] = {
        {&secure, "/to-plain", -1, ""},
        {&secure, "/to-secure", 0, "secure end"},
        {&plain, "/to-secure", 0, "secure end"},
        {&plain, "/to-plain", 0, "plain end"},
        {&plain, "/to-ftp", -1, ""},
        {&plain, "/to-file", -1, ""},
    };
    pz::HttpEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->Url(c.path));
        RecordingObserver obs;
        EXPECT_EQ(Get(engine, c.from->Url(c.path), obs), c.want);
        EXPECT_EQ(obs.Body(), c.body);
    }
    // The plain server's own record of its requests. The single "/end" belongs to its redirect to
    // itself; had the secure server's "/to-plain" been followed, the list would start with another
    // "/end".
    std::string paths;
    for (const auto& r : plain.Requests())
        paths += r.path + " ";
    EXPECT_EQ(paths, "/to-secure /to-plain /end /to-ftp /to-file ")
        << "the secure server's redirect to plain http is not followed";
}

// The URL may be prefixed with "<certificate,key>". The prefix works only if the owner has
// switched it on and both separators are present in the right order; otherwise the request ends
// with -15.
TEST_F(HttpEngineTls, ClientCertificateFormOnlyWhereTheOwnerAllowsIt)
{
    TrustTestCa();
    HttpTestServer server(ServerTls::eTrusted, true);
    ASSERT_TRUE(server.Start());
    server.Reply("/x", 200, "with client");
    const std::string cert = m_pCerts->path() + "/client.pem";
    const std::string key = m_pCerts->path() + "/client.key";
    qortest::WriteText(cert, TestPki::Get().client.certPem);
    qortest::WriteText(key, TestPki::Get().client.keyPem);
    const std::string url = server.Url("/x");
    struct Case {
        bool allowed;
        std::string text;
        int32 want;
    };
    const Case cases[] = {
        {true, "<" + cert + "," + key + ">" + url, 0},
        {false, "<" + cert + "," + key + ">" + url, -15}, // off by default
        {true, "<" + cert + key + ">" + url, -15}, // no ","
        {true, "<" + cert + ">," + key + url, -15}, // ">" before ","
        {true, "<" + cert + "," + key + url, -15}, // no ">"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The permission belongs to an engine, so each case gets a new one and cannot inherit it
        // from the case before.
        pz::HttpEngine engine;
        engine.SetClientCertificatesAllowed(c.allowed);
        RecordingObserver obs;
        const size_t before = server.RequestCount();
        EXPECT_EQ(Get(engine, c.text, obs), c.want);
        if (c.want == 0) {
            EXPECT_EQ(obs.Body(), "with client");
            EXPECT_EQ(server.Last().clientCertName, "Qorvane test client");
        } else {
            // A rejected form never reaches the server, yet the observer still gets its closing
            // events, so a caller waiting for completion is not left hanging.
            EXPECT_EQ(server.RequestCount(), before);
            EXPECT_EQ(obs.Events(), (std::vector<std::string> {"statistics -15", "completed -15"}));
        }
    }
    // The same server with a bare URL: its refusal shows that the successful case above really
    // depended on the client certificate. Only failure is asserted, not a particular code.
    pz::HttpEngine engine;
    RecordingObserver without;
    EXPECT_NE(Get(engine, url, without), 0) << "the server demands a certificate";
}

// Every secret contains the word SECRET, so one search covers them all, and the ending of the one
// found tells where it leaked from.
TEST_F(HttpEngineTls, SecretsStayOutOfLogsTracesAndTheRedirectLine)
{
    TrustTestCa();
    HttpTestServer server(ServerTls::eTrusted);
    ASSERT_TRUE(server.Start());
    // Handled by hand because this redirect needs a cookie as well as a location, so that both
    // pass through the logged redirect header.
    server.Handle("/start", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/end?token=SECRET-LOCATION");
        res.set_header("Set-Cookie", "sid=SECRET-REDIRECT-COOKIE");
    });
    server.Reply("/end", 200, "done", {{"Set-Cookie", "sid=SECRET-COOKIE"}});
    Host().m_Authorization = "Authorization: Bearer SECRET-AUTH";
    pz::HttpEngine engine;
    RecordingObserver obs;
    obs.m_bVerbose = true;
    obs.m_SentHeaders = {"Cookie: c=SECRET-SENT-COOKIE", "Proxy-Authorization: Basic SECRET-PROXY"};
    ASSERT_EQ(Get(engine, server.Url("/start?key=SECRET-QUERY"), obs), 0);
    EXPECT_EQ(server.Last().Header("Authorization"), "Bearer SECRET-AUTH") << "the server still gets them";
    EXPECT_EQ(server.Requests().front().target, "/start?key=SECRET-QUERY");

    // These minimum counts show that the trace was really written; without them the search for
    // secrets could pass on an empty log. Two outgoing headers are the least, one for each hop.
    EXPECT_GE(CountLogs("[CURLINFO_HEADER_OUT] : "), 2u);
    EXPECT_GE(CountLogs("Http redirect header: "), 1u);
    EXPECT_GE(CountLogs("] Url:https://127.0.0.1:"), 1u);
    // TLS and body events tell their size only.
    EXPECT_GE(CountLogs("[CURLINFO_SSL_DATA_IN] : "), 1u);
    for (const auto& line : Logs().Matching("[CURLINFO_DATA_IN] : "))
        EXPECT_NE(line.text.find(" bytes"), std::string::npos) << line.text;
    for (const auto& line : Logs().lines())
        EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;

    // A failed verbose transfer hands its trace to the host, redacted as well.
    RecordingObserver failing;
    failing.m_bVerbose = true;
    const std::string closed
        = "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/x?key=SECRET-QUERY";
    EXPECT_EQ(Get(engine, closed, failing), -24);
    // Exactly one report: the successful verbose transfer before it handed over none.
    const auto reports = Host().Exceptions();
    ASSERT_EQ(reports.size(), 1u);
    // Status 7 is libcurl's code for a failed connection. Only the start of the report is fixed;
    // the trace follows from "[CURLINFO_" on.
    EXPECT_EQ(reports[0].rfind("CURL (ip 192.0.2.7)\n[CURL_STATUS]: 7\n[CURL_NETWORK]: WiFi\n[CURLINFO_", 0), 0u)
        << reports[0];
    EXPECT_EQ(reports[0].find("SECRET"), std::string::npos) << reports[0];
    // Searched again because the failed transfer may have added log lines since the first pass.
    for (const auto& line : Logs().lines())
        EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
}

} // namespace

} // namespace CurlHttpEngineTls_test
} // namespace
