// The business-information client: its readers and addresses, and its chain and photo downloads
// against a loopback service over HTTPS with a second, plain host for photos elsewhere.
#include "YelpInfoFixture.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

namespace {
namespace YelpInfo_test {

using namespace qortest;
using qorImpl::CLandmark;
using qorImpl::CYelpInfo;

std::string Utf8(const qor::IString* s) { return WikiText(s); }

// ---- Readers and addresses ----

class YelpText : public PlatformTest {};

TEST_F(YelpText, AddressesAndPhotoNames)
{
    // The term is percent-encoded from its UTF-8 bytes: é becomes %C3%A9, a space %20, and "&" and
    // "=" become %26 and %3D so that they cannot end the parameter. The coordinates are written
    // with six decimals.
    EXPECT_EQ(std::string(qorImpl::yelp::SearchUrl("https://e.test", "Café & b=c d", 48.5, -2.25).GetPtr()),
              "https://e.test/v3/businesses/search?locale=en_US&limit=1&radius=1000&term=Caf%C3%A9%20%26%20b%3Dc%20d"
              "&latitude=48.500000&longitude=-2.250000");
    // The id has to stay a single path segment, so its "/" and "?" are encoded as well, while "-"
    // passes unchanged.
    EXPECT_EQ(std::string(qorImpl::yelp::DetailsUrl("https://e.test", "a/b?c d-é").GetPtr()),
              "https://e.test/v3/businesses/a%2Fb%3Fc%20d-%C3%A9");

    struct Origin {
        const char* a;
        const char* b;
        bool same;
    };
    const Origin origins[] = {
        {"https://api.test/x/y.jpg", "https://api.test", true},
        {"HTTPS://API.test:443/x", "https://api.test", true},
        {"https://api.test:8443/x", "https://api.test", false},
        {"http://api.test/x", "https://api.test", false},
        {"https://api.test.evil/x", "https://api.test", false},
        {"https://api.test@evil.test/x", "https://api.test", false},
        {"/relative/path", "https://api.test", false},
    };
    for (const Origin& o : origins) {
        SCOPED_TRACE(o.a);
        EXPECT_EQ(qorImpl::yelp::SameOrigin(o.a, o.b), o.same);
    }

    pz::StringA name;
    // The file name is the folder after /bphoto/ run together with the last part, AbC123 + o.jpg,
    // so photos that are all called o.jpg get different names in the cache.
    ASSERT_TRUE(qorImpl::yelp::PhotoFileName("https://s3.test/bphoto/AbC123/o.jpg", name));
    EXPECT_STREQ(name.GetPtr(), "AbC123o.jpg");
    EXPECT_FALSE(qorImpl::yelp::PhotoFileName("https://s3.test/photo/AbC123/o.jpg", name));
}

TEST_F(YelpText, DetailsAnswerJoinsTheAddressLines)
{
    struct Case {
        std::vector<std::string> lines;
        const char* address;
    };
    // Lines are joined with a comma and a space between them: one line gets no separator, and an
    // empty list gives an empty address instead of a failure.
    const Case cases[] = {{{"1 Main St", "Springfield"}, "1 Main St, Springfield"}, {{"Alone"}, "Alone"}, {{}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string body = YelpDetailsAnswer("Shop", c.lines, "4.5", {"https://p.test/bphoto/a/o.jpg"});
        qorImpl::yelp::TDetails d;
        ASSERT_TRUE(qorImpl::yelp::ParseDetailsAnswer(reinterpret_cast<const unsigned char*>(body.data()),
                                                      static_cast<unsigned long>(body.size()), d));
        EXPECT_STREQ(d.address.GetPtr(), c.address);
        EXPECT_STREQ(d.name.GetPtr(), "Shop");
        EXPECT_STREQ(d.phone.GetPtr(), "+1 555 0100");
        EXPECT_DOUBLE_EQ(d.rating, 4.5);
        ASSERT_EQ(d.photos.size(), 1u);
    }
    qorImpl::yelp::TDetails d;
    // The 8 is the length of the text {"name": without its terminating null. The JSON stops before
    // the value, so the parser has to return false.
    EXPECT_FALSE(qorImpl::yelp::ParseDetailsAnswer(reinterpret_cast<const unsigned char*>("{\"name\":"), 8, d));
    pz::StringA id;
    const std::string two = YelpSearchAnswer({"first", "second"});
    ASSERT_TRUE(qorImpl::yelp::ParseSearchAnswer(reinterpret_cast<const unsigned char*>(two.data()),
                                                 static_cast<unsigned long>(two.size()), id));
    // When the answer lists several businesses, the first one's id is used.
    EXPECT_STREQ(id.GetPtr(), "first");
}

// ---- Against the loopback service ----

TEST_F(YelpTest, SearchTermAndAvailability)
{
    // The term and the availability are checked apart, because a landmark can yield a term and
    // still be reported as having no information.
    struct Case {
        const char* description;
        std::vector<const char*> extra;
        const char* term;
        bool has;
    };
    // Keys match without regard to case or surrounding spaces, and values are trimmed. In the
    // third row the line without "=" and the one with a blank value are skipped, so the term is
    // "Second". The English name is not a substitute. "County" rules the landmark out although its
    // term is found, while "county" does not: the description is compared with its case.
    const Case cases[] = {
        {"", {"xq_wiki_native_name = Café Nord"}, "Café Nord", true},
        {"", {"  XQ_Wiki_Native_Name  =  Spaced  "}, "Spaced", true},
        {"", {"no equals sign", "xq_wiki_native_name =   ", "xq_wiki_native_name=Second"}, "Second", true},
        {"", {"xq_wiki_eng_name = English"}, "", false},
        {"County", {"xq_wiki_native_name = Kent"}, "Kent", false},
        {"Cities/District/Community", {"xq_wiki_native_name = Ville"}, "Ville", false},
        {"county", {"xq_wiki_native_name = Kent"}, "Kent", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        CLandmark landmark;
        landmark.SetDescription(qorImpl::CString(c.description, -1));
        for (const char* e : c.extra) {
            landmark.GetExtraInfo().AppendItem(qorImpl::CString(e, -1));
        }
        EXPECT_EQ(std::string(CYelpInfo::GetBaseString(&landmark).GetPtr()), c.term);
        EXPECT_EQ(m_pYelp->HasInfo(&landmark), c.has);
    }
}

TEST_F(YelpTest, ARequestSearchesThenFetchesTheDetails)
{
    // The capture has to exist before the request runs, or the two completion lines checked at the
    // end would be missed.
    ScopedCaptureLog log(1);
    Complete();
    Settle(2);
    const std::vector<SeenRequest> seen = m_Api.Requests();
    // One search and one details request, in this order: the details path needs the id from the
    // search's answer.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/v3/businesses/search?locale=en_US&limit=1&radius=1000&term=Caf%C3%A9%20Nord"
                              "&latitude=52.500000&longitude=13.250000");
    EXPECT_EQ(seen[1].target, kDetails);
    for (const SeenRequest& r : seen) {
        // The count is checked besides the value, so that a header sent twice does not pass.
        EXPECT_EQ(r.headers.count("Authorization"), 1u);
        EXPECT_EQ(r.Header("Authorization"), "Bearer " + YelpToken());
    }
    EXPECT_EQ(Utf8(m_pYelp->GetYelpName()), "Nord");
    EXPECT_EQ(Utf8(m_pYelp->GetYelpAddress()), "1 Main St, Berlin");
    EXPECT_EQ(Utf8(m_pYelp->GetYelpURL()), "https://biz.test/Nord");
    EXPECT_EQ(Utf8(m_pYelp->GetPhoneNumber()), "+1 555 0100");
    EXPECT_DOUBLE_EQ(m_pYelp->GetYelpRating(), 4.5);
    EXPECT_EQ(m_pYelp->GetImagesCount(), 2);
    // Each stage logs its completion once, and the two lines differ in their wording: "search
    // object" and "page".
    EXPECT_EQ(log.Matching("<Yelp> Http request completed for search object --- error_code: 0, status_code: 200").size(), 1u);
    EXPECT_EQ(log.Matching("<Yelp> Http request completed for page --- error_code: 0, status_code: 200").size(), 1u);
}

TEST_F(YelpTest, ALandmarkWithoutATermStillSearches)
{
    CLandmark bare;
    SetPosition(bare, -33.8688, 151.2093);
    WikiProgress& progress = NewProgress();
    // RequestInfo does not refuse a landmark that has no term. It returns 0 and sends the search
    // with an empty term, leaving only the position to search by.
    ASSERT_EQ(m_pYelp->RequestInfo(&bare, qor::Listener<qor::IProgressListener>(&progress)), 0);
    ASSERT_TRUE(Completes(progress));
    // The same code as for the 404 search in the table of completion codes below.
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -11"});
    EXPECT_EQ(m_Api.Last().target, "/v3/businesses/search?locale=en_US&limit=1&radius=1000&term="
                                   "&latitude=-33.868800&longitude=151.209300");
}

TEST_F(YelpTest, RestrictedMapServiceSendsNothing)
{
    // Each of the two bits is enough by itself to block the request.
    for (uint32 bits : {0x1u, 0x4u}) {
        m_pOnline->m_nMapRestrictions = bits;
        WikiProgress& progress = NewProgress();
        // The refusal is the return value alone. The listener hears nothing, so a caller that
        // waits for a completion after a non-zero result would wait forever.
        EXPECT_EQ(Ask(progress), -22);
        Settle(2);
        EXPECT_TRUE(progress.Events().empty());
    }
    EXPECT_EQ(m_Api.RequestCount(), 0u);
}

TEST_F(YelpTest, ATokenOutsideTheServicesAlphabetSendsNothing)
{
    // The token is a global, so it is saved here and put back after the loop. The loop uses only
    // EXPECT, so a failed check does not skip the restore.
    const pz::StringA good = pz::YELP_API_TOKEN;
    // The token becomes part of the Authorization header line, where a CR LF would begin a second
    // header. Such a token, an empty one and one with a space are refused with -1 before a request
    // is sent.
    for (const char* token : {"", "abc\r\nX-Other: 1", "abc def", "abc\n"}) {
        SCOPED_TRACE(token);
        pz::YELP_API_TOKEN = token;
        WikiProgress& progress = NewProgress();
        EXPECT_EQ(Ask(progress), -1);
        Settle(2);
        EXPECT_TRUE(progress.Events().empty());
    }
    pz::YELP_API_TOKEN = good;
    EXPECT_EQ(m_Api.RequestCount(), 0u);
    // Letters of both cases, digits, "-" and "_" are accepted.
    EXPECT_TRUE(qorImpl::yelp::TokenIsWellFormed("Ab-9_z"));
}

TEST_F(YelpTest, CompletionCodesOfSearchAndDetails)
{
    struct Case {
        const char* name;
        std::function<void(HttpTestServer&)> serve;
        const char* report;
        // Whether a details record exists afterwards. It appears once the search is answered and
        // details are asked for, and it stays when the details then fail.
        bool record;
    };
    // Valid JSON once whole: only the bound stops it.
    const std::string big = YelpSearchAnswer({"biz-1"}) + std::string(17u << 20, ' ');
    const Case cases[] = {
        {"search 404", [](HttpTestServer&) {}, "complete -11", false},
        {"search 500", [](HttpTestServer& s) { s.Reply(kSearch, 500, "{}"); }, "complete -1", false},
        {"search not json", [](HttpTestServer& s) { s.Reply(kSearch, 200, "{\"businesses\":["); }, "complete -1", false},
        {"search above the bound", [&](HttpTestServer& s) { s.Reply(kSearch, 200, big); }, "complete -1", false},
        {"no business, bare details path 404",
         [](HttpTestServer& s) { s.Reply(kSearch, 200, YelpSearchAnswer({})); }, "complete -11", true},
        {"details not json",
         [](HttpTestServer& s) {
             s.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}));
             s.Reply(kDetails, 200, "{\"name\":");
         },
         "complete -1", true},
        {"details without rating",
         [](HttpTestServer& s) {
             s.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}));
             s.Reply(kDetails, 200, YelpDetailsAnswer("N", {}, "", {}));
         },
         "complete 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each case, so that a reply registered for one case cannot answer the next.
        HttpTestServer server(ServerTls::eTrusted);
        ASSERT_TRUE(server.Start());
        // The endpoint is a global and has to point at this case's server before Ask sends the
        // search.
        pz::YELP_API_ENDPOINT = server.Url("").c_str();
        c.serve(server);
        WikiProgress& progress = NewProgress();
        ASSERT_EQ(Ask(progress), 0);
        ASSERT_TRUE(Hears(progress));
        Settle(4);
        // Compared as a whole list after settling, so a second report for the same request would
        // fail too.
        EXPECT_EQ(progress.Events(), std::vector<std::string>{c.report});
        EXPECT_EQ(m_pYelp->GetYelpName() != nullptr, c.record);
        // Without a record the rating reads -1.0. With a record that was never filled, or whose
        // details carry no rating, it reads 0.0.
        EXPECT_DOUBLE_EQ(m_pYelp->GetYelpRating(), c.record ? 0.0 : -1.0);
        // An empty search result leaves an empty id, so the details request goes to the bare path.
        // Its 404 gives the -11, not the empty list itself.
        if (std::string(c.name) == "no business, bare details path 404") {
            EXPECT_EQ(server.Last().target, "/v3/businesses/");
        }
        m_pYelp->CancelInfo();
        server.Stop();
    }
}

