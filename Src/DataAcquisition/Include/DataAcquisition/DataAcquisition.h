#pragma once
// Stand-in for the data acquisition uploader until it lands here: what the SDK makes of it at
// start-up and the controller through which the uploader asks the SDK where to keep its store and
// where to upload. The uploader collects and sends nothing yet; its owner replaces the bodies in
// this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

#include <deque>

namespace acq {

// One GPS probe for the upload.
struct TProbeData {
    double latitude = 0.0, longitude = 0.0; // degrees
    double altitude = 0.0;                  // metres
    float course = 0.0f;                    // degrees
    float speed = 0.0f;                     // m/s
    uint8 mountedForCamera = 0;
    int providerType = 3; // esm::newdp::EPositionProviderType
    int64 timestamp = 0;  // seconds; 0 when the position carries none
};

// The probes handed over and not yet uploaded, oldest first; the uploader drains them. Holds at
// most kMaxPendingProbes: the oldest go first when no upload takes them.
constexpr size_t kMaxPendingProbes = 4096;
inline std::deque<TProbeData>& PendingProbes()
{
    static std::deque<TProbeData> probes;
    return probes;
}
// Hands one probe to data acquisition.
inline void NewGPSProbeData(const TProbeData& probe)
{
    std::deque<TProbeData>& probes = PendingProbes();
    if (probes.size() >= kMaxPendingProbes)
        probes.pop_front();
    probes.push_back(probe);
}

class CDataAcquisition;

// The SDK's answers to the uploader; it also holds the uploader made for it.
class CDataAcqControllerBase {
public:
    virtual ~CDataAcqControllerBase() = default;
    // The folder of the upload store.
    virtual void GetStoreFolder(pz::StringW& path) = 0;
    // The most the store may hold, in bytes.
    virtual unsigned int GetStoreFolderMaxSize() = 0;
    // The upload URL; empty when no upload may be made now (respectNetwork: not on a costly network).
    virtual pz::StringA GetUrl(bool respectNetwork) = 0;

    pz::shared_ptr<CDataAcquisition> m_pDataAcquisition;
};

class CDataAcquisition : public pzAlloc {
public:
    CDataAcquisition(unsigned int requestType, CDataAcqControllerBase* listener,
                     pz::HTTPConnectionPool::ITransfer* transfer)
        : m_nRequestType(requestType), m_pListener(listener), m_pTransfer(transfer)
    {
    }
    // The uploader of the request type, asking listener and counting into transfer (neither
    // owned); empty on failure.
    static pz::shared_ptr<CDataAcquisition> Produce(unsigned int requestType, CDataAcqControllerBase* listener,
                                                    pz::HTTPConnectionPool::ITransfer* transfer)
    {
        return pz::make_shared<CDataAcquisition>(requestType, listener, transfer);
    }

private:
    [[maybe_unused]] unsigned int m_nRequestType;
    [[maybe_unused]] CDataAcqControllerBase* m_pListener;
    [[maybe_unused]] pz::HTTPConnectionPool::ITransfer* m_pTransfer;
};

} // namespace acq
