#pragma once
// The ordered containers: pz::map and pz::set over the foundation's red-black tree.
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
