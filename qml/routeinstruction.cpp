/*
 * Moves an engine instruction handle into the value and lends it back by reference.
 */
#include "routeinstruction.h"

namespace Qorvane {

RouteInstruction::RouteInstruction(qor::RouteInstruction instruction) : m_instruction(std::move(instruction)) { }

RouteInstruction::operator const qor::RouteInstruction&() const
{
    return m_instruction;
}

} // namespace Qorvane
