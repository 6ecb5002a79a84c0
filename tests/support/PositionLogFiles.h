#pragma once
// Position logs on disk for the file position readers' tests: a temporary file of given bytes and
// extension, NMEA sentences with their checksum, and every record a reader plays.
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/Strings/DString.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

namespace qortest {

// Removed again when it goes.
class TempLog {
public:
    TempLog(const std::string& bytes, const std::string& fileName)
        : m_path("/tmp/qor_poslog_" + std::to_string(::getpid()) + "_" + std::to_string(Count()++) + "_" + fileName)
    {
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~TempLog() { std::remove(m_path.c_str()); }
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;
    const std::string& path() const { return m_path; }
    pz::StringW wide() const { return pz::StringW(pz::StringA(m_path.c_str())); }

private:
    static int& Count()
    {
        static int n = 0;
        return n;
    }
    std::string m_path;
};

// "$" body "*" XOR checksum, without a line end.
inline std::string NmeaSentence(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", sum & 0xFF);
    return "$" + body + "*" + hex;
}

inline pz::shared_ptr<esm::datatypes::IPosition> PositionIn(const pz::shared_ptr<esm::datastorage::DataSet>& set)
{
    return set && set->m_data.size() == 1 ? set->m_data[0]->CastPtr<esm::datatypes::IPosition>()
                                          : pz::shared_ptr<esm::datatypes::IPosition>();
}

// The records from the cursor on, each of which must come alone in its set.
inline std::vector<pz::shared_ptr<esm::datatypes::IPosition>> PlayedRecords(esm::datastorage::ILogReader& reader)
{
    std::vector<pz::shared_ptr<esm::datatypes::IPosition>> out;
    while (pz::shared_ptr<esm::datastorage::DataSet> set = reader.ReadNextDataSet()) {
        pz::shared_ptr<esm::datatypes::IPosition> p = PositionIn(set);
        if (!p || set->m_timestamp != p->GetAcquisitionTimestamp())
            return {};
        out.push_back(p);
    }
    return out;
}

// Init over a temporary file of the bytes, then every record played; initialised tells how Init went.
inline std::vector<pz::shared_ptr<esm::datatypes::IPosition>> InitAndPlay(esm::datastorage::ILogReader& reader,
                                                                           const std::string& bytes,
                                                                           const std::string& fileName, bool& initialised)
{
    TempLog file(bytes, fileName);
    initialised = reader.Init(file.wide());
    return PlayedRecords(reader);
}

// (latitude, longitude) of each row of gpsbabel's unicsv output (after its header row).
inline std::vector<std::pair<double, double>> UnicsvPositions(const std::string& csv)
{
    std::vector<std::pair<double, double>> out;
    std::istringstream in(csv);
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        double lat = 0, lon = 0;
        if (std::sscanf(row.c_str(), "%*d,%lf,%lf", &lat, &lon) == 2)
            out.emplace_back(lat, lon);
    }
    return out;
}

} // namespace qortest
