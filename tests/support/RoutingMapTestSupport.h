#pragma once
// The test maps of the map data tools: JSON descriptions (tests/DBTools/maps, built into the
// programs as the resource ":/dbtoolsmaps/<name>.json") written into a map tree of the test's own
// by the routing map writer, and a reader opened over the tree through the storage client.
#include <DBReader/MapDBReader.h>
#include <MapWriter/RoutingMapWriter.h>

#include "support/AppMapsRoot.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <string>

namespace qortest {

// The description of a map with one region of one detailed tile (column 4000, row 2000) that
// holds links, the tile's link objects separated by commas.
inline std::string OneTileRoutingJson(const std::string& links)
{
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 10]]}]}},
        {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4000, "row": 2000, "links": [)" +
           links + "]}]}]}}";
}

class RoutingMapTree {
public:
    // Writes the description's tree; false with the writer's reason in Error().
    bool Write(const std::string& name)
    {
        QFile file(QString::fromStdString(":/dbtoolsmaps/" + name + ".json"));
        if (!m_Root.Install() || !file.open(QIODevice::ReadOnly)) {
            m_Error = "cannot read the description " + name;
            return false;
        }
        return WriteJson(file.readAll().toStdString());
    }
    // Writes the tree of a description given as text.
    bool WriteJson(const std::string& json)
    {
        if (!m_Root.Install()) {
            m_Error = "cannot install the maps root";
            return false;
        }
        return mapwriter::WriteRoutingTree(json, DataFolder(), m_Tree, m_Error);
    }
    // Creates and opens reader over the tree (the world map first among the files).
    bool Open(DBReader::CDBReader& reader)
    {
        const std::u16string world = WorldMapPath();
        return reader.Create(world.c_str(), nullptr) && reader.Open(m_Root.ZoneFolder().c_str());
    }
    // Keeps a reader the caller opens over the written tree (WorldMapPath, ZoneFolder).
    void Adopt(const pz::shared_ptr<DBReader::CDBReader>& reader) { m_pReader = reader; }
    // Writes the description and opens a plain reader over it.
    bool Open(const std::string& name)
    {
        m_pReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        return Write(name) && Open(*m_pReader);
    }
    // Writes a description given as text and opens a plain reader over it.
    bool OpenJson(const std::string& json)
    {
        m_pReader = pz::make_shared<DBReader::CDBReader>(nullptr);
        return WriteJson(json) && Open(*m_pReader);
    }
    void Close() { m_pReader.reset(); }

    // The id the writer gave the named link; 0 for an unknown name.
    uint64 Id(const std::string& name) const
    {
        const auto found = m_Tree.linkIds.find(name);
        return found == m_Tree.linkIds.end() ? 0 : found->second;
    }
    // A directed id: (offset or index << 1) | (1 when travelled against the digitised direction).
    uint64 Directed(const std::string& name, bool forward) const
    {
        const uint64 id = Id(name);
        return (id >> 32) << 32 | (uint64(uint32(id)) << 1) | (forward ? 0 : 1);
    }
    const pz::shared_ptr<DBReader::CDBReader>& Reader() const { return m_pReader; }
    const mapwriter::TRoutingTree& Tree() const { return m_Tree; }
    const std::string& Error() const { return m_Error; }

    std::u16string ZoneFolder() const { return m_Root.ZoneFolder(); }
    std::u16string WorldMapPath() const
    {
        return QDir(QString::fromStdString(DataFolder()))
            .filePath(QString::fromStdString(m_Tree.files.front().first))
            .toStdU16String();
    }

private:
    // The description's paths are under the data folder: the world map, "Data/Maps/<region>".
    std::string DataFolder() const
    {
        return QDir(QString::fromStdU16String(m_Root.ZoneFolder())).absoluteFilePath("..").toStdString();
    }

    AppMapsRoot m_Root;
    mapwriter::TRoutingTree m_Tree;
    std::string m_Error;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
};

} // namespace qortest
