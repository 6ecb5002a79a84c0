// The house-number list of a street (its address points and every fitting number of its ranges)
// and the placing of a house on its street.
#include <Search/SAddressInterpolation.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>

#include "HouseNumberText.h"

#include <cmath>

extern const int32 isoSvk;
extern const int32 isoCze;

namespace {

using HousePoint = DBReader::TLinkAddressPoints::TPoint;
using HouseRange = DBReader::TLinkAddressPoints::TRange;

constexpr int32 kHouseListCancelled = 11;
// The largest result count a request can ask: without a typed number every number fits, and a
// downloaded interval may span 2^32.
constexpr uint32 kMaxHouses = 65535;
// Numbers walked between two looks at the cancel flag.
constexpr uint32 kCancelPoll = 4096;
constexpr uint64 kMaxNumber = 0xFFFFFFFFull;

uint32 LowerBound(const HouseRange::TNumbers& n) { return n.m_uiFirst < n.m_uiLast ? n.m_uiFirst : n.m_uiLast; }

// The numbers a range interval offers, lower, lower + 2, ... up to upper, restricted to those whose
// decimal text can start with the typed number: after a typed P only the blocks P x 10^k ..
// (P + 1) x 10^k - 1 hold such numbers. Calls visit(n) in ascending order until it says stop.
template <class F> void WalkInterval(uint64 lower, uint64 upper, const std::u16string& typed, F visit)
{
    auto run = [&](uint64 from, uint64 to) {
        if (from < lower)
            from = lower;
        if (to > upper)
            to = upper;
        if (from > to)
            return true;
        if ((from - lower) & 1)
            ++from;
        for (uint64 n = from; n <= to; n += 2)
            if (!visit(n))
                return false;
        return true;
    };
    if (typed.empty()) {
        run(lower, upper);
        return;
    }
    if (!hntext::IsNumber(typed.c_str()) || typed.size() > 10)
        return; // no decimal text starts with a letter or exceeds 32 bits
    if (typed[0] == u'0') {
        if (typed.size() == 1)
            run(0, 0);
        return;
    }
    uint64 p = 0;
    for (char16_t c : typed)
        p = p * 10 + uint32(c - u'0');
    for (uint64 scale = 1; p * scale <= upper && p * scale <= kMaxNumber; scale *= 10)
        if (!run(p * scale, (p + 1) * scale - 1))
            return;
}

} // namespace

