#pragma once
// Scoped holds of the cache's gate: shared by the operations, exclusive for open and close.
#include <Platform/Threads/ReadWriteSync.h>

namespace dp {
namespace cache {
namespace gtc_detail {

template <bool Write> class GateHold {
public:
    explicit GateHold(pz::ReadWriteSync& gate) : m_gate(gate)
    {
        if (Write)
            m_gate.LockForWrite();
        else
            m_gate.LockForRead();
    }
    ~GateHold() { m_gate.Unlock(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    pz::ReadWriteSync& m_gate;
};
using GateRead = GateHold<false>;
using GateWrite = GateHold<true>;

} // namespace gtc_detail
} // namespace cache
} // namespace dp
