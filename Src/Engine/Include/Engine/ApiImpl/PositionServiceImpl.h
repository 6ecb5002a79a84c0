#pragma once
// Stand-in for the position service of the positioning API until it lands here: no provider, no
// position, every call succeeds doing nothing. Its owner replaces the bodies in this file.
#include <API/PositionService.h>

#include <cstdint>
#include <memory>

namespace esm::newdp {

// A fused position; the acquisition time is in microseconds since 1970-01-01 UTC.
class ImprovedPosition {
public:
    virtual ~ImprovedPosition() = default;
    virtual int64_t GetAcquisitionTimestamp() const { return 0; }
    // 0: no fix, the coordinates mean nothing.
    virtual int GetFixQuality() const { return 0; }
    // Degrees.
    virtual double GetLatitude() const { return 0.0; }
    virtual double GetLongitude() const { return 0.0; }
};

// The default position provider; type 0 is the live device provider.
class PositionProvider {
public:
    virtual ~PositionProvider() = default;
    virtual int GetType() const { return 0; }
    // Empty while no position has been improved.
    virtual std::shared_ptr<ImprovedPosition> GetImprovedPosition() const { return nullptr; }
};

} // namespace esm::newdp

namespace qorImpl {

class CMapSceneObject;

class CPositionService : public qor::IPositionService {
public:
    virtual ~CPositionService() = default;
    // Publishes the latest improved position; called at every tick.
    virtual void UpdateImprovedPosition() {}
    // Null while there is no default provider.
    virtual esm::newdp::PositionProvider* GetPositionProvider() const { return nullptr; }
    // 0; -5 when source is already the current one.
    int SetDataSource(std::shared_ptr<qor::sense::IDataSource> source) override { return (void)source, 0; }
    // Whether the current source simulates positions along a route.
    virtual bool IsSimulation() const { return false; }
    // The engine object of the default position tracker, made first with create; null while there
    // is none (there is none yet).
    static CMapSceneObject* GetDefPosTrackerSceneObj(bool create) { return (void)create, nullptr; }
};

} // namespace qorImpl
