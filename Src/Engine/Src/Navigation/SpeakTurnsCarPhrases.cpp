// The car phraser's instruction phrases: the first and second instruction lists, bears, exits
// with their distance corrections, roundabouts, the lane stay hint, the second- and third-road
// hints and the follow-the-road sentence.
#include <Engine/Navigation/SpeakTurnsCar.h>

#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>
#include <Platform/Utils/System.h>
#include <Routing/RoutingParams.h>

#include <cstdlib>

namespace {

constexpr Sound::ID kRouteUpdated = 10;
constexpr Sound::ID kFollowRoad = 27;
constexpr Sound::ID kFollowRoadLong = 28;
constexpr Sound::ID kSecondRoad = 29;
constexpr Sound::ID kThirdRoad = 30;
constexpr Sound::ID kAndThen = 22;
constexpr Sound::ID kTakeExit = 37;
constexpr Sound::ID kFirstExit = 38; // to 44 "take the seventh exit."
constexpr Sound::ID kUTurn = 61;
constexpr Sound::ID kRoundabout = 62;
constexpr Sound::ID kTurnRight = 92;
constexpr Sound::ID kTurnLeft = 93;
constexpr Sound::ID kStayRight = 94;
constexpr Sound::ID kStayLeft = 95;
constexpr Sound::ID kRightThenLeft = 96;
constexpr Sound::ID kLeftThenRight = 97;
constexpr Sound::ID kFeet = 108;
constexpr Sound::ID kYards = 104;
constexpr Sound::ID kFollowRoadFor = 119;
constexpr Sound::ID kKilometer = 128;
constexpr Sound::ID kKilometers = 129;
constexpr Sound::ID kMile = 130;
constexpr Sound::ID kMiles = 131;
constexpr Sound::ID kMetersTts = 132;
constexpr Sound::ID kTakeExitText = 124;

// The map tools' strings of an ordinal roundabout exit: "%d." and "take the %s exit.".
constexpr uint32 kOrdinalNumberString = 0x42EA23BB;
constexpr uint32 kTakeOrdinalExitString = 0xABB51D9C;

bool IsRoundaboutLeave(uint32 type) { return type == eSE_RoundaboutLeaveLeft || type == eSE_RoundaboutLeaveRight; }
// Draw types 0, 8, 1 and 9: at least as important as 9.
bool IsLaneHintDrawType(uint8 drawType) { return drawType <= 1 || drawType == 8 || drawType == 9; }

// Maps 1 to 38 and 7 to 44. Callers must keep the number within 1 to 7, or the result is the id of
// some other phrase.
Sound::ID OrdinalExit(int32 number) { return Sound::ID(kFirstExit + number - 1); }

// The text of a map-tools string id; empty without a reader that has strings.
pz::StringW MapString(const pz::shared_ptr<CDBTools>& tools, uint32 id)
{
    const DBReader::ILanguageUtils* strings =
        tools ? dynamic_cast<const DBReader::ILanguageUtils*>(tools->GetReader()) : nullptr;
    const char16_t* text = strings ? strings->GetString(id) : nullptr;
    return pz::StringW(text ? text : u"");
}

// Reads the leading number of a text. Parsing stops at the first character that cannot belong to
// it, and a text without a number gives 0.
double NumberOf(const pz::StringW& text)
{
    std::string narrow;
    for (uint32 i = 0; i < text.GetLength(); ++i)
        narrow += char(text.GetString()[i]);
    return std::strtod(narrow.c_str(), nullptr);
}

} // namespace

