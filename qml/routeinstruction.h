#pragma once
// The QML value of one route instruction: a gadget over the API instruction handle, shared as the handle is.
// What QML reads of it joins with the instruction value's own members.
#include <API/RouteInstruction.h>

#include <QMetaType>
#include <QObject>

namespace Qorvane {

class RouteInstruction {
    Q_GADGET
public:
    RouteInstruction() = default;
    // Shares the instruction's engine object; so do copies of the value.
    explicit RouteInstruction(qor::RouteInstruction instruction);

    // The map view centres on it.
    operator const qor::RouteInstruction&() const;

private:
    qor::RouteInstruction m_instruction;
};

} // namespace Qorvane

Q_DECLARE_METATYPE(Qorvane::RouteInstruction)