bool CSSearchMaps::CheckLinkHouseArray(TAddressMatchInfo* matchInfo, const int32& iso, TLocationData& data)
{
    DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    CSSearchResults* results = m_pController->m_pSearchResults;
    CSKeywordTokens* tokens = m_pController->m_pTokens;
    if (!results || !tokens)
        return true;
    bool anyExact = false;
    uint32& added = matchInfo->m_housesAdded;
    auto add = [&](pz::StringW& text, uint8 side, uint32 number, const pz::Vec2<int>& at, uint8 v1, uint8 v2) {
        if (added >= kMaxHouses)
            return false;
        ++added;
        return results->AddHn(text.GetPtr(), side, number, at, v1, v2, 0);
    };

    if (a.m_uiPointsCount > 1)
        pz::hsort(a.m_pPoints, a.m_pPoints + a.m_uiPointsCount, [](const HousePoint& l, const HousePoint& r) {
            return pz::wcscmp(l.m_strNumber.GetString(), r.m_strNumber.GetString()) < 0;
        });
    for (uint32 i = 0; i < a.m_uiPointsCount; ++i) {
        HousePoint& p = a.m_pPoints[i];
        bool exact = false, fits = false;
        std::u16string left, right;
        if ((iso == isoSvk || iso == isoCze) && hntext::SplitAtSlash(p.m_strNumber.GetString(), left, right)) {
            bool e = false;
            fits = exact = tokens->MatchHN(&left[0], true, e) || tokens->MatchHN(&right[0], true, e);
        } else {
            fits = tokens->MatchHN(p.m_strNumber.GetPtr(), true, exact);
        }
        if (fits && !add(p.m_strNumber, 0, p.GetNumber(), p.m_pt, 0, 0))
            break;
        anyExact = anyExact || exact;
    }

    // The typed number the walk's texts must start with; none without an address line.
    std::u16string typed;
    const bool addressLine = !tokens->m_auxTokens.empty() && tokens->m_auxTokens[0].m_bAddressLine;
    if (addressLine)
        typed = tokens->m_auxTokens[0].m_text.GetString();
    // Walks interval k of every range: side 1 left, 2 right, 0 mixed; a reversed interval the other side.
    bool cancelled = false;
    auto walk = [&](uint32 k, uint32 side, uint32 reversedSide) {
        if (a.m_uiRangesCount > 1)
            pz::hsort(a.m_pRanges, a.m_pRanges + a.m_uiRangesCount,
                      [k](const HouseRange& l, const HouseRange& r) { return LowerBound(l.m_Numbers[k]) < LowerBound(r.m_Numbers[k]); });
        for (uint32 r = 0; r < a.m_uiRangesCount && !cancelled && added < kMaxHouses; ++r) {
            HouseRange& range = a.m_pRanges[r];
            HouseRange::TNumbers& n = range.m_Numbers[k];
            if (n.m_uiFirst == 0 && n.m_uiLast == 0)
                continue;
            const bool reversed = n.m_uiFirst > n.m_uiLast;
            if (reversed)
                std::swap(n.m_uiFirst, n.m_uiLast);
            const DBReader::ePRLocStreetSide s = DBReader::ePRLocStreetSide(reversed ? reversedSide : side);
            const uint64 lower = n.m_uiFirst, upper = n.m_uiLast;
            uint32 polled = 0;
            WalkInterval(lower, upper, typed, [&](uint64 number) {
                if (++polled % kCancelPoll == 0 && m_pController->IsCancelled()) {
                    cancelled = true;
                    return false;
                }
                pz::StringW text;
                text.Format_(u"%u", uint32(number));
                bool exact = false;
                const bool fits = tokens->MatchHN(text.GetPtr(), false, exact);
                bool more = true;
                if (fits) {
                    // Equal bounds place the one number at the range's start.
                    double fraction = upper > lower ? double(number - lower) / double(upper - lower) : 0.0;
                    if (reversed)
                        fraction = 1.0 - fraction;
                    int segment = 0;
                    const pz::Vec2<int> at = GetCoordinateFromPolyline(range.m_vecPoints, fraction, segment, s);
                    more = add(text, uint8(s), uint32(number), at, 1, 1);
                }
                anyExact = anyExact || exact;
                return more;
            });
        }
    };
    walk(1, 1, 2);
    walk(2, 2, 1);
    walk(0, 0, 0);
    if (cancelled) {
        m_pController->m_error = kHouseListCancelled;
        return false;
    }

    if (!anyExact && addressLine) {
        const uint32 number = hntext::LeadingNumber(typed.c_str());
        if (number != 0 && hntext::IsNumber(typed.c_str())) {
            const bool exactOnly =
                m_pController->m_pSearchInfo == nullptr || !m_pController->Input().m_estimateHouseNumbers;
            CSAddressInterpolation interpolation(m_pController);
            if (interpolation.InterpolateHouseNumber(&a, data, number, exactOnly) && interpolation.m_level <= 3) {
                pz::StringW text;
                text.Format_(u"%u", number);
                add(text, 0, number, interpolation.m_point, 0, uint8(interpolation.m_level + 1));
            }
        }
    }
    return true;
}

pz::Vec2<int> CSSearchMaps::GetHNFootLocation(TLocationData& data, const pz::Vec2<int>& position)
{
    for (uint64& id : data.m_contourIds)
        id = (id << 32) | (id >> 32);
    if (!m_pController->m_pTools)
        return position;
    return m_pController->m_pTools->GetAddrPointFootLocation(position, data.m_contourIds);
}

void CSSearchMaps::AdjustLinkHNPosition(pz::Vec2<int>& position, const pz::Vec2<int>* segment, int32 side)
{
    const pz::Vec2<int> d = side == 1 ? segment[0] - segment[1] : segment[1] - segment[0];
    pz::Vec2<float> v(float(d.x), float(d.y));
    v.Normalize();
    position.x += int32(std::trunc(double(v.y) * 288.0));
    position.y += int32(std::trunc(double(-v.x) * 288.0));
}