// Turns the next turn type into one id in m_FirstIds, or into text for a signposted exit. A type
// without a case leaves both empty, and SpeakTurns then clears the prompt without running any
// stage.
void CSpeakTurnsCar::MakeSpeechArrayForFirstInstruction()
{
    switch (m_pNavSys->NavInfo().nNextTurnType) {
    case eSE_UTurn:
    case eSE_UTurnLeft: Append(m_FirstIds, m_nFirstCount, kUTurn); break;
    case eSE_LeftLeft: Append(m_FirstIds, m_nFirstCount, 134); break;
    case eSE_SharpLeft: Append(m_FirstIds, m_nFirstCount, 89); break;
    case eSE_SharpRight: Append(m_FirstIds, m_nFirstCount, 88); break;
    case eSE_Left: Append(m_FirstIds, m_nFirstCount, kTurnLeft); break;
    case eSE_Right: Append(m_FirstIds, m_nFirstCount, kTurnRight); break;
    case eSE_LeftRight: Append(m_FirstIds, m_nFirstCount, kLeftThenRight); break;
    case eSE_RightLeft: Append(m_FirstIds, m_nFirstCount, kRightThenLeft); break;
    case eSE_RightRight: Append(m_FirstIds, m_nFirstCount, 135); break;
    case eSE_HalfLeft: Append(m_FirstIds, m_nFirstCount, 91); break;
    case eSE_HalfRight: Append(m_FirstIds, m_nFirstCount, 90); break;
    case eSE_BearLeft:
        AddSpeech_Bear();
        Append(m_FirstIds, m_nFirstCount, 87);
        break;
    case eSE_BearRight:
        AddSpeech_Bear();
        Append(m_FirstIds, m_nFirstCount, 86);
        break;
    case eSE_Straight: Append(m_FirstIds, m_nFirstCount, 85); break;
    case eSE_RoundaboutExitNumber: AddSpeech_ExitRndNumber(); break;
    case eSE_RoundaboutLeaveLeft:
    case eSE_RoundaboutLeaveRight: AddSpeech_ExitRndDirection(); break;
    case eSE_Exit:
    case eSE_ExitLeft: AddSpeech_ExitMotorway(); break;
    case eSE_Ferry: Append(m_FirstIds, m_nFirstCount, 98); break;
    case eSE_CarTrain: Append(m_FirstIds, m_nFirstCount, 99); break;
    case eSE_Waypoint:
        // The second instruction needs this flag to judge how many waypoints are left, so the
        // first list has to be built before it.
        m_bWaypointFirst = 1;
        m_common.AddSpeech_Waypoint(m_FirstIds, m_nFirstCount);
        break;
    default: break;
    }
}

void CSpeakTurnsCar::AddSpeech_Bear()
{
    // From here on the mid and near stages use the bear's own count of side roads,
    // nIntermediateBear, in several of their tests.
    m_bFirstBear = 1;
    const uint8 next = m_pNavSys->GpsInfo().nNextDrawType;
    if (next == 0 || next == 8) {
        // Announce from the start of the diverging lane, not from its end.
        const pz::shared_ptr<CRoutingParams> p = Params();
        // With a raw distance of 900 and a correction of 300, the stages see 600. Close to the
        // turn the result can drop below zero; MakeSpeechArrayForLaneHint sets it back to 0.
        m_nDist -= int32(p->GetMajorRoadExitDistM());
        m_nMidDist = int32(p->GetMaxMidTurnDistM());
    }
}

void CSpeakTurnsCar::AddSpeech_ExitMotorway()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    m_bFirstExit = 1;
    const uint8 next = gps.nNextDrawType;
    // The plain exit distance applies unless the road after the exit is of a high class and not a
    // ramp; then a correction of its own is used.
    uint32 correction = p->GetExitDistM();
    if ((next == 0 || next == 8) && !gps.nNextRamp)
        correction = p->GetMotorwayExitDistM();
    else if ((next == 1 || next == 9) && !gps.nNextRamp)
        correction = p->GetMajorRoadExitDistM();
    m_nDist -= int32(correction);
    const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
    const bool metric = !settings || CSpeakTurnsCommon::GetUnitSystem(settings->GetUnitSystem()) == qor::EMetric;
    // The imperial limit applies only off the motorway. This replaces the speed-based mid
    // distance, so it has to come after CalculateDistances.
    m_nMidDist = int32(gps.nDrawType != 0 && !metric ? p->GetMaxMidTurnExitImperialDistM() : p->GetMaxMidTurnExitDistM());

    // When this succeeds the method returns with m_FirstIds still empty. InitiateExitAnnouncement
    // recognises a signposted exit by just that state.
    if (Tts()) {
        pz::StringW speech, written;
        TTSGetExitNumber(speech, written);
        if (!speech.IsEmpty()) {
            const pz::StringW format(m_pNavSys->GetAudioPrompt()->GetText(kTakeExitText));
            pz::StringW s, w;
            // A translation with other conversions drops the signposted number: the ids follow.
            if (CSpeakTurnsFormat::FormatText(format, speech, s) && CSpeakTurnsFormat::FormatText(format, written, w)) {
                m_strSpeech = s;
                m_strWritten = w;
                return;
            }
        }
    }
    // The count is of exits passed before the right one, so the spoken number is one higher: 2
    // gives id 40, the third exit, and 6 gives 44. From 7 on there is no ordinal id, and a plain
    // left or right turn is said.
    const uint8 intermediate = gps.nIntermediate;
    if (intermediate == 0)
        Append(m_FirstIds, m_nFirstCount, kTakeExit);
    else if (intermediate <= 6)
        Append(m_FirstIds, m_nFirstCount, OrdinalExit(intermediate + 1));
    else
        Append(m_FirstIds, m_nFirstCount, m_pNavSys->NavInfo().nNextTurnType == eSE_ExitLeft ? kTurnLeft : kTurnRight);
}

