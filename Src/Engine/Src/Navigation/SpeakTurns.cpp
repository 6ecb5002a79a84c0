/*
 * Picks the phraser that fits the route's transport mode, lets it speak the turns, and itself
 * speaks the sentence for a reached waypoint. Each run reads the mode from the current route
 * again; when it has changed, the old phraser is deleted before another is made, so at most one of
 * the two exists at a time. Waypoint sentences bypass the phrasers: they replace whatever the
 * shared audio prompt holds and then notify its observer.
 */
#include <Engine/Navigation/SpeakTurns.h>

#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCar.h>
#include <Engine/Navigation/SpeakTurnsWalk.h>
#include <Engine/SDK/Prompt.h>

namespace {

// String ids of the side sentences: "Your (intermediate) destination is on your left/right."
constexpr unsigned int kIntermediateOnLeft = 0xB55F740F;
constexpr unsigned int kDestinationOnLeft = 0x4E5C2208;
constexpr unsigned int kIntermediateOnRight = 0xF6E56F14;
constexpr unsigned int kDestinationOnRight = 0x7D7E803B;

} // namespace

CSpeakTurns::~CSpeakTurns() { DropPhrasers(); }

void CSpeakTurns::DropPhrasers()
{
    // SpeakTurns decides by these two pointers who speaks, so both must be null again before a new
    // phraser is chosen.
    delete m_pCar;
    m_pCar = nullptr;
    delete m_pWalk;
    m_pWalk = nullptr;
}

void CSpeakTurns::SpeakTurns()
{
    if (!m_pNavSys)
        return;
    const pz::shared_ptr<CRouteSys> route = m_pNavSys->GetRoutePtr();
    if (!route)
        return;
    const int32 mode = int32(route->GetPreferences().GetTransportMode());
    if (mode != m_nLastMode || !NavigationTypeKnown()) {
        DropPhrasers();
        // Public transport (and any unknown mode) has no spoken instructions.
        if (mode == qor::ERouteTransportMode_Pedestrian)
            m_pWalk = new CSpeakTurnsWalk(m_pNavSys);
        else if (mode == qor::ERouteTransportMode_Car || mode == qor::ERouteTransportMode_Truck ||
                 mode == qor::ERouteTransportMode_Bike)
            m_pCar = new CSpeakTurnsCar(m_pNavSys);
        // Stored even when no phraser was made, so a mode without spoken instructions is
        // remembered too.
        m_nLastMode = mode;
    }
    if (m_pCar)
        m_pCar->SpeakTurns();
    else if (m_pWalk)
        m_pWalk->SpeakTurns();
}

void CSpeakTurns::WaypointReached(bool intermediate, pz::Geometry2D<int>::PPointPosToLine side)
{
    Sound::Prompt* prompt = m_pNavSys ? m_pNavSys->GetAudioPrompt() : nullptr;
    if (!prompt)
        return;
    prompt->Clear();
    prompt->Add(static_cast<unsigned short>(intermediate ? 5 : 6));
    if (prompt->IsTtsMode()) {
        unsigned int stringId = 0;
        if (side == pz::Geometry2D<int>::PosLeftOfLine)
            stringId = intermediate ? kIntermediateOnLeft : kDestinationOnLeft;
        else if (side == pz::Geometry2D<int>::PosRightOfLine)
            stringId = intermediate ? kIntermediateOnRight : kDestinationOnRight;
        // Zero means the point lies on neither side: only id 5 or 6 is said, without a side
        // sentence.
        if (stringId) {
            const pz::StringW text = prompt->GetTextFromStringResId(stringId);
            if (!text.IsEmpty())
                prompt->Add(text, text);
        }
    }
    prompt->NotifyObserver();
}
