#pragma once
// A temporary root set as the application's resource and data paths, with the maps folder
// "Data/Maps" under the data path: region map files and zone files are written here for the
// scope. Install needs the running platform.
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace qortest {

class AppMapsRoot {
public:
    AppMapsRoot()
    {
        if (!m_Dir.isValid())
            return;
        QDir root(m_Dir.path());
        m_bValid = root.mkpath("res") && root.mkpath("data/Data/Maps") && root.mkpath("data/Zones");
    }
    // Sets the root's folders as the running platform's application paths; false when they
    // cannot be made or set.
    bool Install() const
    {
        const QDir root(m_Dir.path());
        const std::u16string res = root.filePath("res").toStdU16String();
        const std::u16string data = root.filePath("data").toStdU16String();
        return m_bValid && pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true);
    }

    // A file of the maps folder, and one of the zone folder.
    std::string MapPath(const std::string& name) const { return Under("data/Data/Maps/" + name); }
    std::string ZonePath(const std::string& name) const { return Under("data/Zones/" + name); }
    // A file under the resource path.
    std::string ResPath(const std::string& name) const { return Under("res/" + name); }
    // A file under the root itself (the data path is "data").
    std::string RootPath(const std::string& name) const { return Under(name); }
    // The zone folder as the zone cache takes it (without a trailing "/").
    std::u16string ZoneFolder() const { return QString::fromStdString(Under("data/Zones")).toStdU16String(); }

    static bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
    }
    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray all = file.readAll();
        return std::vector<uint8_t>(all.begin(), all.end());
    }
    static bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }
    // The permission bits as stored (root ignores them, so a test reads them, not access()).
    static unsigned ModeBits(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFFFFFu;
    }

private:
    std::string Under(const std::string& rel) const { return QDir(m_Dir.path()).filePath(QString::fromStdString(rel)).toStdString(); }

    QTemporaryDir m_Dir;
    bool m_bValid = false;
};

} // namespace qortest
