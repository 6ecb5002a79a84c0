#pragma once
// Stand-in for the offline timezone library until it lands here: the timezone table's record and
// its reader. The table is one main record of the struct codec:
//   main      1 timezone, repeated
//   timezone  1 text id, 2 int32 offset from UTC, 3 transition, repeated
//   transition 1 int32 time, 2 int32 daylight-saving offset from then on
// The library's owner adds the detectors and the data file around it.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/DString.h>

#include <memory>

namespace tarnwick::timezone {

struct TimezoneInfo {
    pz::StringA id;
    int32 utcOffset = 0;
    // In stored order; x the transition time, y the offset in force from then on.
    pz::vector<pz::Vec2<int>> dstTransitions;
};

using TTimezoneInfoList = pz::vector<TimezoneInfo>;
using TDstTransitions = pz::vector<pz::Vec2<int>>;

class SolutionDecoder {
public:
    // Decodes one main record from the start of in into the list (appending); the codec's result.
    pz::DecStat Decode(pz::BinMem& in)
    {
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(*this));
        if (!decoder)
            return pz::eFailed;
        in.SeekStart();
        return decoder->decode(in);
    }

    // Every main record is accepted as it is.
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& d)
    {
        return d.add_struct_array<TTimezoneInfoList>(1, m_timezones, &SolutionDecoder::DecodeTimezone);
    }
    bool end() { return true; }

    static bool DecodeTimezone(pz::StructDecoder& d, TTimezoneInfoList::iterator zone)
    {
        return d.add<pz::StringA>(1, zone->id) && d.add<int32>(2, zone->utcOffset) &&
               d.add_struct_array<TDstTransitions>(3, zone->dstTransitions, &SolutionDecoder::DecodeDst);
    }
    static bool DecodeDst(pz::StructDecoder& d, TDstTransitions::iterator transition)
    {
        return d.add<int32>(1, transition->x) && d.add<int32>(2, transition->y);
    }

    TTimezoneInfoList m_timezones;
};

} // namespace tarnwick::timezone
