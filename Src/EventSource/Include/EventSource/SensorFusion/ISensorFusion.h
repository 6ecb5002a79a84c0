#pragma once
// The one entry into the sensor fusion: batches of sensor records in, fused records for any time
// out. The event source of the fusion creates one per source and feeds it on the graph's tick.
#include <EventSource/DataTypes/IData.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace pz {
class Stream;
}

namespace esm {
namespace sf {

class ISensorFusion : public pzAlloc {
public:
    using PBatch = pz::vector<pz::shared_ptr<datatypes::IData>>;
    using PKinds = pz::vector<datatypes::EDataType>;
    using PProducedDataTypes = pz::vector<pz::pair<datatypes::EDataType, pz::StringA>>;

    // A new fusion, made in one block with its reference counts.
    static pz::shared_ptr<ISensorFusion> CreateSensorFusion();
    // Positions or device accelerations are needed.
    static bool CanInitSF(const PKinds& available);
    // "SF <major>.<minor>".
    static pz::StringA GetDescription();
    // The fused kinds with their texts; kinds 4 and 5 twice when both positions and device
    // accelerations come in.
    static PProducedDataTypes ComputeProducedDataTypesWithDescription(const PKinds& available);

    virtual void SetSmartphoneMode(bool on) = 0;
    virtual void SetPrecisePositionMode(bool on) = 0;
    virtual void SetAlwaysFixedMountMode(bool on) = 0;
    // By value: the batch is sorted in place.
    virtual void PostData(PBatch batch) = 0;
    // The fused record of kind for the time (ms; 0 or less: the fusion's current time).
    virtual pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, long timeMs) = 0;
    virtual void ResetSensorFusion(bool full) = 0;
    virtual bool SaveState(pz::Stream* stream) = 0;
    virtual bool LoadState(pz::Stream* stream) = 0;
    virtual ~ISensorFusion() = default;
};

} // namespace sf
} // namespace esm
