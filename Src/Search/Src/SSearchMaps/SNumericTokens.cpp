// Which number tokens of the query a street record can satisfy with its house numbers, without
// building a result: the mask the search results upgrade a candidate's hits with.
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>

#include "HouseNumberText.h"
#include "LocationBytes.h"

// Reads one street record and sets in a mask the bits of the query's number tokens that its house
// numbers satisfy. CheckLocationForNumericTokens loads the record, passes over node records and
// hands the body to CheckStreetForNumericTokens. Where the map has EMC_SearchDevelopments, the
// street reader gathers the points and ranges of the whole street and
// CheckAddressDataForNumericTokens looks through them once. Otherwise the links are decoded one
// after another, and CheckLinkForNumericTokens adds what each one satisfies to the same mask. The
// address data sits in the shared m_pAddressMatch, so its counts are reset before each decode.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace numtokens {

constexpr int32 kRecordError = 1;
constexpr int32 kCancelledError = 11;
// Read option of the street reader: the address data alone.
constexpr uint8 kAddressOnly = 0x80;
// Passed to DecodeStreetLink as its mask; 0x800 is the bit the street reader also adds when
// address data is wanted.
constexpr uint16 kLinkMask = 0x802;

bool IsPair(const CSKeywordTokens::Token& a, const CSKeywordTokens::Token& b)
{
    return (a.m_kind & CSKeywordTokens::kKindHyphenNumber) && (b.m_kind & CSKeywordTokens::kKindHyphenNumber);
}

} // namespace numtokens

// The mask is cleared at once and filled from local only on success, so a failed or cancelled
// check leaves it 0 even when some links had already matched. True with mask 0 means the record
// was read and no number fits.
bool CSSearchMaps::CheckLocationForNumericTokens(uint32 offset, uint64& mask, uint8* buffer, uint32 size)
{
    mask = 0;
    if (!buffer)
        return false;
    const int32 read = ReadLsd(offset, buffer, size);
    if (read == -1 || read == 0) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> ReadMapData failed to read LSD record(%i)", "Search", PZ_FUNC_NAME,
                   int(offset));
        m_pController->m_error = numtokens::kRecordError;
        return false;
    }
    const uint8 header = buffer[0];
    if (header & 1)
        return true; // a node record carries no house numbers
    if (!PrepareAddressMatch())
        return false;
    // The body starts after the header byte, both in the buffer and as an offset in the location
    // data: the link walk uses the first, the chunked reader the second.
    uint8* cursor = buffer + 1;
    uint64 local = 0;
    const bool ok = CheckStreetForNumericTokens(cursor, buffer + read, uint64(offset) + 1, local, m_pAddressMatch, header);
    if (ok)
        mask |= local;
    return ok;
}

bool CSSearchMaps::CheckStreetForNumericTokens(uint8*& cursor, const uint8* end, uint64 bodyOffset, uint64& mask,
                                               TAddressMatchInfo* matchInfo, uint8 header)
{
    if (!matchInfo || !m_pController->m_pTokens)
        return false;
    if (HasMapCapability(DBReader::EMC_SearchDevelopments)) {
        // The address section through the street reader's own layout of form 2.
        TLocationData data;
        bool hasHouseNumbers = false, linksRead = false;
        matchInfo->Reset();
        if (!ReadLocationStreet_2(bodyOffset, data, matchInfo, header, numtokens::kAddressOnly, Candidate(),
                                  hasHouseNumbers, linksRead))
            return false;
        return CheckAddressDataForNumericTokens(matchInfo->m_addressData, mask);
    }

    // DecodeStreetLink fills this object but does not create it, so this call has to come first.
    DBReader::TLinkAllDataEx* link = LinkData();
    if (!link)
        return false;
    locbytes::Cursor at(cursor, end);
    uint32 count = 0, extraName = 0, v = 0, tile = 0;
    int32 x = 0, y = 0;
    bool ok = locbytes::ReadStreetHead(at, header, count, extraName, x, y);
    if (ok && count == 0)
        return true;
    ok = ok && at.Var(v) && at.Var(tile);
    cursor = const_cast<uint8*>(at.At());
    if (!ok) {
        m_pController->m_error = numtokens::kRecordError;
        return false;
    }
    // v packs the first link's offset above a house-number flag: 37 gives offset 18 with the flag
    // set, 36 the same offset without it, and then no link is decoded.
    if (!(v & 1))
        return true; // the street has no house numbers
    uint32 offset = v >> 1;
    for (uint32 i = 0; i < count; ++i) {
        if (i > 0) {
            if (m_pController->IsCancelled()) {
                m_pController->m_error = numtokens::kCancelledError;
                return false;
            }
            if (!locbytes::ReadStep(at, header, offset, tile)) {
                m_pController->m_error = numtokens::kRecordError;
                return false;
            }
            cursor = const_cast<uint8*>(at.At());
        }
        // A link without addresses must not be judged by the points of the link before it.
        matchInfo->m_addressData.m_uiPointsCount = matchInfo->m_addressData.m_uiRangesCount = 0;
        if (!DecodeStreetLink(tile, offset, numtokens::kLinkMask, matchInfo, false))
            return false;
        if (!link->m_uiHasAddrPoints)
            continue;
        bool last = false;
        if (!CheckLinkForNumericTokens(matchInfo->m_addressData, mask, last))
            return false;
        // The last number token alone decides the early stop; until it is satisfied, further links
        // keep adding bits.
        if (last)
            return true;
    }
    return true;
}

