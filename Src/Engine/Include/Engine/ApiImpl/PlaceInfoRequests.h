#pragma once
// What the encyclopaedia and business clients share about their requests: the state their
// observers reach them through, how a request goes to the connection pool, and how a finished
// step's transfer is judged before its reply is read.
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl::place_info {

// The state a client shares with its observers on the transfer threads. m_pOwner is null once the
// client is gone; every CancelInfo begins a new generation.
template <class Owner> class TOwnedState : public pzAlloc {
public:
    // Runs step(owner) under the lock when the owner lives and generation is still the current
    // chain's; false when it did not run.
    template <class F> bool Run(uint32 generation, F step)
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (!m_pOwner || generation != m_nGeneration)
            return false;
        step(*m_pOwner);
        return true;
    }

    pz::ThreadSync m_Sync;
    Owner* m_pOwner = nullptr;
    uint32 m_nGeneration = 0;
    // Taken on the API thread: the steps on transfer threads ask the SDK nothing.
    pz::shared_ptr<TOffboardDataTransferStatistics> m_pStats;
};

// The pool takes the observer; a refused one is destroyed here.
inline bool Queue(const pz::StringA& url, pz::HttpEngineObserver* observer, uint32 type, size_t tag,
                  pz::HTTPConnectionPool::ITransfer* stats)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    if (observer && pool) {
        pool->RegisterRequestType(type);
        if (pool->MakeRequest(url, pz::SafeHttpEngineObserver(observer), type, tag, true, stats, 0, 0, false))
            return true;
    }
    delete observer;
    return false;
}

// A finished step's transfer: true when its reply is to be read (status 200 with the body kept
// whole, result 0). Otherwise report(code) hears 404 as -11, another failure of a 200 as its
// result, any other status as -1; a cancelled transfer (-3 with status 200) reports nothing.
template <class R> bool StepCompleted(int32 status, bool bodyWhole, int32 result, R report)
{
    if (status == 404) {
        report(-11);
        return false;
    }
    if (status == 200 && bodyWhole) {
        if (result == 0)
            return true;
        if (result != -3)
            report(result);
        return false;
    }
    report(-1);
    return false;
}

// What a finished image download knows of its transfer.
struct TImageTransfer {
    int32 status = 0;
    // The body passed the bound of a reply held in memory: the transfer was stopped.
    bool tooLarge = false;
    int32 result = 0;
    bool lengthAnnounced = false;
    int64 announced = 0;
    int64 received = 0;
};

// A finished image download: true when its body is to be stored (status 200, within the bound,
// result 0, and as long as announced when a length was). Otherwise report(code) hears 404 as -11
// once gone() marked the image gone, another status as -1, a body past the bound or of another
// length than announced as -27 and another transfer result as itself; a cancelled download (-3)
// reports nothing. The status is judged first: a missing image stays missing whatever the transfer.
template <class G, class R> bool ImageDownloaded(const TImageTransfer& transfer, G gone, R report)
{
    if (transfer.status == 404) {
        gone();
        report(-11);
        return false;
    }
    if (transfer.status != 200) {
        report(-1);
        return false;
    }
    if (transfer.tooLarge) {
        report(-27);
        return false;
    }
    if (transfer.result != 0) {
        if (transfer.result != -3)
            report(transfer.result);
        return false;
    }
    if (transfer.lengthAnnounced && transfer.received != transfer.announced) {
        report(-27);
        return false;
    }
    return true;
}

} // namespace qorImpl::place_info
