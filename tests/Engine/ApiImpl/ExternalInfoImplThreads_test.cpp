// The external-information front over the engine's clients, against the loopback MediaWiki and
// business service over HTTPS: a new front, cancels that leave the other source alone, both
// sources completing at once on one front, Release with four requests in flight, and a front
// made short of memory.
#include "YelpInfoImpl/YelpInfoFixture.h"
#include <Engine/ApiImpl/ExternalInfoImpl.h>

#include <filesystem>

namespace {
namespace ExternalInfoImplThreads_test {

using namespace qortest;
using qorImpl::CLandmark;

// Drives one front object against scripted loopback servers that stand in for the wiki, the
// business service and the photo host. SetUp makes the front and a landmark, Script installs the
// servers' answers, and CompleteBoth brings both sources to a finished state on which image
// requests and cancels can build. Gates stop a server's handler in mid-request, so a test knows
// what is in flight before it acts, and opening them lets the answers go. Listeners record what
// they hear as strings such as "complete 0", which the tests compare as whole lists to catch
// missing and doubled reports alike.
const char* const kThumb = "/commons/thumb/a/ab/Turm.jpg/720px-Turm.jpg";
const char* const kPhoto = "/bphoto/AbC123/o.jpg";

class ExternalInfoTest : public YelpTest {
protected:
    void SetUp() override
    {
        YelpTest::SetUp();
        // The front is a raw pointer that is given back through Release, so a test that releases
        // it must also null it for TearDown.
        m_pFront = qorImpl::NewExternalInfo();
        ASSERT_NE(m_pFront, nullptr);
        m_pTower = std::make_unique<CLandmark>();
        // This tag names the page outright as language and title, so the chain can start from that
        // page's links. The landmark in the Release test leaves it out and has to search by name
        // instead.
        AddExtra(*m_pTower, "xq_wiki_info = fr:Tour Eiffel");
        AddExtra(*m_pTower, "xq_wiki_eng_name = Eiffel Tower");
        AddExtra(*m_pTower, "xq_wiki_native_name = Tour Eiffel");
        m_pTower->SetDescription(qorImpl::CString("Monument", -1));
        SetPosition(*m_pTower, 48.8584, 2.2945);
        m_Jpeg = MakeJpeg(32, 24);
    }
    void TearDown() override
    {
        // Gates open before anything is taken down, since a test that stopped early may have left
        // handlers waiting at them. Opening a gate that the test already opened has to be
        // harmless.
        for (Gate* g : {&m_Gate, &m_Held, &m_Hold1, &m_Hold2})
            g->Open();
        // Null here means that SetUp got no front or that the test released it itself.
        if (m_pFront)
            m_pFront->Release();
        // Its strings go back to the SDK, which the base fixture takes down.
        m_pTower.reset();
        YelpTest::TearDown();
    }