// Splits the instruction over both lists: the roundabout goes into the first and its exit into the
// second. GenerateInstructionAnnouncement speaks the two together.
void CSpeakTurnsCar::AddSpeech_ExitRndNumber()
{
    const int32 exitNumber = m_pNavSys->GpsInfo().nNextExitNumber;
    const uint32 nextNext = m_pNavSys->NavInfo().nNextNextTurnType;
    Append(m_FirstIds, m_nFirstCount, kRoundabout);
    // Exit 3 becomes id 40. The flag keeps GenerateInstructionAnnouncement from putting a distance
    // between the roundabout and its exit.
    if (exitNumber >= 1 && exitNumber <= 7) {
        Append(m_SecondIds, m_nSecondCount, OrdinalExit(exitNumber));
        m_bSecondStartsWithExit = 1;
        return;
    }
    // The largest value leaves the roundabout without any exit phrase.
    if (exitNumber == 0x7FFFFFFF)
        return;
    // Exits above the seventh have no id, so the sentence is built as text: 8 becomes "8." and
    // then "take the 8. exit.". If either string does not fit its argument, the direction below is
    // used instead.
    if (Tts() && m_pNavSys->GetDBTools()) {
        pz::StringW ordinal, sentence;
        if (CSpeakTurnsFormat::FormatNumber(MapString(m_pNavSys->GetDBTools(), kOrdinalNumberString), exitNumber, ordinal) &&
            CSpeakTurnsFormat::FormatText(MapString(m_pNavSys->GetDBTools(), kTakeOrdinalExitString), ordinal, sentence)) {
            // Said as both texts of one pair by the instruction announcement.
            m_strSpeech = sentence;
            m_strWritten = sentence;
            return;
        }
    }
    if (IsRoundaboutLeave(nextNext))
        Append(m_SecondIds, m_nSecondCount, nextNext == eSE_RoundaboutLeaveLeft ? kTurnLeft : kTurnRight);
}

// Here the vehicle is leaving the roundabout, so the exits still to pass give the number: none
// gives id 38, the first exit, and six give 44.
void CSpeakTurnsCar::AddSpeech_ExitRndDirection()
{
    const uint8 intermediate = m_pNavSys->GpsInfo().nIntermediate;
    if (intermediate <= 6)
        Append(m_FirstIds, m_nFirstCount, OrdinalExit(intermediate + 1));
    else
        Append(m_FirstIds, m_nFirstCount,
               m_pNavSys->NavInfo().nNextTurnType == eSE_RoundaboutLeaveLeft ? kTurnLeft : kTurnRight);
}

