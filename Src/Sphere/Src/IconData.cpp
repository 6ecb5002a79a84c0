#include <Sphere/IconData.h>
#include <Sphere/StyleContainer.h>

namespace {
constexpr long kIconBlob = 59;
}

bool IconData::GetIconData(unsigned int id, pz::BinMem& out) const
{
    IStyleContainer* icon = m_icons ? m_icons->GetStyleAtId(static_cast<long>(id)) : nullptr;
    // A decoded icon without its blob holds an empty one: no blob either way, and out stays.
    pz::BinMem blob;
    if (!icon || !icon->GetBinMemValue(kIconBlob, blob) || !blob.GetSize())
        return false;
    // Room first, so that the copy cannot fail half-way: a fixed buffer too small or a refused
    // allocation leaves the caller's content as it was.
    if (!out.SetMemSize(static_cast<unsigned long>(blob.GetSize())))
        return false;
    out = blob;
    out.SeekStart();
    return true;
}
