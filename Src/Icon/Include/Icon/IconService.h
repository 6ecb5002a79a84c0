#pragma once
// Stand-in for the icon service and its icon databases until they land here: the questions the SDK
// and the icon handles ask of them so far, and the pixel-format mapping the handles draw with. No
// database is opened yet, so it holds no icon, and no service registers itself as m_Self; its owner
// replaces the bodies in this file.
#include <API/Image.h>
#include <API/OpenGLContext.h>
#include <Icon/IconImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/Offscreen.h>

namespace icon {

namespace DB {
class Service {
public:
    virtual ~Service() = default;
    // 0 when the database holds an icon of that id (kinds 0 and 5), -11 when not, -15 for ids of
    // other kinds.
    // Opens a database file, the read-only or the read-write one: 0 or a negative code.
    virtual int Open(const char16_t* path, bool create, bool readOnly)
    {
        return (void)create, (void)readOnly, path && *path ? 0 : -15;
    }
    virtual int HasIcon(int id) const
    {
        const unsigned kind = static_cast<unsigned>(id) >> 27;
        return kind == 0 || kind == 5 ? -11 : -15;
    }
};
} // namespace DB

// The SDK's icon service: the read-only and read-write icon databases.
class Service : public DB::Service, public qor::IIconDatabase, public pzAlloc {
public:
    // Makes the icon of an icon id (the caller owns it), or answers whether one could be made.
    using TIconFromUid = qor::IIcon* (*)(unsigned id, bool testOnly);
    explicit Service(TIconFromUid iconFromUid = nullptr) : m_IconFromUid(iconFromUid) {}

    // The process's service, through which database icons draw and measure themselves; none is
    // registered until the service draws.
    static Service* m_Self;
    // Draws a database icon over a bitmap: 0 or an error (nothing drawn yet: -4).
    int Render(qor::IBitmap& bitmap, const qor::IIcon& icon) const { return (void)bitmap, (void)icon, -4; }
    // A database icon's natural size: 0 or an error (nothing known yet: -4).
    int GetSize(qor::SizeType<int>& size, const qor::IIcon& icon) const { return (void)size, (void)icon, -4; }

    // The image depth and colour order of an API pixel format (or of a bitmap's encoding()):
    // 1 24/RGB, 2 24/BGR, 3 32/RGB, 4 no depth, 5 16/RGB, 6 32/BGR; any other no depth, RGB.
    static pz::Offscreen::PColorDepth getColorDepth(int pixelFormat);
    static pz::Offscreen::PColorDepth getColorDepth(const qor::IBitmap& bitmap);
    static pz::Offscreen::PColorTypes getColorType(int pixelFormat);
    static pz::Offscreen::PColorTypes getColorType(const qor::IBitmap& bitmap);

    // The id 0x7FFFFFFF is an icon of its own, never looked up; with a maker of icon ids that
    // maker answers, else the databases.
    int GetIconById(qor::IIcon*& out, unsigned id) const override
    {
        out = nullptr;
        if (id != 0x7FFFFFFFu) {
            if (m_IconFromUid) {
                out = m_IconFromUid(id, false);
                return out ? 0 : -11;
            }
            if (id == 0xFFFFFFFFu)
                return -11;
            if (const int has = HasIcon(static_cast<int>(id)))
                return has;
        }
        out = new IconImpl(id);
        return out ? 0 : -14;
    }

private:
    TIconFromUid m_IconFromUid;
};

} // namespace icon
