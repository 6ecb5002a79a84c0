#pragma once
// Stand-in for the location headers manager of the search index until it lands: loading over
// the installed maps finds nothing to load. Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace DBReader {

class CInstalledMapsList;

class TLocHeadMgr : public pzAlloc {
public:
    bool Load(CInstalledMapsList*, uint32 /*version*/, bool /*wide*/) { return true; }
};

} // namespace DBReader
