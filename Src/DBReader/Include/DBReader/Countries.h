#pragma once
// Stand-ins for the country managers (administrative country records, countries per tile, data
// provider exceptions) until they land: their sections are accepted unread. Their owner replaces
// the bodies here.
#include <DBReader/DBReaderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

namespace DBReader {

class CDBReader;
class CMapBaseValues;
class CInstalledMapsList;

class TCountryAdmMgr : public pzAlloc {
public:
    bool Load(pz::Stream&, ILanguageUtils*) { return true; }
    bool Refresh(CInstalledMapsList*) { return true; }
};

class TTileISOMgr : public pzAlloc {
public:
    bool Load(pz::BinMem&, const CMapBaseValues*, CDBReader*) { return true; }
};

class TDataProviderExc : public pzAlloc {
public:
    bool Load(pz::Stream&, CDBReader*) { return true; }
};

} // namespace DBReader
