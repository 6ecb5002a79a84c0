// Stored landmark and category bodies from outside: the input is read as a landmark body into a
// fresh landmark and into a filled one, and as a category body. Whatever reads writes again, and
// that body reads into a fresh landmark that writes the same bytes and holds the same fields; a
// filled landmark keeps its own extra-info strings in front.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace qorImpl;

std::string Written(const CLandmark& l)
{
    pz::BinMem out;
    // A body that read holds at most 255 entrances and areas of the four kinds: it must write.
    if (!l.WriteBody(out))
        std::abort();
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
}

bool SameFields(const CLandmark& a, const CLandmark& b)
{
    // The area is compared by its bytes: a circle centred off the globe is no area equal to itself.
    if (a.GetGeographicArea()->Type() != b.GetGeographicArea()->Type() || !a.GetAddress().Equals(b.GetAddress()) ||
        !a.GetContactInfo().Equals(b.GetContactInfo()) || a.GetAuthor().CompareCaseSensitive(b.GetAuthor()) != 0 ||
        a.GetCoordinates().GetAltitude() != b.GetCoordinates().GetAltitude() ||
        a.GetExtraInfo().GetCount() != b.GetExtraInfo().GetCount())
        return false;
    for (int i = 0; i < a.GetExtraInfo().GetCount(); ++i)
        if (a.GetExtraInfo().GetItem(i)->CompareCaseSensitive(*b.GetExtraInfo().GetItem(i)) != 0)
            return false;
    const int entrances = a.GetEntrances() ? a.GetEntrances()->GetCount() : 0;
    if (entrances != (b.GetEntrances() ? b.GetEntrances()->GetCount() : 0))
        return false;
    for (int i = 0; i < entrances; ++i)
        if (a.GetEntrances()->GetType(i) != b.GetEntrances()->GetType(i) ||
            a.GetEntrances()->GetCoordinates(i)->GetLatitude() != b.GetEntrances()->GetCoordinates(i)->GetLatitude() ||
            a.GetEntrances()->GetCoordinates(i)->GetLongitude() != b.GetEntrances()->GetCoordinates(i)->GetLongitude() ||
            a.GetEntrances()->GetCoordinates(i)->GetAltitude() != b.GetEntrances()->GetCoordinates(i)->GetAltitude())
            return false;
    return true;
}

void RoundTrip(const CLandmark& loaded)
{
    const std::string body = Written(loaded);
    pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
    CLandmark again;
    if (!again.ReadBody(in) || in.Tell() != long(body.size()) || Written(again) != body || !SameFields(again, loaded))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    // Takes back the icons and strings the objects let go of; it outlives them.
    qortest::ScopedFakeSdk sdk;
    {
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        CLandmark fresh;
        if (fresh.ReadBody(in))
            RoundTrip(fresh);
    }
    {
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        CLandmark filled;
        filled.SetName(CString(u"filled", -1));
        filled.SetGeographicArea(CCircleGeographicArea(CCoordinates(48.0, 11.0, 0.0), 250));
        filled.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1), CCoordinates(48.0, 11.0, 0.0));
        filled.GetExtraInfo().AppendItem(CString(u"first", -1));
        filled.GetExtraInfo().AppendItem(CString(u"second", -1));
        const bool read = filled.ReadBody(in);
        const qor::IList<qor::IString>& extras = filled.GetExtraInfo();
        // Held strings stay in front, read or not; the name is no field of the body.
        if (extras.GetCount() < 2 || extras.GetItem(0)->CompareCaseSensitive(u"first") != 0 ||
            extras.GetItem(1)->CompareCaseSensitive(u"second") != 0 ||
            filled.GetName().CompareCaseSensitive(u"filled") != 0)
            std::abort();
        if (read)
            RoundTrip(filled);
    }
    {
        pz::BinMem in(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
        CLandmarkCategory category;
        if (category.ReadBody(in) && !icon::IIconBase::GetIconImpl(category.GetIcon().GetIcon()))
            std::abort();
    }
    return 0;
}
