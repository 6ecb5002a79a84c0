#pragma once
// Stand-in for the embedded world map database until the map reader lands here: opening it
// succeeds and it holds nothing. Its owner replaces the bodies in this file.
#include <Platform/STL/shared_ptr.h>

#include <utility>

class CWorldMapDB {
public:
    virtual ~CWorldMapDB() = default;
    // Opens the world map database: the database and 0, or an empty pointer and the code.
    static std::pair<pz::shared_ptr<CWorldMapDB>, int> Inititialize()
    {
        return {pz::make_shared<CWorldMapDB>(), 0};
    }
};
