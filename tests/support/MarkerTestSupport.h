#pragma once
// Markers built straight in their cores, and a fake SDK that makes real markers and matches
// (lists copy their items through the SDK).
#include "support/AnyIconDatabase.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <vector>

namespace qortest {

// The closing copy of a ring kept as the markers keep it.
inline qorImpl::CMarker MarkerOfParts(const char* name, const std::vector<std::vector<pz::Vec2<int>>>& parts)
{
    qorImpl::CMarker marker;
    const pz::shared_ptr<qorImpl::CMarkerCore>& core = marker.GetCore();
    core->m_name = pz::StringA(name);
    for (const std::vector<pz::Vec2<int>>& points : parts) {
        qorImpl::CMarkerCore::TPart part;
        for (const pz::Vec2<int>& p : points)
            part.coordinates.push_back(p);
        if (points.size() >= 3)
            part.coordinates.push_back(points[0]);
        qorImpl::ComputeMarkerPartEnvelope(part);
        core->m_parts.push_back(part);
    }
    qorImpl::ComputeMarkerArea(*core);
    return marker;
}

class MatchSdk : public FakeSdk {
public:
    using FakeSdk::Produce;
    int Produce(qor::IMarker*& out) override
    {
        out = qorImpl::CMarker::Produce();
        return out ? 0 : -14;
    }
    int Produce(qor::IMarkerMatch*& out) override
    {
        out = qorImpl::CMarkerMatch::Produce();
        return out ? 0 : -14;
    }
};

// Installs a MatchSdk while it lives, for lists of markers and matches outside a test fixture
// (a benchmark's): without an SDK such a list can hold nothing.
class ScopedMatchSdk {
public:
    ScopedMatchSdk() : m_before(qor::SDKPtr) { qor::SDKPtr = &m_sdk; }
    ~ScopedMatchSdk()
    {
        m_sdk.RunCleanups();
        qor::SDKPtr = m_before;
    }
    ScopedMatchSdk(const ScopedMatchSdk&) = delete;
    ScopedMatchSdk& operator=(const ScopedMatchSdk&) = delete;

private:
    MatchSdk m_sdk;
    qor::ISdk* m_before;
};

// The fake SDK and the SDK the lists copy through both answer every icon.
class MarkerSdkTest : public FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        Sdk().m_pIconDatabase = &m_Icons;
        m_Lists.m_pIconDatabase = &m_Icons;
        m_Before = qor::SDKPtr;
        qor::SDKPtr = &m_Lists;
    }
    void TearDown() override
    {
        // Defaults the API made while this SDK was current (an empty string, say) are released with it.
        m_Lists.RunCleanups();
        qor::SDKPtr = m_Before;
        FakeSdkTest::TearDown();
    }
    AnyIconDatabase m_Icons;
    MatchSdk m_Lists;
    qor::ISdk* m_Before = nullptr;
};

} // namespace qortest
