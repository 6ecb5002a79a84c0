#pragma once
// The coordinate projection service: converts one position between coordinate systems through
// the online projection service and, for three-word addresses, the outside three-word-address
// service. It computes no projection itself. Made on demand and owned by the SDK.
#include <API/ProjectionService.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/SyncVar.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl {

class HttpRequestProjection;

class ProjectionService : public qor::IProjectionService, public pzAlloc {
public:
    // Service id 29 shifted left by 24.
    static constexpr unsigned kRequestType = 0x1D000000;
    static constexpr unsigned kTimeoutMs = 120000;

    // Registers the request type with the connection pool once.
    ProjectionService();
    // Sets the closing flag, wakes a waiting chain and lets it leave before the service goes.
    ~ProjectionService() override;
    int Convert(const qor::IProjection& from, qor::IProjection& to,
                qor::Listener<qor::IProgressListener> listener) override;

protected:
    // What each request and each wait of a chain is bounded by.
    unsigned m_nTimeoutMs = kTimeoutMs;

private:
    // The chains of a conversion to or from a three-word address, run on the calling thread.
    int WhatThreeWordsWorkflow(const qor::IProjection& from, const qor::IProjection& to,
                               HttpRequestProjection& request, qor::Listener<qor::IProgressListener> listener);
    // Sleeps until request completes or the service closes, at most the time-out; then the
    // transfer is cancelled and its completion awaited, so that every chain ends through it.
    void Wait(HttpRequestProjection& request);

    pz::SyncVar<bool> m_Closing;
    // Chains under way: a chain that the closing woke still runs in the service until it ends.
    pz::SyncVar<int> m_nChains;
    // The requests a chain waits for, woken by the closing.
    pz::ThreadSync m_WaitersSync;
    pz::vector<HttpRequestProjection*> m_Waiters;
};

} // namespace qorImpl
