#pragma once
// Stand-in for the icon service and its icon databases until they land here: the one question the
// SDK asks of them so far. No database is opened yet, so it holds no icon; its owner replaces the
// bodies in this file.
#include <Platform/Alloc/MemMgr.h>

namespace qor {
class IIcon;
}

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
class Service : public DB::Service, public pzAlloc {
public:
    // Makes the icon of an icon id (the caller owns it), or answers whether one could be made.
    using TIconFromUid = qor::IIcon* (*)(unsigned id, bool testOnly);
    explicit Service(TIconFromUid iconFromUid = nullptr) : m_IconFromUid(iconFromUid) {}

private:
    TIconFromUid m_IconFromUid;
};

} // namespace icon
