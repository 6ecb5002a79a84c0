/*
 * Feeds encoded route answers to a route chunk by chunk, then checks the decoded state, the error
 * left by the finish and whether the serializer survives. A test that expects decoding installs a
 * state vector first, sends its chunks, and may then call the finish with the transfer's own
 * error. Most bodies are written from JSON by the payload writer; a few short ones are literal
 * bytes.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include <Engine/Navigation/RouteSerializer.h>
#include <Engine/Navigation/RouteSys.h>
#include <PayloadWriter/PayloadDescription.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace RouteSysOnline_test {

// A route of the tests: reaches the engine's online state.
class OnlineRoute : public CRouteSys {
public:
    using CRoutingEngine::m_onlineSerializer;
    using CRoutingEngine::m_stateVector;
};

class RouteSysOnline : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_route = pz::make_shared<OnlineRoute>();
        ASSERT_TRUE(m_route);
    }
    void TearDown() override
    {
        // The route goes first, so the fixture holds none when the static route data and then the
        // platform are torn down.
        m_route.reset();
        CRouteSys::ReleaseStaticData();
        qortest::PlatformTest::TearDown();
    }
    // Call this before the first chunk, which is refused without a state vector. A failed
    // assertion here leaves only this helper, not the calling test.
    void GiveState()
    {
        m_route->m_stateVector = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        ASSERT_TRUE(m_route->m_stateVector);
    }
    // The size is passed along, so zero bytes inside a body count; a literal argument, though,
    // ends at its first zero byte.
    bool Chunk(const std::string& bytes)
    {
        return m_route->OnlineRouteResponseUpdated(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                   unsigned(bytes.size()));
    }
    // The error travels inside the body, separate from the one handed to the finish: Answer(5)
    // finished with 0 leaves the route at 5.
    static std::string Answer(int error)
    {
        std::string bytes, why;
        EXPECT_TRUE(payloadwriter::WritePayload(
            R"({"record": "routeanswer", "state": 4, "routes": {"timestamp": 9, "error": )" + std::to_string(error) + "}}",
            bytes, why))
            << why;
        return bytes;
    }

    // An answer of one route whose one leg has these elements.
    static std::string Described(const std::string& elements)
    {
        std::string bytes, why;
        // The two empty waypoints give the leg's indices 0 and 1 something to refer to. The
        // elements are pasted in unquoted, so they must be a JSON array.
        EXPECT_TRUE(payloadwriter::WritePayload(
            R"({"record": "routeanswer", "state": 4, "waypoints": {"waypoints": [{}, {}]},)"
            R"( "routes": {"timestamp": 9, "error": 0, "routes": )"
            R"([{"description": {"segments": [{"departure": 0, "destination": 1, "elements": )" + elements + "}]}}]}}",
            bytes, why))
            << why;
        return bytes;
    }

    pz::shared_ptr<OnlineRoute> m_route;
};

TEST_F(RouteSysOnline, ChunkWithoutAStateIsRefused)
{
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Chunk("\x03\x04"));
    EXPECT_EQ(log.Matching("Failed because of invalid route state!").size(), 1u);
    // The refusal leaves no serializer behind.
    EXPECT_FALSE(m_route->m_onlineSerializer);
}

TEST_F(RouteSysOnline, ChunksFillTheStateAndTheFinishTakesItsError)
{
    GiveState();
    const std::string body = Answer(5);
    // One byte per call splits the body at every possible place, so decoding has to resume across
    // calls, and an incomplete answer still returns true.
    for (char byte : body)
        EXPECT_TRUE(Chunk(std::string(1, byte)));
    ASSERT_TRUE(m_route->m_onlineSerializer);
    EXPECT_EQ(static_cast<CRouteSerializer&>(*m_route->m_onlineSerializer).GetProtocolVersion(),
              IRouteSerializer::eProtocolVersion4);
    EXPECT_EQ(m_route->m_stateVector->GetState(), 4u);
    m_route->OnlineRouteResponseFinish(0);
    EXPECT_EQ(m_route->GetError(), 5);
    // The serializer stays for the route's next answer.
    ASSERT_TRUE(m_route->m_onlineSerializer);
    EXPECT_TRUE(Chunk(Answer(0)));
    // The second answer's 0 must replace the 5 kept from the first.
    m_route->OnlineRouteResponseFinish(0);
    EXPECT_EQ(m_route->GetError(), 0);
}

TEST_F(RouteSysOnline, MalformedInputEndsTheAnswer)
{
    GiveState();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Chunk("\x05"));
    EXPECT_EQ(log.Matching("Failed because of invalid server input!").size(), 1u);
    EXPECT_EQ(log.Matching("Err decoding state vector !").size(), 1u);
    // The failed decoder is gone: the next chunk starts an answer of its own.
    EXPECT_TRUE(Chunk("\x03\x08\x02\x04"));
    EXPECT_EQ(m_route->m_stateVector->GetState(), 2u);
}

TEST_F(RouteSysOnline, FinishResults)
{
    // A non-zero transfer error wins, so 16 stands although the body says 0. With transfer 0, the
    // finish reports 14 when nothing was decoded and 5 for a bad body.
    const struct {
        const char* name;
        std::string body;
        TAlgErrors transfer;
        TAlgErrors expected;
        bool keepsSerializer;
    } cases[] = {
        {"transfer error drops the decoding", Answer(0), 16, 16, false},
        {"no answer decoded", "", 0, 14, false},
        // The decoder's end refuses a cut body: the answer counts as bad and the decoder goes.
        {"a body cut before its end", Answer(0).substr(0, Answer(0).size() - 1), 0, 5, false},
        // Element 0 of a leg is its departure and has no links: the iterators would misread it.
        {"a route whose description breaks the shape", Described(R"([{"links": [{"packed": {"uuid": 5}}]}])"), 0, 5,
         false},
        {"a whole body", Answer(0), 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new route for each case keeps an earlier serializer or error from deciding the result.
        m_route = pz::make_shared<OnlineRoute>();
        GiveState();
        if (!c.body.empty()) {
            // Even the cut and misshapen bodies are accepted here; their errors show only at the
            // finish.
            EXPECT_TRUE(Chunk(c.body));
        }
        m_route->OnlineRouteResponseFinish(c.transfer);
        EXPECT_EQ(m_route->GetError(), c.expected);
        EXPECT_EQ(bool(m_route->m_onlineSerializer), c.keepsSerializer);
        m_route.reset();
    }
}

} // namespace RouteSysOnline_test
} // namespace
