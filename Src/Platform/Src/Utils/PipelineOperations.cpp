#include <Platform/Utils/PipelineOperations.h>

namespace pz {

IPipelineOperations::~IPipelineOperations() = default;

void IPipelineOperations::ResetFlags()
{
    m_Flags = 0;
}

void IPipelineOperations::SetFlag(int mask)
{
    m_Flags |= static_cast<uint32>(mask);
}

void IPipelineOperations::ResetFlag(int mask)
{
    m_Flags &= ~static_cast<uint32>(mask);
}

bool IPipelineOperations::IsFlagSet(int mask) const
{
    return (m_Flags & static_cast<uint32>(mask)) != 0;
}

bool IPipelineOperations::IsOneFlagSet() const
{
    return m_Flags != 0;
}

void IPipelineOperations::SaveFlags()
{
    m_SavedFlags.push_back(m_Flags);
}

void IPipelineOperations::RestoreFlags()
{
    // Through the interface, so that a derived PopSavedFlags decides.
    m_Flags = PopSavedFlags();
}

unsigned int IPipelineOperations::PopSavedFlags()
{
    if (m_SavedFlags.empty())
        return m_Flags;
    uint32 top = m_SavedFlags.back();
    m_SavedFlags.pop_back();
    return top;
}

} // namespace pz
