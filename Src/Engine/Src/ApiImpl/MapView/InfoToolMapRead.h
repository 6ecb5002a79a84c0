#pragma once
// What the info tool's map reads share: a map-query toolbox of its own, the tile that holds a map
// object's names and areas, and a name read from it into a text of the caller's.
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/MapReaderCustomization.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {
namespace info_tool_map {

// A toolbox of the shared access slot over reader for one query. The nearest-object searches
// find tiles through a tile access, which a toolbox bound to the reader alone lacks: it reads
// headers through a customization of its own, dropped with it.
inline pz::shared_ptr<CDBTools> MapQueryTools(const pz::shared_ptr<DBReader::CDBReader>& reader)
{
    if (!reader)
        return pz::shared_ptr<CDBTools>();
    const pz::shared_ptr<DBReader::CMapReaderCustomization> custom =
        pz::make_shared<DBReader::CMapReaderCustomization>(DBReader::eDBAccessShared, reader);
    if (!custom || !custom->Init(0))
        return pz::shared_ptr<CDBTools>();
    return CDBTools::CreateInstance(custom);
}

// Names and administrative areas of a map object live in the strings' resource tile of its own.
inline uint32 StringsTile(const DBReader::CDBReader& reader, uint32 tile)
{
    return reader.MapBaseValues() ? reader.MapBaseValues()->GetResourceParentTileId(tile, DBReader::eMapDataStrings)
                                  : tile;
}

// The name at offset among the names of the object's tile; empty when it cannot be read. Copied
// at once: the reader's buffer holds it only until the next read on this thread.
inline pz::StringW ReadName(DBReader::CDBReader& reader, uint32 offset, uint32 tile)
{
    const DBReader::TReaderCustomization custom = reader.GetCustomRead(DBReader::eDBAccessShared);
    pz::StringW text;
    text.SetString(reader.ReadString(offset, StringsTile(reader, tile), false, custom, 0, DBReader::eMapDataStrings));
    return text;
}

} // namespace info_tool_map
} // namespace qorImpl
