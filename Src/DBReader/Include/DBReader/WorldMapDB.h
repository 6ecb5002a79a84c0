#pragma once
// Stand-in for the world map database of the map reader until it lands here: there is no map to
// open yet, so initialisation gives no database and succeeds. Its owner replaces the body here.
#include <Platform/STL/shared_ptr.h>

#include <utility>

class CWorldMapDB {
public:
    virtual ~CWorldMapDB() = default;
    // Opens the world map database: the database (empty when none) and 0, or a failure code.
    static std::pair<pz::shared_ptr<CWorldMapDB>, int> Inititialize()
    {
        return {pz::shared_ptr<CWorldMapDB>(), 0};
    }
};
