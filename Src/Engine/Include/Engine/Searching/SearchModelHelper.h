#pragma once
// The converter of search results into landmarks that each map dataset owns, with the pieces of
// the conversion that stand on their own: the reversal of the administrative parts of CJK texts,
// the three-letter country code of a bracketed name and the store and kind of a result's type.
// One converter fills one landmark at a time (it keeps a scratch landmark): never share it
// between threads.
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/Strings/DString.h>
#include <Search/LocationEngine.h>

namespace qor {
class ILandmark;
}

class CSearchModelHelper {
public:
    // Parts of a landmark that FillLandmarkFromPOI writes, by bit of its fields mask.
    static constexpr uint32 kFillPosition = 0x01;     // with the entrance, distance and side
    static constexpr uint32 kFillIcon = 0x02;         // with the landmark id and result type
    static constexpr uint32 kFillLocationType = 0x04;
    static constexpr uint32 kFillAddress = 0x08;      // address and contact; crossings
    static constexpr uint32 kFillName = 0x10;         // with the encyclopaedia entries
    static constexpr uint32 kFillResultClass = 0x20;  // with the "XQ_ESD" variables and detail levels
    static constexpr uint32 kFillAll = 0xFF;

    CSearchModelHelper() = default;
    CSearchModelHelper(const CSearchModelHelper&) = delete;
    CSearchModelHelper& operator=(const CSearchModelHelper&) = delete;

    void Initialize() { m_bInitialized = true; }
    bool IsInitialized() const { return m_bInitialized; }

    // Fills landmark from the record item designates; fields selects the parts (0xFF all). Nothing
    // is cleared first: entries that append pile up over calls, the others replace their line.
    // A null landmark is logged; an unpositioned item changes nothing. A crossing's first street
    // (kind 102) is kept until its second (kind 103) arrives.
    void FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 fields);
    // text becomes the description the tokenizer makes of it (its CJK administrative parts
    // reversed) for the location type.
    static void SetDescriptionAsNameIfAvailable(qorImpl::CString& text, int type);
    // out = the Base64 text of the item's contour ids as consecutive 64-bit little-endian values;
    // false when an id cannot be read or the bytes do not all land.
    static bool EncodeContourIds(const CSearchResults::ItemPOI& item, pz::StringA& out);

    // Reverses the "; "-separated parts inside each pair of brackets that holds CJK text (any
    // two of "[" and "]" pair in order of appearance); the brackets and the length stay.
    static void ReverseAdmin(pz::StringW& text);
    // Reverses the order of the parts that "; " separates within characters begin to end - 1;
    // only separators wholly inside the range count. The length and everything outside the range
    // never change; a range outside the text changes nothing.
    static void ReverseAdmin(pz::StringW& text, int begin, int end);
    // The three letters before the first "]" of name; "ZZZ" when that "]" is at position 2 or
    // less, or missing; empty (with an assertion report) when they are not three ASCII bytes.
    static TFixedSizeIso<3> GetIso3(pz::StringW name);
    // The landmark id, store id and result kind of the record's type and category; fields is
    // not used.
    static void SetLocationType(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 fields);

private:
    void FillIcon(const TLocationData& record, qorImpl::CLandmark* landmark) const;
    static void FillContours(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark);

    qorImpl::CLandmark m_scratch; // the first street of a crossing
    bool m_bInitialized = false;
};

// Writes the line key + value into landmark's extra information: without append, it replaces the
// first non-empty line that begins with key; otherwise, or when there is none, it is appended.
// A null landmark is left alone.
void setExtraField(qor::ILandmark* landmark, const qorImpl::CString& key, const qorImpl::CString& value, bool append);
