#pragma once
// routino's library, the peer of the route benchmarks that time its queries alone: the database
// is opened once and the profile validated against it, so that a query is its two waypoints'
// look-ups and the search.
#include <RoadNet/Network.h>

#include <routino.h>

#include <cstdlib>
#include <string>

namespace qorbench {

class CRoutinoLib {
public:
    // The database planetsplitter made in dir, with routino's own profile of that name.
    explicit CRoutinoLib(const std::string& dir, const char* profile = "motorcar")
    {
        if (Routino_CheckAPIVersion() != ROUTINO_ERROR_NONE) {
            m_problem = "routino's library is not of the API this program was built for";
            return;
        }
        m_database = Routino_LoadDatabase(dir.c_str(), nullptr);
        if (!m_database) {
            m_problem = "routino could not open its database in " + dir + " (error " + std::to_string(Routino_errno) + ")";
            return;
        }
        m_profilesParsed = Routino_ParseXMLProfiles(kProfiles) == 0;
        if (!m_profilesParsed || !(m_profile = Routino_GetProfile(profile))) {
            m_problem = std::string("routino's profile ") + profile + " is not in " + kProfiles;
            return;
        }
        // A route is asked with a translation, even with no text output.
        m_translationsParsed = Routino_ParseXMLTranslations(kTranslations) == 0;
        if (!m_translationsParsed || !(m_translation = Routino_GetTranslation("en"))) {
            m_problem = std::string("routino's English is not in ") + kTranslations;
            return;
        }
        if (Routino_ValidateProfile(m_database, m_profile) != ROUTINO_ERROR_NONE)
            m_problem = "routino's profile does not fit its database (error " + std::to_string(Routino_errno) + ")";
    }

    ~CRoutinoLib()
    {
        if (m_database)
            Routino_UnloadDatabase(m_database);
        if (m_profilesParsed)
            Routino_FreeXMLProfiles();
        if (m_translationsParsed)
            Routino_FreeXMLTranslations();
    }

    CRoutinoLib(const CRoutinoLib&) = delete;
    CRoutinoLib& operator=(const CRoutinoLib&) = delete;

    // Empty once the database and the profile are ready.
    const std::string& Problem() const { return m_problem; }

    // routino's quickest route between two points (engine units), the route itself only (no
    // output asked: its lists' text is the router's job, not the search's): true when it finds one.
    bool Quickest(const roadnet::TPoint& a, const roadnet::TPoint& b) const
    {
        if (!m_problem.empty())
            return false;
        Routino_Waypoint* points[2] = {Waypoint(a), Waypoint(b)};
        bool found = false;
        if (points[0] && points[1]) {
            Routino_Output* none = Routino_CalculateRoute(m_database, m_profile, m_translation, points, 2,
                                                          ROUTINO_ROUTE_QUICKEST, nullptr);
            found = Routino_errno == ROUTINO_ERROR_NONE;
            if (none)
                Routino_DeleteRoute(none);
        }
        std::free(points[0]);
        std::free(points[1]);
        return found;
    }

private:
    static constexpr const char* kProfiles = "/usr/share/routino/profiles.xml";
    static constexpr const char* kTranslations = "/usr/share/routino/translations.xml";

    // Degrees are engine units over 3,200,000; first the longitude.
    Routino_Waypoint* Waypoint(const roadnet::TPoint& p) const
    {
        return Routino_FindWaypoint(m_database, m_profile, double(p.second) / 3.2e6, double(p.first) / 3.2e6);
    }

    Routino_Database* m_database = nullptr;
    Routino_Profile* m_profile = nullptr;
    Routino_Translation* m_translation = nullptr;
    bool m_profilesParsed = false;
    bool m_translationsParsed = false;
    std::string m_problem;
};

} // namespace qorbench
