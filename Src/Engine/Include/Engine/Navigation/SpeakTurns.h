#pragma once
// The spoken-instruction driver of the navigation system: picks the phraser that fits the
// navigated route's transport mode (car-like modes, walking, none for public transport), forwards
// each phrasing run to it and speaks the arrival sentence at a reached waypoint.
#include <Platform/Math/Geometry2D.h>
#include <Platform/Types.h>

class CNavigationSys;
class CSpeakTurnsCar;
class CSpeakTurnsWalk;

class CSpeakTurns {
public:
    // navSys is not owned; no phraser exists before the first run.
    explicit CSpeakTurns(CNavigationSys* navSys) : m_pNavSys(navSys) {}
    ~CSpeakTurns();
    CSpeakTurns(const CSpeakTurns&) = delete;
    CSpeakTurns& operator=(const CSpeakTurns&) = delete;

    // One phrasing run; a changed transport mode replaces the phraser, which starts empty.
    void SpeakTurns();
    // Speaks "you have reached your (intermediate) destination", with a text-to-speech voice also
    // on which side of the road it lies.
    void WaypointReached(bool intermediate, pz::Geometry2D<int>::PPointPosToLine side);
    // True when a car or a walk phraser exists.
    bool NavigationTypeKnown() const { return m_pCar || m_pWalk; }

    // The phrasers, for their owner's inspection; null when absent.
    const CSpeakTurnsCar* GetCarPhraser() const { return m_pCar; }
    const CSpeakTurnsWalk* GetWalkPhraser() const { return m_pWalk; }

private:
    void DropPhrasers();

    CNavigationSys* m_pNavSys;
    CSpeakTurnsCar* m_pCar = nullptr;
    CSpeakTurnsWalk* m_pWalk = nullptr;
    int32 m_nLastMode = 0;
};
