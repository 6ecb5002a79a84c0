#pragma once
// Stand-in for the map query toolbox until the map data tools land here: a toolbox bound to a
// reader and an access slot, through which callers reach the reader. Its owner completes this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace DBReader {
class CDBReader;
enum TDBAccessSlot : uint32;
} // namespace DBReader

class CDBTools : public pzAlloc {
public:
    CDBTools(DBReader::TDBAccessSlot slot, DBReader::CDBReader* reader) : m_Slot(slot), m_pReader(reader) {}

    // A toolbox over reader (not owned), also without one: callers that need a reader test it
    // themselves. Empty only when memory is short.
    static pz::shared_ptr<CDBTools> CreateInstance(DBReader::TDBAccessSlot slot, DBReader::CDBReader* reader)
    {
        return pz::make_shared<CDBTools>(slot, reader);
    }
    // Null without a reader.
    DBReader::CDBReader* GetReader() const { return m_pReader; }
    DBReader::TDBAccessSlot GetSlot() const { return m_Slot; }

private:
    DBReader::TDBAccessSlot m_Slot;
    DBReader::CDBReader* m_pReader;
};