// Tries each number token in query order against the link's points, then its ranges. Bits already
// in mask from earlier links count as satisfied.
bool CSSearchMaps::CheckLinkForNumericTokens(const DBReader::TLinkAddressPoints& a, uint64& mask, bool& lastSatisfied)
{
    const pz::deque<CSKeywordTokens::Token>& tokens = m_pController->m_pTokens->m_tokens;
    std::u16string hyphenText; // kept from pair to pair until a point matches it
    bool satisfied = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (m_pController->IsCancelled()) {
            m_pController->m_error = numtokens::kCancelledError;
            return false;
        }
        const CSKeywordTokens::Token& t = tokens[i];
        if (!(t.m_kind & CSKeywordTokens::kKindNumber))
            continue;
        satisfied = (mask & t.m_mask) != 0;
        const uint64 prevMask = i > 0 ? tokens[i - 1].m_mask : 0;
        uint32 first = 0, second = 0;
        if (i > 0 && numtokens::IsPair(tokens[i - 1], t)) {
            // A pair with either half satisfied is not tried again.
            if (mask & (t.m_mask | prevMask))
                continue;
            hntext::Interval(tokens[i - 1].m_value, t.m_value, first, second);
            hyphenText = hntext::Join(tokens[i - 1].m_text.GetString(), t.m_text.GetString());
        }
        bool found = false;
        for (uint32 k = 0; k < a.m_uiPointsCount && !found; ++k) {
            const DBReader::TLinkAddressPoints::TPoint& p = a.m_pPoints[k];
            const char16_t* text = p.m_strNumber.GetString() ? p.m_strNumber.GetString() : u"";
            // found is assigned anew for each piece, so the callback returns false at a match to
            // keep a later piece from overwriting it. In the text "12a;14", token "14" matches at
            // the second piece.
            hntext::ForEachPiece(text, u",;", [&](const char16_t* part) {
                found = pz::wcscmp_nocase_simple(hntext::Trimmed(part).c_str(), t.m_text.GetString()) == 0;
                return !found;
            });
            if (found) {
                mask |= t.m_mask;
                break;
            }
            if (satisfied)
                break;
            const uint32 number = p.GetNumber();
            const bool hyphen = !hyphenText.empty() && pz::wcscmp_nocase_simple(hyphenText.c_str(), text) == 0;
            // The joined text is compared with the point's whole text, not its pieces. Outside a
            // pair first and second are both 0, so the half-open interval test cannot hold.
            if (hyphen || number == t.m_value || (first <= number && number < second)) {
                mask |= t.m_mask | prevMask;
                if (hyphen)
                    hyphenText.clear();
                found = true;
            }
        }
        for (uint32 r = 0; r < a.m_uiRangesCount && !found && !satisfied; ++r) {
            DBReader::ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
            bool mismatch = false;
            double fraction = 0;
            if (a.m_pRanges[r].GetPtFromNumber(t.m_value, side, mismatch, fraction)) {
                mask |= t.m_mask;
                found = true;
            }
        }
        satisfied = satisfied || found;
    }
    lastSatisfied = satisfied;
    return true;
}

// Stops at the first hit, so one call adds a single token or a single pair; points go before
// ranges.
bool CSSearchMaps::CheckAddressDataForNumericTokens(const DBReader::TLinkAddressPoints& a, uint64& mask)
{
    const pz::deque<CSKeywordTokens::Token>& tokens = m_pController->m_pTokens->m_tokens;
    for (uint32 k = 0; k < a.m_uiPointsCount; ++k) {
        if (k > 0 && m_pController->IsCancelled()) {
            m_pController->m_error = numtokens::kCancelledError;
            return false;
        }
        // A house number stored as text satisfies nothing.
        const uint32 number = a.m_pPoints[k].m_uiNumber;
        if (number == 0)
            continue;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const CSKeywordTokens::Token& t = tokens[i];
            if ((t.m_kind & CSKeywordTokens::kKindNumber) && t.m_value == number) {
                mask |= t.m_mask;
                return true;
            }
            // Both ends belong to the interval here: for the pair 10 and 14, house number 12
            // equals neither but lies between them, so both bits are set.
            if (i > 0 && numtokens::IsPair(tokens[i - 1], t) && tokens[i - 1].m_value <= number && number <= t.m_value) {
                mask |= t.m_mask | tokens[i - 1].m_mask;
                return true;
            }
        }
    }
    for (uint32 r = 0; r < a.m_uiRangesCount; ++r) {
        if (m_pController->IsCancelled()) {
            m_pController->m_error = numtokens::kCancelledError;
            return false;
        }
        for (const CSKeywordTokens::Token& t : tokens) {
            DBReader::ePRLocStreetSide side = DBReader::ePRLocStreetSide0;
            bool mismatch = false;
            double fraction = 0;
            if ((t.m_kind & CSKeywordTokens::kKindNumber) &&
                a.m_pRanges[r].GetPtFromNumber(t.m_value, side, mismatch, fraction)) {
                mask |= t.m_mask;
                return true;
            }
        }
    }
    return true;
}
