#pragma once
// What the benchmarks of the sensor data sources share: a listener counting the records it hears,
// the pushed position, the fake SDK that frees the lists of kinds and parameters, and the heap
// requests of both allocators.
#include "support/CountedGlobalNew.h"
#include "support/FakeSdk.h"

#include <API/DataSource.h>
#include <EventSource/ExternalSensorData.h>
#include <Platform/Alloc/MemMgr.h>

#include <atomic>
#include <memory>

namespace qorbench {

class CountingListener : public qor::sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<qor::sense::IData> data) override
    {
        if (data)
            m_calls.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<long> m_calls{0};
};

inline const std::shared_ptr<qor::sense::IData>& SensePositionSample()
{
    static const std::shared_ptr<qor::sense::IData> sample =
        std::make_shared<ExternalPosition>(1700000000000, 48.1, 11.5, 520.0, 90.0, 13.9, 0.5, 4.0, 6.0, 2.0);
    return sample;
}

inline std::unique_ptr<qortest::ScopedFakeSdk>& SenseBenchSdk()
{
    static std::unique_ptr<qortest::ScopedFakeSdk> sdk;
    return sdk;
}

// Global new and platform heap requests together.
inline unsigned long long HeapRequests()
{
    return GlobalNews() + pz::MemMgr::GetRequestCount();
}

} // namespace qorbench