    // The page "fr:Tour Eiffel" shown in German with one photograph; the business with one photo.
    void Script()
    {
        // The French page offers a German and an English version. The tests expect the German one,
        // so a title of "Eiffelturm" shows that the link was followed and the tag's own page was
        // not used.
        m_Wiki.Links("fr", "Tour Eiffel",
                     WikiLinksAnswer("Tour Eiffel", {{"de", "Eiffelturm", "https://de.wiki.test/wiki/Eiffelturm"},
                                                     {"en", "Eiffel Tower", "https://en.wiki.test/wiki/Eiffel_Tower"}}));
        m_Wiki.Extract("de", "Eiffelturm", WikiExtractAnswer("Eiffelturm", "Der Eiffelturm ist ein Turm."));
        // The image lists of three language versions are scripted, with the French and English
        // ones empty. The single German file therefore accounts for the images count of 1 that the
        // tests expect.
        m_Wiki.Images("de", "Eiffelturm",
                      WikiImageListAnswer({{"Datei:Turm.jpg", "https://upload.wiki.test/commons/a/ab/Turm.jpg", "Turm"}}));
        m_Wiki.Images("fr", "Tour_Eiffel", WikiImageListAnswer({}));
        m_Wiki.Images("en", "Eiffel_Tower", WikiImageListAnswer({}));
        // A medium-quality request for the listed image is expected at this 720px thumbnail path,
        // not at the full image's address.
        m_Wiki.Server().Reply(kThumb, 200, m_Jpeg, {}, "image/jpeg");
        m_Api.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}), {}, "application/json");
        // The two address lines come back from the front joined as "1 Main St, Paris", and the
        // rating string "4.5" as the number 4.5.
        m_Api.Reply(kDetails, 200, YelpDetailsAnswer("Nord", {"1 Main St", "Paris"}, "4.5", {m_Photos.Url(kPhoto)}),
                    {}, "application/json");
        // Both pictures carry the same bytes, so one comparison with m_Jpeg checks any downloaded
        // file.
        m_Photos.Reply(kPhoto, 200, m_Jpeg, {}, "image/jpeg");
    }
    static qor::Listener<qor::IProgressListener> L(WikiProgress& progress)
    {
        // The handle is made from a bare pointer, so the progress object must stay alive for as
        // long as a request may report to it.
        return qor::Listener<qor::IProgressListener>(&progress);
    }
    // Both sources asked at once and completed with 0.
    void CompleteBoth()
    {
        // New listeners for every call keep the event lists separate, so a second round in the
        // same test still expects exactly one entry per listener.
        WikiProgress& wiki = NewProgress();
        WikiProgress& yelp = NewProgress();
        ASSERT_EQ(m_pFront->RequestWikiInfo(*m_pTower, L(wiki)), 0);
        ASSERT_EQ(m_pFront->RequestYelpInfo(*m_pTower, L(yelp)), 0);
        ASSERT_TRUE(Completes(wiki));
        ASSERT_TRUE(Completes(yelp));
        ASSERT_EQ(wiki.Events(), std::vector<std::string>{"complete 0"});
        ASSERT_EQ(yelp.Events(), std::vector<std::string>{"complete 0"});
    }
    std::vector<std::string> WikiTexts()
    {
        // The order is title, language, URL, description, and kTowerTexts must keep the same order
        // because whole vectors are compared.
        return {WikiText(&m_pFront->GetWikiPageTitle()), WikiText(&m_pFront->GetWikiPageLanguage()),
                WikiText(&m_pFront->GetWikiPageURL()), WikiText(&m_pFront->GetWikiPageDescription())};
    }
    std::vector<std::string> YelpTexts()
    {
        // Name, address, URL and phone number, in the order of kNordTexts.
        return {WikiText(&m_pFront->GetYelpName()), WikiText(&m_pFront->GetYelpAddress()),
                WikiText(&m_pFront->GetYelpURL()), WikiText(&m_pFront->GetYelpPhoneNumber())};
    }
    // Serves path with a handler that waits at gate before it answers body.
    static void HoldAt(HttpTestServer& server, const std::string& path, Gate& gate, const std::string& body,
                       const char* type)
    {
        // The gate is captured by reference and must outlive the server's use of the handler. The
        // body is copied, but type is copied as a pointer, so callers pass string literals.
        server.Handle(path, [&gate, body, type](const httplib::Request&, httplib::Response& res) {
            gate.Pass();
            res.set_content(body, type);
        });
    }

    const std::vector<std::string> kNoTexts = {"", "", "", ""};
    const std::vector<std::string> kTowerTexts = {"Eiffelturm", "de", "https://de.wiki.test/wiki/Eiffelturm",
                                                  "Der Eiffelturm ist ein Turm."};
    const std::vector<std::string> kNordTexts = {"Nord", "1 Main St, Paris", "https://biz.test/Nord", "+1 555 0100"};
    std::unique_ptr<CLandmark> m_pTower;
    std::string m_Jpeg;
    qor::IExternalInfo* m_pFront = nullptr;
};