TEST_F(YelpTest, PendingDetailsShowAnEmptyRecordAndRefusePhotos)
{
    m_Api.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}));
    const std::string details = PhotosDetails();
    // The handler waits at the gate, which keeps the details request running until Open. It reads
    // the local details by reference, so the test must not end before the reply is out.
    m_Api.Handle(kDetails, [&](const httplib::Request&, httplib::Response& res) {
        m_Held.Pass();
        res.set_content(details, "application/json");
    });
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(Ask(progress), 0);
    // Once the details request has arrived, the search's answer has been handled and the record
    // exists but is still empty.
    ASSERT_TRUE(Eventually([&] { return m_Held.Arrived() == 1; }));
    // Empty strings, a rating of 0.0 and 0 images mean "pending". Without a record the same
    // readers give null, -1.0 and -1.
    EXPECT_EQ(Utf8(m_pYelp->GetYelpName()), "");
    EXPECT_EQ(Utf8(m_pYelp->GetYelpAddress()), "");
    EXPECT_DOUBLE_EQ(m_pYelp->GetYelpRating(), 0.0);
    EXPECT_EQ(m_pYelp->GetImagesCount(), 0);
    TargetIcon icon;
    WikiProgress& photo = NewProgress();
    // The list has no entries yet, so even index 0 is out of range and is refused at once.
    EXPECT_EQ(Photo(photo, icon, 0), -1);
    m_Held.Open();
    ASSERT_TRUE(Completes(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
}

TEST_F(YelpTest, ANewRequestSilencesTheOldOne)
{
    // Both searches pass through this gate, so the second request is made while the first has no
    // answer yet.
    m_Api.Handle(kSearch, [&](const httplib::Request&, httplib::Response& res) {
        m_Held.Pass();
        res.set_content(YelpSearchAnswer({"biz-1"}), "application/json");
    });
    m_Api.Reply(kDetails, 200, PhotosDetails());
    WikiProgress& first = NewProgress();
    ASSERT_EQ(Ask(first), 0);
    ASSERT_TRUE(Eventually([&] { return m_Held.Arrived() == 1; }));
    WikiProgress& second = NewProgress();
    ASSERT_EQ(Ask(second), 0);
    // The new request has no record until its own search is answered.
    EXPECT_EQ(m_pYelp->GetYelpName(), nullptr);
    m_Held.Open();
    ASSERT_TRUE(Completes(second));
    Settle(10);
    EXPECT_EQ(second.Events(), std::vector<std::string>{"complete 0"});
    const std::vector<std::string> old = first.Events();
    // Whether the replaced request still reports a failure depends on timing, so silence and a
    // single -1 are both accepted. A success is not.
    EXPECT_TRUE(old.empty() || old == std::vector<std::string>{"complete -1"});
    // Only the current request asked for details.
    size_t details = 0;
    for (const SeenRequest& r : m_Api.Requests()) {
        details += r.path == kDetails ? 1 : 0;
    }
    // If the old search's answer were still acted on, it would ask for details too and the count
    // would be 2.
    EXPECT_EQ(details, 1u);
}

TEST_F(YelpTest, ReleasingTheClientWhileTheDetailsRunTouchesNothingFreed)
{
    m_Api.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}));
    const std::string details = PhotosDetails();
    m_Api.Handle(kDetails, [&](const httplib::Request&, httplib::Response& res) {
        m_Held.Pass();
        res.set_content(details, "application/json");
    });
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(Ask(progress), 0);
    ASSERT_TRUE(Eventually([&] { return m_Held.Arrived() == 1; }));
    // The client is destroyed while the server holds the details reply, so the answer arrives
    // after its owner is gone. Opening the gate any earlier would let the request finish normally.
    m_pYelp.reset();
    m_Held.Open();
    Settle(20);
    EXPECT_TRUE(progress.Events().empty() || progress.Events() == std::vector<std::string>{"complete -1"});
}

