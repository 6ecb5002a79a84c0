#include <Platform/Threads/AsyncCall.h>

namespace pz {

AsyncCall::~AsyncCall()
{
    // The base destructor also waits, but by then m_Proc would already be gone under a running call.
    StopThread();
    m_Proc.reset();
}

void AsyncCall::Execute()
{
    if (m_Proc)
        m_Proc();
}

async_call_control::~async_call_control()
{
    m_Self.reset();
}

bool async_call_control::StartSelf(shared_ptr<async_call_control> self)
{
    // Set before the start: the thread may end, and drop it, before CreateThread returns.
    m_Self = std::move(self);
    if (CreateThread(false, 0))
        return true;
    m_Self.reset();
    return false;
}

void async_call_control::Release()
{
    // Moved out first: dropping it may destroy this object, so no member is touched after.
    shared_ptr<async_call_control> self = std::move(m_Self);
    self.reset();
}

} // namespace pz
