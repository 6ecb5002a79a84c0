#include <Icon/IconService.h>

#include <Icon/StreamIconImpl.h>

// Apart from the rest of the service: only what stores icons by uid (landmarks, markers) needs
// the encoded-image icons, whose makers call into the engine.
namespace icon {

namespace {
const unsigned int kNoUid = 0xFFFFFFFFu;
}

unsigned int Service::GetDeducibleIconId(const IIconBase& icon)
{
    const unsigned int uid = static_cast<unsigned int>(icon.GetUid());
    if (!m_Factory || uid == kNoUid)
        return kNoUid;
    // The factory's answer with checkOnly is a marker, not an icon to release.
    if (m_Factory(uid, true))
        return uid;
    if (uid >> 27 != 9)
        return kNoUid;
    const StreamIconImpl* stream = icon.GetStreamIconImpl();
    pz::BinMem* bytes = stream ? stream->GetStream() : nullptr;
    if (!bytes)
        return kNoUid;
    const unsigned int imported = static_cast<unsigned int>(m_Database.Import(*bytes, stream->GetImageType()));
    bytes->SeekStart();
    return imported != 0 ? imported : kNoUid;
}

} // namespace icon
