#pragma once
// A fresh pipeline state and route serializer per test, with the answer body fed as the route
// object feeds it: each piece through BeginDeserialize and Deserialize.
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include <Engine/Navigation/RouteSerializer.h>
#include <PayloadWriter/PayloadDescription.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qortest {

// The answer the payload writer makes of a "routeanswer" description.
inline std::string RouteAnswer(const std::string& json)
{
    std::string bytes, error;
    EXPECT_TRUE(payloadwriter::WritePayload(json, bytes, error)) << error;
    return bytes;
}

// Base is the platform test or one over it (the SDK object test).
template <class Base> class RouteAnswerTestOver : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        Reset();
    }
    void TearDown() override
    {
        m_serializer.reset();
        m_state.reset();
        Base::TearDown();
    }
    // A fresh state and serializer.
    void Reset()
    {
        m_serializer.reset();
        m_state = TRouteStateVector::Produce(UnboundTools(), nullptr);
        ASSERT_TRUE(m_state);
        m_serializer = CRouteSerializer::Produce(IRouteSerializer::eProtocolVersion4);
        ASSERT_TRUE(m_serializer);
    }
    CRouteSerializer& Serializer() { return static_cast<CRouteSerializer&>(*m_serializer); }
    // The pieces ending at cuts and at the end; the results in order.
    std::vector<bool> Feed(const std::string& bytes, const std::vector<size_t>& cuts)
    {
        std::vector<bool> results;
        size_t at = 0;
        std::vector<size_t> ends = cuts;
        ends.push_back(bytes.size());
        for (size_t end : ends) {
            EXPECT_TRUE(m_serializer->BeginDeserialize(m_state));
            std::string piece = bytes.substr(at, end - at);
            results.push_back(m_serializer->Deserialize(reinterpret_cast<const uint8*>(piece.data()), uint32(piece.size())));
            at = end;
        }
        return results;
    }
    // The whole body at once; the answer of Deserialize.
    bool Whole(const std::string& bytes) { return Feed(bytes, {}).back(); }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    const CRouteDescription& Description(size_t route)
    {
        return *static_cast<const CRouteDescription*>(Collection().GetRoutes()[route]->GetDescription());
    }

    pz::shared_ptr<TRouteStateVector> m_state;
    pz::shared_ptr<IRouteSerializer> m_serializer;
};

using RouteAnswerTest = RouteAnswerTestOver<PlatformTest>;

} // namespace qortest
