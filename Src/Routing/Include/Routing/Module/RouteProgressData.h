#pragma once
// The progress of one route calculation as the pipeline shares it: who reports, how far it got
// and the abort flag. The abort flag is the only member another thread touches while a
// calculation runs: the API thread raises it, the routing worker, the modules and the graph
// search poll it, so it is atomic (a plain byte lets a hoisted poll miss the stop for good).
#include <Platform/Alloc/MemMgr.h>
#include <Routing/Module/Coordinate.h>

#include <atomic>

class IRouteProgressData : public pzAlloc {
public:
    virtual ~IRouteProgressData() = default;
    // False once the progress type is 3.
    virtual bool IsValid() const = 0;
    // 0 the calculation module, 1 the route description.
    virtual int32 GetProgressOwner() const = 0;
    virtual int32 GetProgressType() const = 0;
    // Percent, 0.0 to 100.0.
    virtual double GetNumericProgress() const = 0;
    // Where the graph search has got to.
    virtual const CCoordinate& GetGeographicProgress() const = 0;
    // Asks every step to stop; callable from any thread.
    virtual void AbortOperation() = 0;
    virtual bool IsAbortOperation() const = 0;
};

class CRouteProgressData : public IRouteProgressData {
public:
    // The type marks a record that is not valid.
    static constexpr int32 kInvalidProgressType = 3;

    CRouteProgressData() = default;
    CRouteProgressData(const CRouteProgressData&) = delete;
    CRouteProgressData& operator=(const CRouteProgressData&) = delete;
    ~CRouteProgressData() override = default;

    bool IsValid() const override { return m_nProgressType != kInvalidProgressType; }
    int32 GetProgressOwner() const override { return m_nProgressOwner; }
    int32 GetProgressType() const override { return m_nProgressType; }
    double GetNumericProgress() const override { return m_dNumericProgress; }
    const CCoordinate& GetGeographicProgress() const override { return m_geographicProgress; }
    // Release/acquire: what the raising thread wrote before is seen by the poll that stops.
    void AbortOperation() override { m_bAbortOperation.store(true, std::memory_order_release); }
    bool IsAbortOperation() const override { return m_bAbortOperation.load(std::memory_order_acquire); }

    // The calculation module's Init writes owner and numeric progress first.
    int32 m_nProgressOwner = 0;
    int32 m_nProgressType = 0;
    double m_dNumericProgress = 0.0;
    CCoordinate m_geographicProgress;
    std::atomic<bool> m_bAbortOperation{false};
};
