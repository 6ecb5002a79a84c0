// Outside bytes read through the stream forms of the in-memory map-matching and route records, one
// after the other from one stream: a lanes record, a matched result, a map link, route links to
// the end. Whatever counts the
// bytes claim, reading ends with the bytes; a record read whole is written again, and that form
// must read back to the same bytes.
#include "support/FuzzPlatform.h"

#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>

#include <cstring>

namespace {

bool SameBytes(const pz::BinMem& a, const pz::BinMem& b)
{
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetBuffer(), b.GetBuffer(), static_cast<size_t>(a.GetSize())) == 0;
}

// Writes a record read whole, reads the form into a fresh one and writes that again.
template <class T, class F> void RoundTrip(const T& record, F fresh)
{
    pz::BinMem written;
    if (!record.Serialize(written) || !written.SeekStart())
        __builtin_trap();
    T again = fresh();
    if (!again.Deserialize(written))
        __builtin_trap();
    pz::BinMem rewritten;
    again.Serialize(rewritten);
    if (!SameBytes(written, rewritten))
        __builtin_trap();
}

esm::datatypes::MapMatchPosition Matched()
{
    esm::datatypes::MapMatchPosition result;
    result.m_matchedLink = pz::make_shared<esm::datatypes::MapMatchedLink>(0.0, 0.0, 0.0, 0.0);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);

    esm::datatypes::LanesData lanes;
    if (lanes.Deserialize(in))
        RoundTrip(lanes, [] { return esm::datatypes::LanesData(); });
    // What a cut stream left is still a record: without lanes it hashes 0, and it equals itself.
    if ((lanes.m_lanes.empty() && lanes.GetHash() != 0) || !(lanes == lanes))
        __builtin_trap();

    esm::datatypes::MapMatchPosition result = Matched();
    if (result.Deserialize(in))
        RoundTrip(result, Matched);

    esm::datatypes::MapLink link;
    if (link.Deserialize(in))
        RoundTrip(link, [] { return esm::datatypes::MapLink(); });

    // Route links report nothing: whatever a read left is written, and that form reads back whole.
    for (long at = in.Tell(); at < in.GetSize(); at = in.Tell()) {
        esm::datatypes::RouteLinkImpl routeLink;
        routeLink.Deserialize(in);
        if (in.Tell() <= at)
            __builtin_trap();
        pz::BinMem written;
        routeLink.Serialize(written);
        if (!written.SeekStart())
            __builtin_trap();
        esm::datatypes::RouteLinkImpl again;
        again.Deserialize(written);
        if (written.Tell() != written.GetSize())
            __builtin_trap();
        pz::BinMem rewritten;
        again.Serialize(rewritten);
        if (!SameBytes(written, rewritten))
            __builtin_trap();
    }
    return 0;
}