TEST_F(YelpTest, PhotoRequestsOutsideTheListOrBeforeDetails)
{
    TargetIcon icon;
    WikiProgress& progress = NewProgress();
    EXPECT_EQ(Photo(progress, icon, 0), -1);
    // -1 stands for no list at all, unlike the 0 of a list that is still pending.
    EXPECT_EQ(m_pYelp->GetImagesCount(), -1);
    Complete();
    // The served business has two photos, so 2 is the first index past the end and -1 lies just
    // below the start.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(Photo(progress, icon, bad), -1);
        qorImpl::CString path;
        EXPECT_EQ(m_pYelp->GetImagePath(bad, &path), -11);
    }
    qorImpl::CString path;
    // A valid index gives the same -11 as a bad one as long as the photo has not been downloaded.
    EXPECT_EQ(m_pYelp->GetImagePath(0, &path), -11);
}

TEST_F(YelpTest, PhotoDownloads)
{
    const std::string jpeg = MakeJpeg(16, 16);
    struct Case {
        const char* name;
        std::function<void(HttpTestServer&, const std::string&)> serve;
        const char* report;
        bool cached;
        // The photo is remembered as unusable, so asking again fails without HTTP. This holds for
        // a wrong format and for a 404, but not for a 500 or a reply cut short, which may succeed
        // later.
        bool invalid;
    };
    const Case cases[] = {
        {"jpeg", [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, jpeg, {}, "image/jpeg"); }, "complete 0", true, false},
        {"chunked jpeg",
         [&](HttpTestServer& s, const std::string& p) {
             s.Handle(p, [&](const httplib::Request&, httplib::Response& res) {
                 // The offset is the number of bytes already sent. Each call writes at most 100
                 // more and returns true to go on; when the offset reaches the size, done ends the
                 // body. The client gets no total length in advance.
                 res.set_chunked_content_provider("image/jpeg", [&](size_t offset, httplib::DataSink& sink) {
                     if (offset < jpeg.size()) {
                         sink.write(jpeg.data() + offset, std::min<size_t>(100, jpeg.size() - offset));
                     } else {
                         sink.done();
                     }
                     return true;
                 });
             });
         },
         "complete 0", true, false},
        {"png", [](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, PngBytes(), {}, "image/png"); }, "complete -6", false, true},
        {"404", [](HttpTestServer&, const std::string&) {}, "complete -11", false, true},
        {"500", [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 500, jpeg); }, "complete -1", false, false},
        {"cut short",
         [&](HttpTestServer& s, const std::string& p) { s.Reply(p, 200, jpeg, {{"X-Q47-UNCOMPRESSED-SIZE", "5"}}, "image/jpeg"); },
         "complete -27", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the path back to 404, so the previous case's reply is gone. The "404" case relies
        // on this and registers nothing itself.
        m_Photos.Handle("/bphoto/AbC123/o.jpg", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        c.serve(m_Photos, "/bphoto/AbC123/o.jpg");
        // A file left by an earlier case would be served from the cache and no download would take
        // place.
        std::filesystem::remove_all(m_Folder);
        // Fetches a fresh photo list, in which a photo marked unusable by the case before can be
        // requested again.
        Complete();
        WikiProgress& progress = NewProgress();
        TargetIcon icon;
        ASSERT_EQ(Photo(progress, icon, 0), 0);
        ASSERT_TRUE(Completes(progress));
        Settle(2);
        EXPECT_EQ(progress.Events(), std::vector<std::string>{c.report});
        // The token stays with the service: this host is another one, over plain HTTP.
        EXPECT_FALSE(m_Photos.Last().Has("Authorization"));
        EXPECT_EQ(m_Photos.Last().target, "/bphoto/AbC123/o.jpg");
        EXPECT_EQ(CachedFiles(), c.cached ? std::vector<std::string>{"AbC123o.jpg"} : std::vector<std::string>{});
        qorImpl::CString path;
        EXPECT_EQ(m_pYelp->GetImagePath(0, &path), c.cached ? 0 : -11);
        if (c.cached) {
            EXPECT_EQ(ReadText(m_Folder + "AbC123o.jpg"), jpeg);
            EXPECT_EQ(WikiText(&path), m_Folder + "AbC123o.jpg");
            EXPECT_TRUE(icon.IsValid());
            EXPECT_EQ(icon.GetUid(), icon::CProtofileIcon(pz::Icon(), 31, 0, 0).GetUid());
        }
        // Asked again: a cached photo is answered from its file, an invalid one without HTTP.
        const size_t before = m_Photos.RequestCount();
        WikiProgress& again = NewProgress();
        TargetIcon second;
        ASSERT_EQ(Photo(again, second, 0), 0);
        if (c.cached || c.invalid) {
            // Even an answer that needs no HTTP is not given inside the call: the listener hears
            // it only later, so callers see one order of events either way.
            EXPECT_TRUE(again.Events().empty());
            ASSERT_TRUE(Completes(again));
            // A remembered failure is reported as -1, whatever the first code was, -6 for the PNG
            // or -11 for the 404.
            EXPECT_EQ(again.Events(), std::vector<std::string>{c.cached ? "complete 0" : "complete -1"});
            EXPECT_EQ(m_Photos.RequestCount(), before);
            EXPECT_EQ(second.IsValid(), c.cached);
        } else {
            // Here the photo is downloaded again. Waiting for its end keeps it from running on
            // into the next case.
            ASSERT_TRUE(Completes(again));
        }
    }
}