// Fills m_SecondIds with what follows the next turn. The list may already hold the exit that
// AddSpeech_ExitRndNumber put there, and the new ids go behind it.
void CSpeakTurnsCar::MakeSpeechArrayForSecondInstruction()
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    const TNavigationInfo& nav = m_pNavSys->NavInfo();
    const uint32 next = nav.nNextTurnType;
    const uint32 nextNext = nav.nNextNextTurnType;
    const int32 exitNumber = gps.nNextExitNumber;
    const bool numberedNext = next == eSE_RoundaboutExitNumber;
    // Table B: after a numbered roundabout exit a roundabout leave adds nothing.
    const bool tableB = exitNumber > 0 && numberedNext;
    // The number belongs to a roundabout right after the next instruction, unless the next
    // instruction leaves a roundabout itself: then it is that instruction's own exit.
    if (exitNumber > 0 && !numberedNext && !IsRoundaboutLeave(next)) {
        if (exitNumber <= 7) {
            Append(m_SecondIds, m_nSecondCount, OrdinalExit(exitNumber));
            m_bSecondStartsWithExit = 1;
        } else if (IsRoundaboutLeave(nextNext)) {
            Append(m_SecondIds, m_nSecondCount, nextNext == eSE_RoundaboutLeaveLeft ? kTurnLeft : kTurnRight);
        }
        // Tells SpeakTurns to name the roundabout between the two lists. It also keeps the
        // roundabout leave case below from adding the same exit a second time.
        m_bRoundaboutFollows = 1;
    }
    switch (nextNext) {
    case eSE_Right:
    case eSE_RightLeft:
    case eSE_RightRight: Append(m_SecondIds, m_nSecondCount, kTurnRight); break;
    case eSE_Left:
    case eSE_LeftRight:
    case eSE_LeftLeft: Append(m_SecondIds, m_nSecondCount, kTurnLeft); break;
    case eSE_UTurn:
    case eSE_UTurnLeft: Append(m_SecondIds, m_nSecondCount, kUTurn); break;
    case eSE_SharpRight: Append(m_SecondIds, m_nSecondCount, 88); break;
    case eSE_SharpLeft: Append(m_SecondIds, m_nSecondCount, 89); break;
    case eSE_HalfRight: Append(m_SecondIds, m_nSecondCount, 90); break;
    case eSE_HalfLeft: Append(m_SecondIds, m_nSecondCount, 91); break;
    case eSE_BearRight:
        m_bSecondBear = 1;
        Append(m_SecondIds, m_nSecondCount, 86);
        break;
    case eSE_BearLeft:
        m_bSecondBear = 1;
        Append(m_SecondIds, m_nSecondCount, 87);
        break;
    case eSE_Straight: Append(m_SecondIds, m_nSecondCount, 85); break;
    case eSE_RoundaboutExitNumber: {
        Append(m_SecondIds, m_nSecondCount, kRoundabout);
        const int32 n = nav.nNextNextExitNumber;
        // The exit is kept apart from the list because only ConcatenateInstructions says it, right
        // after the roundabout id. Exit 2 gives 39; a number outside 1 to 7 gives the
        // follow-the-road id instead.
        m_SecondRndExit[0] = n >= 1 && n <= 7 ? OrdinalExit(n) : kFollowRoad;
        break;
    }
    case eSE_RoundaboutLeaveLeft:
    case eSE_RoundaboutLeaveRight:
        // The exit was already dealt with, either by the first instruction or by the block above
        // the switch.
        if (tableB || numberedNext || m_bRoundaboutFollows)
            break;
        m_bRoundaboutFollows = 1;
        if (nav.nNextExitNumber >= 1 && nav.nNextExitNumber <= 7)
            Append(m_SecondIds, m_nSecondCount, OrdinalExit(nav.nNextExitNumber));
        else
            Append(m_SecondIds, m_nSecondCount, nextNext == eSE_RoundaboutLeaveLeft ? kTurnLeft : kTurnRight);
        break;
    case eSE_Exit:
    case eSE_ExitLeft: {
        m_bSecondExit = 1;
        // The gap is measured to the start of the exit lane, as for a first exit. It may drop
        // below zero here; MakeSpeechArrayForLaneHint puts that right.
        m_nGap -= int32(Params()->GetExitDistM());
        const uint8 n = gps.nNextIntermediate;
        if (n == 0)
            Append(m_SecondIds, m_nSecondCount, kTakeExit);
        else if (n <= 6)
            Append(m_SecondIds, m_nSecondCount, OrdinalExit(n + 1));
        else
            Append(m_SecondIds, m_nSecondCount, nextNext == eSE_ExitLeft ? kTurnLeft : kTurnRight);
        break;
    }
    case eSE_Ferry: Append(m_SecondIds, m_nSecondCount, 98); break;
    case eSE_CarTrain: Append(m_SecondIds, m_nSecondCount, 99); break;
    case eSE_Departure:
    case eSE_Waypoint: {
        // The first instruction may itself be the next waypoint: it is still in the queue.
        const size_t ahead = m_pNavSys->WaypointQueue().size();
        // After an ordinary turn, one waypoint in the queue means the destination, id 6, and two
        // mean an intermediate one, id 5. When the first instruction is a waypoint itself, the
        // same holds for two and three.
        Append(m_SecondIds, m_nSecondCount, ahead > (m_bWaypointFirst ? 2u : 1u) ? 5 : 6);
        break;
    }
    default: break;
    }
}

