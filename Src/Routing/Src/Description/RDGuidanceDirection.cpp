// Guidance directions: their text ids, their sides and their short names.
#include <Routing/Description/RDGuidanceDirection.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/Utils/System.h>

namespace {

// Indexed by the numeric direction, so the entries here and in the short name table must keep the
// order of the enum. Departure and arrival fill the last four places, two each.
const uint32 kLegacyIds[26] = {0x93E4B982, 0xCEF5349F, 0x3680C9DE, 0xEBAEE91A, 0x1007C084, 0xBD10390A, 0x59D07587,
                               0x3DC6328D, 0xE0949C9C, 0xE54D4979, 0x8A849B69, 0xE31EB0CC, 0x99EED325, 0x810DC9F7,
                               0xE908D801, 0x9E8E5292, 0x0AF7E9F7, 0x545BB62C, 0x54B195D8, 0x41D7866B, 0x36430A87,
                               0x65C49B75, IRDGuidanceDirection::kDepartureLegacy,
                               IRDGuidanceDirection::kDepartureLegacy, IRDGuidanceDirection::kArrivalLegacy,
                               IRDGuidanceDirection::kArrivalLegacy};
// Shorter texts where there is one; the double turns take the first turn's.
const uint32 kShortNameIds[26] = {0x93E4B982, 0xEBAEE91A, 0x3680C9DE, 0xEBAEE91A, 0xEBAEE91A, 0x48AD4640, 0x59D07587,
                                  0xD30E8ABB, 0xE0949C9C, 0xCD51E303, 0x8A849B69, 0x8A849B69, 0x99EED325, 0x8A849B69,
                                  0xE908D801, 0xE9D92992, 0x54B195D8, 0x41D7866B, 0x54B195D8, 0x41D7866B, 0xA80446A7,
                                  0xA8CF3795, IRDGuidanceDirection::kDepartureLegacy,
                                  IRDGuidanceDirection::kDepartureLegacy, IRDGuidanceDirection::kArrivalLegacy,
                                  IRDGuidanceDirection::kArrivalLegacy};
// An id whose text is empty.
constexpr uint32 kNoText = 0xEBAFF84B;

} // namespace

uint32 CRDGuidanceDirection::GetDirectionLegacy() const
{
    // Held unsigned, so the one comparison with the table size rejects everything outside it.
    const uint32 d = GetDirection();
    if (d < 26)
        return kLegacyIds[d];
    PZ_ASSERT(false);
    return kNoText;
}

// The side follows the first turn for mixed double turns: left then right counts as left, right
// then left as right.
IRDGuidanceDirection::ESense CRDGuidanceDirection::GetDirectionSense() const
{
    switch (GetDirection()) {
    case EDUTurnLeft:
    case EDSharpLeft:
    case EDLeft:
    case EDLeftRight:
    case EDHalfLeft:
    case EDBearLeft:
    case EDRoundaboutLeft:
    case EDExitLeft:
        return eSenseLeft;
    case EDBearRight:
    case EDHalfRight:
    case EDRight:
    case EDRightLeft:
    case EDSharpRight:
    case EDUTurnRight:
    case EDRoundaboutRight:
    case EDExitRight:
        return eSenseRight;
    // Directions without a side end here, such as straight on, a ferry, departure or arrival.
    default:
        return eSenseNone;
    }
}

// The last parameter is unused. A direction beyond the table leaves the caller's string in place,
// and it still goes through the steps at the end.
void CRDGuidanceDirection::GetShortName(pz::StringW& sShortName, CDBTools* tools, uint32) const
{
    const uint32 d = GetDirection();
    if (d < 26) {
        // Each step tolerates a missing predecessor, so absent tools, reader, language utilities
        // or text all lead to an empty name.
        DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
        DBReader::ILanguageUtils* utils = reader ? reader->GetLanguageUtils() : nullptr;
        const char16_t* text = utils ? utils->GetString(kShortNameIds[d]) : nullptr;
        sShortName = text ? text : u"";
    }
    sShortName.ToUpper(0, 1);
    sShortName.TrimRight(u'.');
    // Checked after trimming, so a text made up only of full stops counts as empty too.
    PZ_ASSERT(!sShortName.IsEmpty());
}
