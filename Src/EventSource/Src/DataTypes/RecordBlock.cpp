#include "RecordBlock.h"

#include <cstring>
#include <typeinfo>

namespace esm {
namespace datatypes {

void WriteRecordBlock(pz::Stream& out, pz::StructEncoder& encoder)
{
    pz::BinMem& mem = encoder.GetMem();
    const long size = mem.GetSize();
    if (typeid(out) == typeid(pz::BinMem)) {
        // A plain memory stream, the usual target, takes count and bytes in one reservation; a
        // fixed one without the room gets what fits, as below.
        pz::BinMem& to = static_cast<pz::BinMem&>(out);
        if (unsigned char* at = to.AdvanceWrite(sizeof size + static_cast<unsigned long>(size), true)) {
            std::memcpy(at, &size, sizeof size);
            std::memcpy(at + sizeof size, mem.GetBuffer(), static_cast<unsigned long>(size));
            return;
        }
    }
    out.Write(size);
    out.Write(mem.GetBuffer(), static_cast<unsigned long>(size));
}

// The thread's encoder: set up once, its window its own; it holds no heap memory between blocks.
struct BlockEncoder::TWarm {
    pz::StructEncoder encoder{pz::shared_ptr<pz::Stream>()};
    unsigned char window[kWindow];
    bool busy = false;
};

// The encoder's memory is opened over the whole window as its content, at its start: the first
// write window is then the window itself, lent without clearing anything, and the encoder's end
// cuts the content to the bytes written.
BlockEncoder::BlockEncoder() : m_warm(nullptr), m_encoder(nullptr)
{
    static thread_local TWarm warm;
    if (!warm.busy) {
        warm.busy = true;
        m_warm = &warm;
        m_encoder = &warm.encoder;
        m_encoder->GetMem().Open(warm.window, kWindow, false);
    } else {
        m_own.emplace(pz::shared_ptr<pz::Stream>());
        m_encoder = &*m_own;
        m_encoder->GetMem().Open(m_window, kWindow, false);
    }
}

BlockEncoder::~BlockEncoder()
{
    if (!m_warm)
        return;
    // Back on the window: a widened block's heap memory goes now, while the platform runs.
    m_encoder->commit();
    pz::BinMem& mem = m_encoder->GetMem();
    if (mem.GetBuffer() != m_warm->window)
        mem.Open(m_warm->window, kWindow, true);
    m_warm->busy = false;
}

void BlockEncoder::Widen()
{
    m_encoder->commit();
    m_encoder->GetMem().Open(8 * kWindow, true);
}

void BlockEncoder::Rewind()
{
    m_encoder->commit();
    m_encoder->GetMem().Open(m_warm ? m_warm->window : m_window, kWindow, false);
}

bool ReadRecordBlock(pz::Stream& in, pz::BinMem& block)
{
    long size = 0;
    if (typeid(in) == typeid(pz::BinMem)) {
        // In place: the count and the bytes read without a virtual call or a copy.
        pz::BinMem& mem = static_cast<pz::BinMem&>(in);
        if (!mem.ReadT(size) || size < 0 || static_cast<unsigned long>(size) > mem.ReadLeft()) {
            mem.SeekEnd();
            return false;
        }
        block.Open(const_cast<unsigned char*>(mem.ReadCursor()), static_cast<unsigned long>(size), false);
        mem.Consume(static_cast<unsigned long>(size));
        return true;
    }
    if (!in.Read(size) || size < 0 || size > in.GetSize() - in.Tell() || !block.SetSize(size) ||
        in.Read(block.GetBuffer(), static_cast<unsigned long>(size)) != static_cast<unsigned long>(size)) {
        in.SeekEnd();
        return false;
    }
    return block.SeekStart();
}

} // namespace datatypes
} // namespace esm
