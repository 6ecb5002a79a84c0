// The online search service as a search dataset: initialisation, sending with the search
// service's statistics, the reply pieces, cancelling, and what it answers without an engine.
#include "Engine/Searching/SearchModelFixture.h"
#include "support/AssertionLines.h"
#include "support/FakeSdkServices.h"
#include "support/SearchReplyWriter.h"
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/OnlineMapLocationsSearchModel.h>

#include <gtest/gtest.h>

namespace {
namespace OnlineMapLocationsSearchModel_test {

using qortest::ScriptedEngine;
using Model = COnlineMapLocationsSearchModel;

// No object lives at this address. It is a recognisable pointer value that the tests pass as the
// owner and that the cancel test expects back as a number.
CAtomicOnlineSearchObj* const kOwner = reinterpret_cast<CAtomicOnlineSearchObj*>(uintptr_t(0x5150));

// Fixture that puts recording functions in place of the HTTP engine's sending and cancelling, so
// that a test sees what would go out and decides whether sending succeeds.
class OnlineMapModel : public qortest::SearchModelTest {
protected:
    void SetUp() override
    {
        SearchModelTest::SetUp();
        // The send result is read when a request is sent, not when the function is installed, so a
        // test may change it at any time before its start call.
        CSDKHttpEngine::SetSearchSender([this](const TSearchInput* input, qorImpl::TOffboardDataTransferStatistics* s) {
            m_Sent.push_back({input, s});
            return m_SendResult;
        });
        CSDKHttpEngine::SetSearchCanceller([this](unsigned long tag) { m_Cancelled.push_back(tag); });
    }
    void TearDown() override
    {
        // Both functions capture this fixture, so they are removed before it goes away; left in
        // place, a later send would write into a destroyed object.
        CSDKHttpEngine::RemoveSenders();
        SearchModelTest::TearDown();
    }
    static TAlgErrors Error(Model& model)
    {
        TAlgErrors error = 0;
        model.GetError(error);
        return error;
    }