TEST_F(ExternalInfoTest, ANewFrontReadsEmptyAndOnlyInspectsLandmarks)
{
    qor::IExternalInfo& f = *m_pFront;
    // The addresses are taken before any request is made, which shows that the getters have a text
    // object to refer to even then.
    const std::vector<const qor::IString*> texts = {&f.GetWikiPageTitle(), &f.GetWikiPageLanguage(),
                                                    &f.GetWikiPageDescription(), &f.GetWikiPageURL(),
                                                    &f.GetYelpName(), &f.GetYelpAddress(),
                                                    &f.GetYelpURL(), &f.GetYelpPhoneNumber()};
    for (const qor::IString* text : texts) {
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLength(), 0);
    }
    // Minus one stands for no information yet and differs from 0, which would be a finished answer
    // without images.
    EXPECT_EQ(f.GetWikiImagesCount(), -1);
    EXPECT_EQ(f.GetYelpImagesCount(), -1);
    EXPECT_EQ(f.GetYelpRating(), -1.0);

    // The cast reaches the clients behind the interface. Their generations are noted before the
    // Has calls, so an unchanged number afterwards shows that asking did not disturb the clients'
    // state.
    const auto* front = static_cast<qorImpl::CExternalInfo*>(m_pFront);
    const uint32 wikiGeneration = front->GetWiki()->GetState()->m_nGeneration;
    const uint32 yelpGeneration = front->GetYelp()->GetState()->m_nGeneration;
    // A landmark without tags, description or position gives neither source anything to look up.
    const CLandmark bare;
    EXPECT_TRUE(f.HasWikiInfo(*m_pTower));
    EXPECT_TRUE(f.HasYelpInfo(*m_pTower));
    EXPECT_FALSE(f.HasWikiInfo(bare));
    EXPECT_FALSE(f.HasYelpInfo(bare));
    // Leaves time for a stray request to reach a server before the counts are read.
    Settle(5);
    EXPECT_TRUE(m_Wiki.Seen().empty());
    EXPECT_EQ(m_Api.RequestCount(), 0u);
    EXPECT_EQ(front->GetWiki()->GetState()->m_nGeneration, wikiGeneration);
    EXPECT_EQ(front->GetYelp()->GetState()->m_nGeneration, yelpGeneration);
    EXPECT_EQ(WikiTexts(), kNoTexts);
    EXPECT_EQ(YelpTexts(), kNoTexts);
}

// Both sources run at once on one front: each service holds its first request until the other's
// has arrived too.
TEST_F(ExternalInfoTest, BothSourcesCompleteTogetherAndTheirImagesDownload)
{
    Script();
    // The hold must be in place before the requests go out, or the first of them could pass
    // unheld.
    m_Wiki.Hold(&m_Gate);
    // Takes the place of the immediate answer that Script gave for the same path.
    HoldAt(m_Api, kSearch, m_Held, YelpSearchAnswer({"biz-1"}), "application/json");
    WikiProgress& wiki = NewProgress();
    WikiProgress& yelp = NewProgress();
    ASSERT_EQ(m_pFront->RequestWikiInfo(*m_pTower, L(wiki)), 0);
    ASSERT_EQ(m_pFront->RequestYelpInfo(*m_pTower, L(yelp)), 0);
    // Both gates are still closed here, so a front that ran one source after the other would never
    // get the second request to its server and this wait would fail.
    ASSERT_TRUE(Eventually([&] { return m_Gate.Arrived() >= 1 && m_Held.Arrived() >= 1; }));
    m_Gate.Open();
    m_Held.Open();
    ASSERT_TRUE(Completes(wiki));
    ASSERT_TRUE(Completes(yelp));
    // A second, unwanted completion gets time to arrive before the lists are compared exactly.
    Settle(5);
    EXPECT_EQ(wiki.Events(), std::vector<std::string>{"complete 0"});
    EXPECT_EQ(yelp.Events(), std::vector<std::string>{"complete 0"});

    EXPECT_EQ(WikiTexts(), kTowerTexts);
    EXPECT_EQ(YelpTexts(), kNordTexts);
    EXPECT_DOUBLE_EQ(m_pFront->GetYelpRating(), 4.5);
    // The image requests below use index 0, which is valid only with at least one image on both
    // sides, hence ASSERT.
    ASSERT_EQ(m_pFront->GetWikiImagesCount(), 1);
    ASSERT_EQ(m_pFront->GetYelpImagesCount(), 1);

    WikiProgress& image = NewProgress();
    WikiProgress& photo = NewProgress();
    TargetIcon imageIcon, photoIcon;
    ASSERT_EQ(m_pFront->RequestWikiImage(L(image), imageIcon, 0, qor::EIQ_Medium), 0);
    ASSERT_EQ(m_pFront->RequestYelpImage(L(photo), photoIcon, 0), 0);
    ASSERT_TRUE(Completes(image));
    ASSERT_TRUE(Completes(photo));
    Settle(3);
    EXPECT_EQ(image.Events(), std::vector<std::string>{"complete 0"});
    EXPECT_EQ(photo.Events(), std::vector<std::string>{"complete 0"});
    for (icon::CProtofileIcon* icon : {&imageIcon, &photoIcon}) {
        EXPECT_TRUE(icon->IsValid());
        EXPECT_EQ(icon->GetUid(), icon::CProtofileIcon(pz::Icon(), 31, 0, 0).GetUid());
    }
    qorImpl::CString imagePath, photoPath;
    ASSERT_EQ(m_pFront->GetWikiImagePath(0, qor::EIQ_Medium, imagePath), 0);
    ASSERT_EQ(m_pFront->GetYelpImagePath(0, photoPath), 0);
    // The file name is the last two parts of the photo's path run together: "/bphoto/AbC123/o.jpg"
    // gives "AbC123" and "o.jpg", so "AbC123o.jpg".
    EXPECT_EQ(WikiText(&photoPath), m_Folder + "AbC123o.jpg");
    for (const qorImpl::CString* path : {&imagePath, &photoPath}) {
        // A match of rfind at position 0 means that the path starts with the download folder.
        EXPECT_EQ(WikiText(path).rfind(m_Folder, 0), 0u) << WikiText(path);
        EXPECT_EQ(ReadText(WikiText(path)), m_Jpeg);
    }
}

