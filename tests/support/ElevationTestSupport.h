/*
 * Builds a real controller and elevation provider whose online cache is replaced through a
 * process-wide creation callback. The callback and the test share one state object: the test
 * writes tile bytes into it and the provider's caches read them, under the state's mutex. The
 * callback has to be installed before the controller is produced and is removed after both are
 * released, so only one such scope should live at a time.
 */
#pragma once
// The elevation provider as the controller makes it, over a fake online cache whose stored tiles
// the test sets, for the provider's query and thread tests.
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/ElevationTileWriter.h>

#include "support/DataProviderTestSupport.h"

#include <memory>
#include <string>

namespace qortest {

class ScopedElevationProvider {
public:
    ScopedElevationProvider()
    {
        // The callback captures this copy of the shared pointer and not the object itself, so a
        // cache that outlives the scope still has its state.
        std::shared_ptr<FakeCacheState> state = m_pState;
        dp::cache::CPersistentOnlineCache::SetCreateCallback([state](const dp::cache::TOnlineCacheRequest&) {
            return pz::shared_ptr<dp::cache::ICache>(new FakeMapCache(state), [](dp::cache::ICache* c) { delete c; });
        });
        m_pController = dp::CDataProviderController::Produce();
        if (m_pController) {
            pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(2, 3);
            // Shares ownership with the made provider while pointing at the derived type. If the
            // cast fails, or no controller was produced, Get() holds a null pointer, so tests
            // should check it before using the arrow.
            m_pProvider = pz::shared_ptr<dp::CElevationDataProvider>(made, dynamic_cast<dp::CElevationDataProvider*>(made.get()));
        }
    }
    ~ScopedElevationProvider()
    {
        // The provider goes before its controller, and the callback last, so caches made up to
        // that point are still fakes.
        m_pProvider.reset();
        m_pController.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
    }
    // A copy's destructor would remove the process-wide callback while the other object still
    // relied on it.
    ScopedElevationProvider(const ScopedElevationProvider&) = delete;
    ScopedElevationProvider& operator=(const ScopedElevationProvider&) = delete;

    dp::CElevationDataProvider* operator->() const { return m_pProvider.get(); }
    const pz::shared_ptr<dp::CElevationDataProvider>& Get() const { return m_pProvider; }
    // A stored 2 x 2 tile with the given header range.
    void Store(dp::TTileId id, int32_t minimum, int32_t maximum)
    {
        // The header range is written as given and need not match the four equal samples, which
        // lets a test tell the two apart.
        StoreBytes(id, payloadwriter::WriteStoredElevation(2, minimum, maximum, {532, 532, 532, 532}));
    }
    // A stored entry of any bytes.
    void StoreBytes(dp::TTileId id, const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        // Replaces any earlier entry of the same id.
        m_pState->tiles[id] = bytes;
    }
    int Gets()
    {
        // The count runs on for the whole scope, so compare it before and after a step.
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        return m_pState->gets;
    }

private:
    // Declared first, so it exists before the constructor body runs and is destroyed after the
    // other members.
    ScopedFakeMapCache m_MapCache;
    std::shared_ptr<FakeCacheState> m_pState = std::make_shared<FakeCacheState>();
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CElevationDataProvider> m_pProvider;
};

} // namespace qortest