TEST_F(YelpTest, APhotoOnTheServiceHostCarriesTheToken)
{
    ScopedCaptureLog log(1);
    // Photo 1 of the served list lies on the service's own host, so its origin matches the
    // endpoint and the token is sent, unlike for photo 0 on the other host.
    m_Api.Reply("/bphoto/Own/o.jpg", 200, MakeJpeg(8, 8), {}, "image/jpeg");
    Complete();
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Photo(progress, icon, 1), 0);
    ASSERT_TRUE(Completes(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    EXPECT_EQ(m_Api.Last().Header("Authorization"), "Bearer " + YelpToken());
    Settle(2);
    EXPECT_EQ(log.Matching("<Yelp> Http request completed for image: 1, error_code: 0, status_code: 200").size(), 1u);
}

TEST_F(YelpTest, APhotoAboveTheReplyBoundLeavesNoFile)
{
    std::string big = MakeJpeg(8, 8);
    // 16,777,217 bytes, one more than 16 MiB. The content begins as a real JPEG and is padded with
    // zeros, so it is the size that decides.
    big.resize((16u << 20) + 1, '\0');
    m_Photos.Reply("/bphoto/AbC123/o.jpg", 200, big, {}, "image/jpeg");
    Complete();
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Photo(progress, icon, 0), 0);
    ASSERT_TRUE(Hears(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -27"});
    EXPECT_TRUE(CachedFiles().empty());
}

TEST_F(YelpTest, CancellingByListenerEndsPhotoAndSearchAlike)
{
    Complete();
    m_Photos.Handle("/bphoto/AbC123/o.jpg", [&](const httplib::Request&, httplib::Response& res) {
        m_Held.Pass();
        res.set_content(MakeJpeg(8, 8), "image/jpeg");
    });
    WikiProgress& progress = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Photo(progress, icon, 0), 0);
    ASSERT_TRUE(Eventually([&] { return m_Held.Arrived() == 1; }));
    // The list goes away under the running download.
    m_pYelp->CancelInfo();
    // The call is static and finds the download by its listener, so it still works after
    // CancelInfo has dropped the list.
    CYelpInfo::CancelImageRequest(qor::Listener<qor::IProgressListener>(&progress));
    m_Held.Open();
    Settle(20);
    // A cancelled download may end silently or with an error code, but must not report success or
    // leave a file, although the server still sends a whole JPEG once the gate opens.
    EXPECT_NE(progress.Events(), std::vector<std::string>{"complete 0"});
    EXPECT_TRUE(CachedFiles().empty());
}

// One engine and no waiting list: a request made while the engine is busy is refused.
TEST_F(YelpTest, RequestsThePoolRefuses)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    // The pool is shared by the whole process, so its limits are read here to be put back after
    // each refused attempt.
    pool->GetMaxConnections(engines, perType, waiting);
    ServeBusiness(PhotosDetails());
    m_Photos.Handle("/bphoto/AbC123/o.jpg", [&](const httplib::Request&, httplib::Response& res) {
        m_Held.Pass();
        res.set_content(MakeJpeg(8, 8), "image/jpeg");
    });

    pool->SetMaxConnections(1, 2, 0);
    // The details request is made while the search still holds the engine.
    WikiProgress& refusedDetails = NewProgress();
    // The results are kept and asserted only after the limits are restored: a failing ASSERT
    // returns at once and would leave later tests with a single engine.
    const int started = Ask(refusedDetails);
    const bool completed = started == 0 && Completes(refusedDetails);
    Settle(5);
    pool->SetMaxConnections(engines, perType, waiting);
    ASSERT_TRUE(completed);
    // The search itself was accepted, so the refusal of the details can reach the caller only
    // through the listener. The empty name below shows that the record had already been made.
    EXPECT_EQ(refusedDetails.Events(), std::vector<std::string>{"complete -1"});
    EXPECT_EQ(Utf8(m_pYelp->GetYelpName()), "");

    Complete();
    WikiProgress& photo = NewProgress();
    TargetIcon icon;
    ASSERT_EQ(Photo(photo, icon, 0), 0);
    // The held download must occupy an engine before the limit drops to one; otherwise the next
    // requests would find it free.
    ASSERT_TRUE(Eventually([&] { return m_Held.Arrived() == 1; }));
    pool->SetMaxConnections(1, 2, 0);
    WikiProgress& second = NewProgress();
    TargetIcon other;
    // A refusal at the first request comes back as the return value, -38 for a photo and -1 for a
    // search, and neither listener is called.
    const int refusedPhoto = Photo(second, other, 1);
    WikiProgress& search = NewProgress();
    const int refusedSearch = Ask(search);
    pool->SetMaxConnections(engines, perType, waiting);
    EXPECT_EQ(refusedPhoto, -38);
    EXPECT_EQ(refusedSearch, -1);
    m_Held.Open();
    // Lowering the limits does not end a download that is already running: it completes once the
    // gate opens.
    ASSERT_TRUE(Completes(photo));
    Settle(5);
    EXPECT_TRUE(second.Events().empty());
    EXPECT_TRUE(search.Events().empty());
}

} // namespace YelpInfo_test
} // namespace
