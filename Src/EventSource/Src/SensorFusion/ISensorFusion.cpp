/*
 * Decides from the available input kinds whether fusion can start and which outputs it offers.
 * Position and device acceleration each open their own group of outputs, and either one satisfies
 * CanInitSF, so the produced list is empty exactly when CanInitSF says no.
 */
#include <EventSource/SensorFusion/ISensorFusion.h>

#include <algorithm>

namespace esm {
namespace sf {

using datatypes::EDataType;

namespace {

bool Has(const ISensorFusion::PKinds& kinds, EDataType kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

void Add(ISensorFusion::PProducedDataTypes& produced, EDataType kind, const char* text)
{
    produced.push_back(pz::pair<EDataType, pz::StringA>(kind, pz::StringA(text)));
}

} // namespace

bool ISensorFusion::CanInitSF(const PKinds& available)
{
    return Has(available, datatypes::DT_Position) || Has(available, datatypes::DT_DeviceAcceleration);
}

pz::StringA ISensorFusion::GetDescription()
{
    pz::StringA text;
    text.Format_("SF %u.%u", 1u, 0u);
    return text;
}

// Entries are appended without a check for duplicates: with both position and device acceleration,
// DT_VehicleAcceleration is listed twice.
ISensorFusion::PProducedDataTypes ISensorFusion::ComputeProducedDataTypesWithDescription(const PKinds& available)
{
    PProducedDataTypes produced;
    if (Has(available, datatypes::DT_Position)) {
        Add(produced, datatypes::DT_Position, "SFPosition");
        Add(produced, datatypes::DT_VehicleAcceleration, "SFVehicleAcceleration");
        Add(produced, datatypes::DT_VehicleRotationRate, "SFVehicleRotationRate");
        // A compass counts only together with position; alone it yields no output.
        if (Has(available, datatypes::DT_Compass))
            Add(produced, datatypes::DT_HudRotation, "SFHudRotation");
    }
    if (Has(available, datatypes::DT_DeviceAcceleration)) {
        Add(produced, datatypes::DT_VehicleAcceleration, "SFVehicleAcceleration");
        Add(produced, datatypes::DT_MountInformation, "SFMountInformation");
        Add(produced, datatypes::DT_Orientation, "SFOrientation");
        Add(produced, datatypes::DT_Attitude, "SFAttitude");
        // Likewise a rotation rate sensor adds nothing without device acceleration.
        if (Has(available, datatypes::DT_DeviceRotationRate))
            Add(produced, datatypes::DT_VehicleRotationRate, "SFVehicleRotationRate");
    }
    return produced;
}

} // namespace sf
} // namespace esm
