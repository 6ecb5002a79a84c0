#pragma once
// Stand-in for the transfer statistics of the statistics service until they land here: one object
// per service group, handed to the connection pool as a request's statistics hook. It counts
// nothing yet; its owner replaces the bodies in this file.
#include <API/TransferStatistics.h>
#include <Platform/Internet/HTTPConnectionPool.h>

namespace qorImpl {

class TOffboardDataTransferStatistics : public pz::HTTPConnectionPool::ITransfer, public qor::ITransferStatistics {
public:
    explicit TOffboardDataTransferStatistics(unsigned int serviceGroup) : m_nServiceGroup(serviceGroup) {}

    unsigned int GetServiceGroup() const { return m_nServiceGroup; }
    // Writes the pending counts of every statistics object; now with true.
    static void FlushStats(bool now) { (void)now; }

    void NewRequest() override {}
    void NewRequestData(uint32) override {}
    void NewResponseData(uint32) override {}
    void NewRequestInfo(size_t, uint32, size_t, const char*, const char*) override {}
    void NewResponseInfo(size_t, uint32, size_t, size_t, size_t, const char*, uint32, const char*) override {}

private:
    unsigned int m_nServiceGroup;
};

// The statistics of a group of online services, summed over up to 32 service ids given at
// construction (ids above 31 among them: external services count too). A stand-in as well: it
// counts nothing yet.
class TOffboardServicesGroupDataTransferStatistics : public qor::ITransferStatistics {
public:
    static constexpr uint32 kMaxServices = 32;
    // Ids beyond the first kMaxServices are dropped.
    TOffboardServicesGroupDataTransferStatistics(const uint32* services, uint32 count)
    {
        for (uint32 i = 0; i < count && m_nCount < kMaxServices; ++i)
            m_services[m_nCount++] = services[i];
    }
    uint32 GetServiceCount() const { return m_nCount; }
    uint32 GetService(uint32 index) const { return index < m_nCount ? m_services[index] : 0; }
    bool HasService(uint32 id) const
    {
        for (uint32 i = 0; i < m_nCount; ++i)
            if (m_services[i] == id)
                return true;
        return false;
    }

private:
    uint32 m_services[kMaxServices] = {};
    uint32 m_nCount = 0;
};

} // namespace qorImpl