TEST_F(ExternalInfoTest, CancellingOneSourceLeavesTheOthersInformation)
{
    Script();
    CompleteBoth();
    // Cancelling after completion also drops the finished information, so the getters read as on a
    // new front.
    m_pFront->CancelYelpInfo();
    EXPECT_EQ(YelpTexts(), kNoTexts);
    EXPECT_EQ(m_pFront->GetYelpImagesCount(), -1);
    EXPECT_EQ(m_pFront->GetYelpRating(), -1.0);
    EXPECT_EQ(WikiTexts(), kTowerTexts);
    EXPECT_EQ(m_pFront->GetWikiImagesCount(), 1);

    // Asks both again, so the cancelled source must be able to recover and the untouched one to
    // accept a repeated request.
    CompleteBoth();
    m_pFront->CancelWikiInfo();
    EXPECT_EQ(WikiTexts(), kNoTexts);
    EXPECT_EQ(m_pFront->GetWikiImagesCount(), -1);
    EXPECT_EQ(YelpTexts(), kNordTexts);
    EXPECT_EQ(m_pFront->GetYelpImagesCount(), 1);
    EXPECT_DOUBLE_EQ(m_pFront->GetYelpRating(), 4.5);

    // The five cancels report to nobody, the listeners of finished requests included.
    const size_t heard = m_Listeners.size();
    m_pFront->CancelWikiInfo();
    m_pFront->CancelYelpInfo();
    for (WikiProgress& progress : m_Listeners) {
        m_pFront->CancelWikiImageContentRequest(L(progress));
        m_pFront->CancelWikiImageInfoRequest(L(progress));
        m_pFront->CancelYelpImageRequest(L(progress));
    }
    Settle(10);
    ASSERT_EQ(m_Listeners.size(), heard);
    for (const WikiProgress& progress : m_Listeners) {
        // The single "complete 0" comes from the listener's own finished request, and a cancel
        // that reported would have added a second entry.
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    }
}

