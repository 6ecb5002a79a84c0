#pragma once
// Stand-in for the walk phraser (pedestrian routes) until walk phrasing lands here: a run adds
// nothing. Its owner replaces the bodies in this file.
#include <Engine/Navigation/SpeakTurnsCommon.h>

class CNavigationSys;

class CSpeakTurnsWalk {
public:
    explicit CSpeakTurnsWalk(CNavigationSys* navSys) : m_pNavSys(navSys) { m_common.Init(navSys); }
    // One phrasing run for the next instructions.
    void SpeakTurns() {}

private:
    [[maybe_unused]] CNavigationSys* m_pNavSys;
    CSpeakTurnsCommon m_common;
};
