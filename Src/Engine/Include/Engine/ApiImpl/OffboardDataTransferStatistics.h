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

// The statistics of a group of online services, summed over the services given as a membership
// word (bit n: service n). A stand-in as well: it counts nothing yet.
class TOffboardServicesGroupDataTransferStatistics : public qor::ITransferStatistics {
public:
    explicit TOffboardServicesGroupDataTransferStatistics(uint32 services) : m_nServices(services) {}
    uint32 GetServices() const { return m_nServices; }

private:
    uint32 m_nServices;
};

} // namespace qorImpl