// Swaps the second instruction for a stay-left or stay-right hint when the gap is too long to join
// but still below the limit. It also repairs the corrected distances, so it must run after both
// lists are built and before any stage.
void CSpeakTurnsCar::MakeSpeechArrayForLaneHint()
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    if (IsLaneHintDrawType(gps.nDrawType) && gps.nMajorJunction && m_nConcatDist < m_nGap && m_nGap < m_nConcatLimit &&
        m_nSecondCount > 0) {
        Sound::ID hint = -1;
        switch (m_pNavSys->NavInfo().nNextNextTurnType) {
        case eSE_UTurnLeft:
        case eSE_LeftLeft:
        case eSE_SharpLeft:
        case eSE_Left:
        case eSE_LeftRight:
        case eSE_HalfLeft:
        case eSE_BearLeft:
        case eSE_ExitLeft: hint = kStayLeft; break;
        case eSE_Exit:
        case eSE_RightRight:
        case eSE_Right:
        case eSE_SharpRight:
        case eSE_BearRight:
        case eSE_RightLeft:
        case eSE_HalfRight:
        case eSE_UTurn: hint = kStayRight; break;
        default: break;
        }
        if (hint != -1) {
            // Replaces the last entry, the turn itself, and keeps a roundabout exit in front of
            // it: 38 and 92 become 38 and 94. The check for a non-empty list above makes this
            // index valid.
            m_SecondIds[m_nSecondCount - 1] = hint;
            // The hint is said with the first instruction; the second is not joined.
            m_nConcatDist = m_nGap + 1;
            // Keeps ConcatenateInstructions from putting a count of side roads in front of the
            // stay hint. The join distance of one more than the gap is just enough for its test,
            // which asks for a gap strictly below it.
            m_bLaneHint = 1;
        }
    }
    // The stages compare this distance as unsigned, where a negative value would look like a huge
    // one.
    if (m_nDist < 0)
        m_nDist = 0;
    // Falls back to half the raw gap: a gap of 100 less a correction of 150 gives -50 and ends up
    // as 50.
    if (m_nGap < 0)
        m_nGap = gps.nDistBetweenTurns / 2;
    // A double turn already names both turns.
    if (m_nFirstCount > 0 && (m_FirstIds[0] == kRightThenLeft || m_FirstIds[0] == kLeftThenRight)) {
        m_SecondIds[0] = -1;
        m_nSecondCount = 0;
    }
}

// Continues a prompt that already holds the first instruction. A right turn followed by the second
// exit of a roundabout is spoken as 92, 22, 62, 39.
void CSpeakTurnsCar::FirstInstrIsRoundabout()
{
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    prompt->Add(static_cast<unsigned short>(kAndThen));
    prompt->Add(static_cast<unsigned short>(kRoundabout));
    AddSecondList();
}

// Adds the number of the road to take, counted from the side roads before it: one gives the second
// road, two the third. Other counts add nothing.
void CSpeakTurnsCar::SetPromptForExitTurn()
{
    const CGPSInfo& gps = m_pNavSys->GpsInfo();
    const uint8 count = m_bFirstBear ? gps.nIntermediateBear : gps.nIntermediate;
    if (count == 1)
        m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kSecondRoad));
    else if (count == 2)
        m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kThirdRoad));
}