// Release with a chain waiting for its search answer, an image download, a business search and a
// photo download in flight: Release returns, no late answer touches the freed front or its clients
// (ASan), every listener hears at most one completion, and a file a download completed is whole.
TEST_F(ExternalInfoTest, ReleaseWithFourRequestsInFlight)
{
    Script();
    CompleteBoth();
    // The holds replace Script's immediate picture answers, and only after CompleteBoth, which
    // needs its own requests to run through.
    HoldAt(m_Wiki.Server(), kThumb, m_Hold1, m_Jpeg, "image/jpeg");
    HoldAt(m_Photos, kPhoto, m_Hold2, m_Jpeg, "image/jpeg");
    WikiProgress& image = NewProgress();
    WikiProgress& photo = NewProgress();
    TargetIcon imageIcon, photoIcon;
    // The downloads refer to image 0 of the results that CompleteBoth left, so they are requested
    // before the new information requests.
    ASSERT_EQ(m_pFront->RequestWikiImage(L(image), imageIcon, 0, qor::EIQ_Medium), 0);
    ASSERT_EQ(m_pFront->RequestYelpImage(L(photo), photoIcon, 0), 0);

    // A chain that has to search, and a business search: both wait for their answers.
    CLandmark searched;
    AddExtra(searched, "xq_wiki_eng_name = Eiffel Tower");
    AddExtra(searched, "xq_wiki_native_name = Tour Eiffel");
    SetPosition(searched, 48.8584, 2.2945);
    m_Wiki.Search("en", "Eiffel Tower", WikiSearchAnswer({{"Eiffel Tower", 1, true, 48.8584, 2.2945}}));
    // Set this late so that the wiki requests of CompleteBoth were not held.
    m_Wiki.Hold(&m_Gate);
    HoldAt(m_Api, kSearch, m_Held, YelpSearchAnswer({"biz-1"}), "application/json");
    WikiProgress& chain = NewProgress();
    WikiProgress& business = NewProgress();
    ASSERT_EQ(m_pFront->RequestWikiInfo(searched, L(chain)), 0);
    ASSERT_EQ(m_pFront->RequestYelpInfo(searched, L(business)), 0);
    // Exactly one arrival at each of the four gates proves that every request is past the client
    // and stuck in its server's handler.
    ASSERT_TRUE(Eventually([&] {
        return m_Hold1.Arrived() == 1 && m_Hold2.Arrived() == 1 && m_Gate.Arrived() == 1 && m_Held.Arrived() == 1;
    }));
    EXPECT_EQ(m_Wiki.Seen().back(), "en search Eiffel Tower");

    // Release runs while all four gates are closed, so the answers can arrive only after it.
    // Opening the gates first would let requests finish in time and test nothing.
    m_pFront->Release();
    m_pFront = nullptr;
    for (Gate* g : {&m_Gate, &m_Held, &m_Hold1, &m_Hold2})
        g->Open();
    // The two downloads must still report after Release, whatever their result, whereas the two
    // information requests may stay silent.
    ASSERT_TRUE(Completes(image));
    ASSERT_TRUE(Completes(photo));
    Settle(40);
    for (const WikiProgress& progress : m_Listeners) {
        EXPECT_LE(progress.Events().size(), 1u);
    }
    // Silence or one "complete -1" is allowed, but never a success, because the front that would
    // hold the information is gone.
    EXPECT_TRUE(chain.Events().empty() || chain.Events() == std::vector<std::string>{"complete -1"});
    EXPECT_TRUE(business.Events().empty() || business.Events() == std::vector<std::string>{"complete -1"});
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and no exception.
    // Files need not exist, but one that does must hold the full picture.
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder, ec)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(ReadText(entry.path().string()), m_Jpeg);
    }
}

// Whichever heap request of the front's making is refused (with the retry the host hooks ask
// for), the front comes whole with both clients and their states, or not at all.
TEST_F(ExternalInfoTest, AFrontShortOfMemoryIsWholeOrNone)
{
    uint64 refusedSteps = 0;
    // Moves the refusal one heap request further each round. If making a front took 5 requests,
    // rounds 1 to 5 would each refuse one, and round 6 would refuse none and end the loop with
    // refusedSteps at 5.
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE("refused request " + std::to_string(k));
        // Bounds the loop in case a refusal is met in every round.
        ASSERT_LT(k, 200u);
        qorImpl::CExternalInfo* made;
        uint64 refused;
        {
            // The inner block confines the refusals to making the front, so the test's own
            // allocations and checks are not hit. The count is read while the object still lives.
            ScopedHeapFaults faults(ScopedHeapFaults::KthAndItsRetry(k));
            made = qorImpl::NewExternalInfo();
            refused = faults.Refused();
        }
        if (refused == 0) {
            ASSERT_NE(made, nullptr);
            made->Release();
            break;
        }
        ++refusedSteps;
        // No front at all is a permitted outcome of a refusal, while a front that does come back
        // must pass the checks below.
        if (!made)
            continue;
        ASSERT_NE(made->GetWiki(), nullptr);
        ASSERT_NE(made->GetYelp(), nullptr);
        EXPECT_NE(made->GetWiki()->GetState(), nullptr);
        EXPECT_NE(made->GetYelp()->GetState(), nullptr);
        made->Release();
    }
    // Guards against an empty pass: at least three different requests must have been refused.
    EXPECT_GT(refusedSteps, 2u);
}

} // namespace ExternalInfoImplThreads_test
} // namespace