    struct TSent {
        // Neither pointer is owned; they are kept for comparing addresses, which shows that the
        // request and the statistics were handed on and not replaced by copies.
        const TSearchInput* input;
        qorImpl::TOffboardDataTransferStatistics* statistics;
    };
    std::vector<TSent> m_Sent;
    std::vector<unsigned long> m_Cancelled;
    // With 0 the search stays open and waits for its reply. The negative value used in one test
    // below ends it at once.
    int m_SendResult = 0;
};

TEST_F(OnlineMapModel, InitializeOnceOnTheReaderSingleton)
{
    Model model(kOwner, m_Request);
    EXPECT_TRUE(model.IsHighPriority());
    EXPECT_EQ(model.SearchResultSet(nullptr), static_cast<ISearchResultSet*>(&model));
    EXPECT_TRUE(model.IsSearchThreadClosed());
    ASSERT_TRUE(model.Initialize());
    ASSERT_EQ(Ops(), (std::vector<std::string>{"create", "init"}));
    EXPECT_EQ(ScriptedEngine::Calls()[1].reader, static_cast<const void*>(DBReader::GetDBReaderSingleton().get()));
    EXPECT_EQ(ScriptedEngine::Calls()[1].slot, 1u);

    qortest::ScopedCaptureLog log;
    // A second initialisation is refused with one assertion and leaves the first engine in place,
    // which the unchanged count of two engine operations shows.
    EXPECT_FALSE(model.Initialize());
    EXPECT_EQ(Ops().size(), 2u) << "no second engine";
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("|nullptr == m_pLocationStorage"), std::string::npos) << asserted[0];
}

TEST_F(OnlineMapModel, InitializeFailsWithoutAnEngine)
{
    ScriptedEngine::Script().create = false;
    Model model(kOwner, m_Request);
    EXPECT_FALSE(model.Initialize());
    // Creation is allowed again before init is made to fail, so that the second model fails at its
    // own step and not at the first one's.
    ScriptedEngine::Script().create = true;
    ScriptedEngine::Script().init = false;
    Model noInit(kOwner, m_Request);
    EXPECT_FALSE(noInit.Initialize());
}

TEST_F(OnlineMapModel, EveryStartSendsTheRequestWithTheSearchServicesStatistics)
{
    // The registry is held by a pointer so that the test can take the services away halfway
    // through, while the fixture goes on.
    auto registry = std::make_unique<qortest::ScopedRegistry>();
    qorImpl::TOffboardDataTransferStatistics* const service = qorImpl::SDK::GetSearchService();
    ASSERT_NE(service, nullptr);
    for (const auto& s : qortest::Starts<Model>()) {
        SCOPED_TRACE(s.name);
        m_Sent.clear();
        Model model(kOwner, m_Request);
        ASSERT_TRUE(model.Initialize());
        (model.*s.start)(nullptr);
        // One start must send exactly one request. The list is cleared for every start, which lets
        // index 0 name the current request.
        ASSERT_EQ(m_Sent.size(), 1u);
        EXPECT_EQ(m_Sent[0].input, &m_Request);
        EXPECT_EQ(m_Sent[0].statistics, service);
        EXPECT_FALSE(model.IsSearchEnded()) << "the reply is still to come";
    }
    // Without the SDK's services there is no search service to count the request.
    registry.reset();
    m_Sent.clear();
    Model model(kOwner, m_Request);
    ASSERT_TRUE(model.Initialize());
    model.AsyncSearchText(nullptr);
    ASSERT_EQ(m_Sent.size(), 1u);
    // The request still goes out without the search service; it merely carries no statistics to
    // count into.
    EXPECT_EQ(m_Sent[0].statistics, nullptr);
}

TEST_F(OnlineMapModel, ARequestNotSentEndsTheSearchWithError17)
{
    m_SendResult = -24;
    Model model(kOwner, m_Request);
    ASSERT_TRUE(model.Initialize());
    qortest::ScopedCaptureLog log;
    model.AsyncSearchText(nullptr);
    EXPECT_TRUE(model.IsSearchEnded());
    // The sender's own code, -24, does not reach the caller: the model reports 17 in its place and
    // is already ended when the start returns.
    EXPECT_EQ(Error(model), 17u);
    const std::vector<qortest::LogLine> lines = log.Matching("Failed to send command!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos) << lines[0].text;
}

TEST_F(OnlineMapModel, ReplyPiecesFillTheResultsAndNullDataEnds)
{
    Model model(kOwner, m_Request);
    ASSERT_TRUE(model.Initialize());
    model.AsyncSearchText(nullptr);
    // One item is written, with field 4 as its text and field 9 as its distance of 7. Both values
    // are expected back from the fill at the end.
    const std::string reply = qortest::SearchReplyWriter()
                                  .Item([](pz::StructEncoder& e) {
                                      qortest::SearchReplyWriter::Text(e, 4, "Harbour [Springfield]");
                                      e.encode(9, 7);
                                  })
                                  .Bytes();
    // Cut inside the name: the decoder takes the rest from the next piece.
    EXPECT_TRUE(model.NewOnlineData(reinterpret_cast<const uint8*>(reply.data()), 6));
    // The second piece begins at offset 6 and has size - 7 bytes, so the two pieces cover size - 1
    // bytes. The reply's last byte is held back, and the reply is still incomplete when the
    // refused byte arrives.
    EXPECT_TRUE(model.NewOnlineData(reinterpret_cast<const uint8*>(reply.data()) + 6, uint32(reply.size() - 7)));
    EXPECT_FALSE(model.IsSearchEnded());
    const uint8 refused[] = {0x07}; // a key of wire type 7
    EXPECT_FALSE(model.NewOnlineData(refused, 1)) << "a piece the decoder refuses";
    // Null data with size 0 marks the end of the reply. It ends the search without an error even
    // though a piece was refused before, and the item already decoded stays available.
    EXPECT_TRUE(model.NewOnlineData(nullptr, 0));
    EXPECT_TRUE(model.IsSearchEnded());
    EXPECT_EQ(Error(model), 0u);
    ASSERT_EQ(model.GetCount(), 1u);
    qorImpl::CLandmark landmark;
    uint32 distance = 0;
    model.FillItem(0, landmark, 0xFF, distance);
    EXPECT_EQ(distance, 7u);
    // The bracketed part of the text is not in the landmark's name: "Harbour [Springfield]" gives
    // "Harbour".
    EXPECT_EQ(Utf8(landmark.GetName()), "Harbour");
}

TEST_F(OnlineMapModel, CancelEndsTheSearchWithTheGivenError)
{
    // The canceller receives the owner's address as a plain number, so the expected tag is built
    // by the same cast.
    const unsigned long ownerTag = reinterpret_cast<unsigned long>(kOwner);
    // The two ways of cancelling differ in what reaches the HTTP engine: the first also cancels
    // the request under the owner's tag, the second just ends the search with the error and calls
    // no canceller.
    const struct {
        const char* name;
        void (Model::*cancel)(TAlgErrors);
        TAlgErrors error;
        std::vector<unsigned long> cancelled;
    } cases[] = {
        {"CancelSearch", &Model::CancelSearch, 11, {ownerTag}},
        {"CancelWithError", &Model::CancelWithError, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Cancelled.clear();
        Model model(kOwner, m_Request);
        ASSERT_TRUE(model.Initialize());
        model.AsyncSearchText(nullptr);
        (model.*c.cancel)(c.error);
        EXPECT_TRUE(model.IsSearchEnded());
        EXPECT_EQ(Error(model), c.error);
        EXPECT_EQ(m_Cancelled, c.cancelled);
    }
}

TEST_F(OnlineMapModel, WithoutAnEngineTheAnswersAreNeutralAndAsserted)
{
    qortest::ScopedCaptureLog log;
    Model model(kOwner, m_Request);
    // Before initialisation the error is already the one for a missing engine, unlike the offline
    // model, which reports 0 until a start fails.
    EXPECT_EQ(Error(model), Model::kNoEngine);
    TAlgHints hint = 77;
    model.GetHint(hint);
    EXPECT_EQ(hint, 77u);
    EXPECT_EQ(model.GetCount(), 0u);
    qorImpl::CLandmark landmark;
    uint32 distance = 0;
    model.FillItem(0, landmark, 0xFF, distance);
    EXPECT_EQ(distance, 0xFFFFFFFFu);
    EXPECT_FALSE(model.IsSearchEnded());
    // The end of a reply is accepted even without an engine, so a caller waiting for this search
    // is still released.
    EXPECT_TRUE(model.NewOnlineData(nullptr, 0));
    EXPECT_TRUE(model.IsSearchEnded());
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    // Five lines match one assertion each from reading the error, the hint, the count, the fill
    // and the reply piece, with the two questions about the end adding none.
    ASSERT_EQ(asserted.size(), 5u);
    for (const std::string& a : asserted)
        EXPECT_NE(a.find("|nullptr != m_pLocationStorage"), std::string::npos) << a;
}

} // namespace OnlineMapLocationsSearchModel_test
} // namespace