// Fills the time before the far stage with a follow-the-road sentence. Two flags limit it: one for
// the full sentence, and one for having spoken since the current turn became the next.
void CSpeakTurnsCar::FollowTheCourseOfTheRoad()
{
    const pz::shared_ptr<CRoutingParams> p = Params();
    CGPSInfo& gps = m_pNavSys->GpsInfo();
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    const uint32 d = uint32(m_nDist);
    if (gps.nRouteAnnounceState == 2 || gps.nRouteAnnounceState == 3) {
        // The far announcement is close, so the sentence is skipped, but both flags are set as if
        // it had been said. Later runs then do not catch up on it just before the turn.
        if (d < uint32(m_nFarDist) + p->GetMinFarTurnDistM()) {
            gps.nFollowRoadSaid = 1;
            gps.nFollowRoadSaidForTurn = 1;
            return;
        }
    } else if (d <= p->GetFollowRoadDistM()) {
        return;
    }
    // Up to this distance the sentence would run into the mid announcement, so none is added.
    const uint32 quietFrom = uint32(m_nMidDist) + p->GetMaxNearTurnDistM();
    if (!gps.nFollowRoadSaid) {
        // A lone warning in the prompt is kept, and the sentence goes behind it.
        if (!m_bLoneWarning)
            ClearAudioPrompt();
        if (Tts()) {
            pz::StringW number;
            const qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings();
            const qor::EUnitSystem units = CSpeakTurnsCommon::GetUnitSystem(settings ? settings->GetUnitSystem() : qor::EMetric);
            const CHelperFunctions::q47UnitType type = CHelperFunctions::_GetDistText(
                number, d, CHelperFunctions::q47UnitSystem(units), nullptr, true, prompt->GetLanguageCode());
            // The TTS sentence has three parts in a fixed order: the opening id, the number as
            // text and the unit id.
            if (!number.IsEmpty() && d > quietFrom) {
                prompt->Add(static_cast<unsigned short>(kFollowRoadFor));
                // Romanian puts "de" between larger numbers and the noun. With the plural units,
                // types 4 and 8, a 25 becomes "25 de" while 19 stays as it is.
                if (m_common.VoiceIsRomanian() &&
                    (type == CHelperFunctions::q47UnitType(4) || type == CHelperFunctions::q47UnitType(8)) &&
                    NumberOf(number) >= 20)
                    number += u" de";
                AddPair(number, number);
                switch (int(type)) {
                case 0: prompt->Add(static_cast<unsigned short>(kFeet)); break;
                case 1: PZ_ASSERT(type != 1); prompt->Add(static_cast<unsigned short>(kYards)); break;
                case 2: prompt->Add(static_cast<unsigned short>(kYards)); break;
                case 3: prompt->Add(static_cast<unsigned short>(kMile)); break;
                case 4: prompt->Add(static_cast<unsigned short>(kMiles)); break;
                case 5: PZ_ASSERT(type != 5); prompt->Add(static_cast<unsigned short>(kMetersTts)); break;
                case 6: prompt->Add(static_cast<unsigned short>(kMetersTts)); break;
                case 7: prompt->Add(static_cast<unsigned short>(kKilometer)); break;
                case 8: prompt->Add(static_cast<unsigned short>(kKilometers)); break;
                default: PZ_ASSERT(int(type) <= 8); break;
                }
            }
        } else if (d > p->GetFollowRoadDistM()) {
            prompt->Add(static_cast<unsigned short>(kFollowRoadLong));
        } else if (d > quietFrom) {
            prompt->Add(static_cast<unsigned short>(kFollowRoad));
        }
        // Set even if the distance was too short to add anything, so the full sentence is not
        // tried again on each run.
        gps.nFollowRoadSaid = 1;
        gps.nFollowRoadSaidForTurn = 1;
    } else if (!gps.nFollowRoadSaidForTurn) {
        // The full sentence was said before, so a new turn gets only the short notice, and only in
        // TTS mode. The flag is set in either mode.
        if (Tts())
            prompt->Add(static_cast<unsigned short>(kRouteUpdated));
        gps.nFollowRoadSaidForTurn = 1;
    }
}
