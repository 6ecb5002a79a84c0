#pragma once
// The one table between the public sensor kinds and the engine's record kinds. Public 9 (the
// improved position) is made from an engine position on request only, and public 12 has no
// record: neither has an engine kind. Engine 0, 4, 5 and 15 and above have no public form.
#include <API/DataSource.h>
#include <EventSource/DataTypes/DataType.h>

#include <vector>

namespace qor2esm {

// The engine kind of a public kind; false when it has none.
inline bool EsmKindOf(qor::sense::EDataType kind, esm::datatypes::EDataType& out)
{
    using namespace esm::datatypes;
    static constexpr EDataType kTable[] = {DT_DeviceAcceleration, DT_Activity,       DT_Attitude,    DT_BatteryInformation,
                                           DT_CameraFrame,        DT_Compass,        DT_MagneticField, DT_Orientation,
                                           DT_Position,           DT_Unknown,        DT_DeviceRotationRate, DT_Temperature,
                                           DT_Unknown,            DT_MountInformation};
    const int index = int(kind);
    if (index < 0 || index >= int(sizeof(kTable) / sizeof(kTable[0])) || kTable[index] == DT_Unknown)
        return false;
    out = kTable[index];
    return true;
}

// The public kind of an engine kind; false when it has none.
inline bool QorKindOf(esm::datatypes::EDataType kind, qor::sense::EDataType& out)
{
    using namespace esm::datatypes;
    for (int k = 0; k <= int(qor::sense::MountInformation); ++k) {
        EDataType engine;
        if (EsmKindOf(qor::sense::EDataType(k), engine) && engine == kind) {
            out = qor::sense::EDataType(k);
            return true;
        }
    }
    return false;
}

// The engine kind of a public kind; the engine's Unknown (-1) when it has none.
inline esm::datatypes::EDataType EsmKindOf(qor::sense::EDataType kind)
{
    esm::datatypes::EDataType out;
    return EsmKindOf(kind, out) ? out : esm::datatypes::DT_Unknown;
}

// One past the last public kind: what an engine kind without a public form maps to.
constexpr qor::sense::EDataType kNoQorKind = qor::sense::EDataType(int(qor::sense::MountInformation) + 1);

// The public kind of an engine kind; kNoQorKind when it has none.
inline qor::sense::EDataType QorKindOf(esm::datatypes::EDataType kind)
{
    qor::sense::EDataType out;
    return QorKindOf(kind, out) ? out : kNoQorKind;
}

// The name of a public kind; empty for a value outside 0..13.
inline const char* QorKindText(qor::sense::EDataType kind)
{
    static const char* const kTexts[] = {"Acceleration",  "Activity",    "Attitude",         "Battery",
                                         "Camera",        "Compass",     "MagneticField",    "Orientation",
                                         "Position",      "ImprovedPosition", "RotationRate", "Temperature",
                                         "Notification",  "MountInformation"};
    const int index = int(kind);
    return index >= 0 && index < int(sizeof(kTexts) / sizeof(kTexts[0])) ? kTexts[index] : "";
}

// The engine kinds of a list of public kinds, in order; kinds without one are dropped.
inline std::vector<esm::datatypes::EDataType> EsmKindsOf(const std::vector<qor::sense::EDataType>& kinds)
{
    std::vector<esm::datatypes::EDataType> out;
    out.reserve(kinds.size());
    for (const qor::sense::EDataType kind : kinds) {
        esm::datatypes::EDataType engine;
        if (EsmKindOf(kind, engine))
            out.push_back(engine);
    }
    return out;
}

} // namespace qor2esm
