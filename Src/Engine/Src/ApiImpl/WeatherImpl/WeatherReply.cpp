// The weather replies: each chunk goes straight into an incremental JSON parser; at the end the
// document of one of the four shapes becomes records appended to the caller's list, which are
// then completed from the weather resource.
#include <Engine/ApiImpl/WeatherServiceImpl.h>

#include <Engine/ApiImpl/WeatherResource.h>
#include <API/SdkSettings.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/VariantType.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qorImpl {
namespace weather {

namespace {

using TResults = qor::IList<qor::weather::LocationForecast>;

// The texts of the ids a reply repeats (parameter and condition ids): one shared string each, so
// that a long reply makes each id once. Bounded, so that a reply of ever new ids costs no more
// than one string each.
class TIdTexts {
public:
    qor::String Get(const pz::StringA& id)
    {
        // The platform string measures itself on every call: once here, and kept with each id.
        const uint32 length = id.GetLength();
        for (const TKnown& known : m_Known)
            if (known.length == length && std::memcmp(known.id.GetPtr(), id.GetPtr(), length) == 0)
                return known.text;
        const qor::String text(id.GetPtr(), int(length));
        if (m_Known.size() < kMaxIds)
            m_Known.push_back(TKnown{id, length, text});
        return text;
    }

private:
    struct TKnown {
        pz::StringA id;
        uint32 length;
        qor::String text;
    };
    static constexpr size_t kMaxIds = 64;
    pz::vector<TKnown> m_Known;
};

// What one request's handler keeps: a reference of the caller's list and the parser.
struct TReply : pzAlloc {
    TReply(const CService& service, CService::EReply kind, TResults& results)
        : m_pService(&service), m_nKind(kind), m_pResults(&results)
    {
        results.AddRef();
    }
    ~TReply() { m_pResults->Release(); }
    TReply(const TReply&) = delete;
    TReply& operator=(const TReply&) = delete;

    const CService* m_pService;
    CService::EReply m_nKind;
    TResults* m_pResults;
    pz::JsonToVariant m_Parser;
    unsigned long m_nBytes = 0;
    TIdTexts m_Ids;
};

// Times hold microseconds in 64 bits: seconds beyond what they can hold keep the nearest they can.
constexpr int64 kMaxSeconds = INT64_MAX / 1000000;

long Milliseconds(int64 seconds)
{
    return long(seconds < -kMaxSeconds ? -kMaxSeconds : seconds > kMaxSeconds ? kMaxSeconds : seconds) * 1000l;
}

// Room for more items at once: a long reply would otherwise move its records again and again.
template <class T> void Reserve(qor::IList<T>& list, size_t more)
{
    std::vector<typename qor::IList<T>::Item>& items = list.ToStd();
    if (items.capacity() - items.size() < more)
        items.reserve(items.size() + more);
}

bool Missing(const pz::Variant& value) { return value.GetType() == pz::Variant::vtEmpty; }

bool ReadCoordinates(const pz::Variant& element, qor::weather::LocationForecast& location)
{
    const pz::Variant& latitude = element.find("latitude");
    if (Missing(latitude))
        return false;
    const pz::Variant& longitude = element.find("longitude");
    if (Missing(longitude))
        return false;
    qor::ICoordinates* coord = location.coord.get();
    if (!coord)
        return false;
    coord->SetLatitude(latitude.get<double>());
    coord->SetLongitude(longitude.get<double>());
    return true;
}

// One condition object appended to the location's forecast.
bool ReadConditions(const pz::Variant& object, qor::weather::LocationForecast& location, TIdTexts& ids)
{
    qor::IList<qor::weather::Conditions>* forecast = location.forecast.get();
    qor::weather::Conditions* conditions = forecast ? forecast->AppendItem() : nullptr;
    if (!conditions)
        return false;
    const pz::Variant& date = object.find("date");
    if (Missing(date))
        return false;
    qor::ITime* stamp = conditions->stamp.get();
    if (!stamp)
        return false;
    const unsigned long seconds = date.get<unsigned long>();
    stamp->FromInt(Milliseconds(seconds > uint64(kMaxSeconds) ? kMaxSeconds : int64(seconds)));
    const pz::Variant& id = object.find("WeatherConditions");
    if (Missing(id))
        return false;
    // A string id is read in place; another kind takes its text form.
    const pz::StringA* idText = id.GetStr();
    conditions->type = idText ? ids.Get(*idText) : ids.Get(id.get<pz::StringA>());
    conditions->description = conditions->type;
    const pz::StringA* daylight = object.find("daylight").GetStr();
    conditions->daylight = !daylight                                  ? 0
                           : std::strcmp(daylight->GetPtr(), "day") == 0   ? 1
                           : std::strcmp(daylight->GetPtr(), "night") == 0 ? 2
                                                                           : 0;
    // The map keeps its keys in byte order: the parameters come out in that order.
    const pz::Variant::TMap* parameters = object.find("parameters").GetMap();
    qor::IList<qor::weather::Parameter>* params = parameters ? conditions->params.get() : nullptr;
    if (!params)
        return false;
    Reserve(*params, parameters->size());
    for (const auto& member : *parameters) {
        qor::weather::Parameter* parameter = params->AppendItem();
        if (!parameter)
            return false;
        parameter->type = ids.Get(member.first);
        parameter->value = member.second.get<double>();
    }
    return true;
}

qor::EUnitSystem UnitSystem(const char* unit)
{
    if (std::strcmp(unit, "imperial") == 0)
        return qor::EImperialUK;
    if (std::strcmp(unit, "imperial_us") == 0)
        return qor::EImperialUS;
    return qor::EMetric;
}

int RouteReply(const pz::Variant& root, TResults& results, TIdTexts& ids)
{
    const pz::Variant::TList* points = root.find("Weather route").GetList();
    if (!points)
        return -1;
    Reserve(results, points->size());
    for (const pz::Variant& element : *points) {
        qor::weather::LocationForecast* location = results.AppendItem();
        if (!location || !ReadCoordinates(element, *location) || !ReadConditions(element, *location, ids))
            return -1;
    }
    return 0;
}

} // namespace

bool CService::ParseWeatherResponse(const pz::Variant& positions, const char* conditionsKey, TResults& results) const
{
    const pz::Variant::TList* list = positions.GetList();
    if (!list)
        return false;
    TIdTexts ids;
    Reserve(results, list->size());
    for (const pz::Variant& element : *list) {
        qor::weather::LocationForecast* location = results.AppendItem();
        if (!location)
            return false;
        const pz::Variant& updated = element.find("UpdateTime");
        qor::ITime* time = Missing(updated) ? nullptr : location->updated.get();
        if (!time)
            return false;
        time->FromInt(Milliseconds(updated.get<long>()));
        if (!ReadCoordinates(element, *location))
            return false;
        const pz::Variant& conditions = element.find(conditionsKey);
        if (Missing(conditions))
            return false;
        if (const pz::Variant::TList* each = conditions.GetList()) {
            if (qor::IList<qor::weather::Conditions>* forecast = location->forecast.get())
                Reserve(*forecast, each->size());
            for (const pz::Variant& object : *each)
                if (!ReadConditions(object, *location, ids))
                    return false;
        } else if (!ReadConditions(conditions, *location, ids)) {
            return false;
        }
    }
    return true;
}

void CService::Fill(TResults& results, const pz::StringA& unit) const
{
    if (const CResource* resource = Loaded())
        resource->FillResourceData(results, UnitSystem(unit.GetPtr()));
}

CService::TDataHandler CService::MakeDataHandler(EReply kind, TResults& results) const
{
    const pz::shared_ptr<TReply> reply = pz::make_shared<TReply>(*this, kind, results);
    if (!reply)
        return TDataHandler();
    return TDataHandler([reply](const unsigned char* data, unsigned int size) -> int {
        TReply& r = *reply;
        pz::StringA error;
        if (data) {
            r.m_nBytes += size;
            if (r.m_nBytes > kMaxReplyBytes)
                return -1;
            return r.m_Parser.Parse(data, size, error) ? 0 : -15;
        }
        const pz::Variant root = r.m_Parser.Finish(error);
        if (!root.GetMap())
            return -1;
        TResults& results = *r.m_pResults;
        if (r.m_nKind == eRoute) {
            if (RouteReply(root, results, r.m_Ids) != 0)
                return -1;
            const pz::StringA* unit = root.find("unit").GetStr();
            r.m_pService->Fill(results, unit ? *unit : pz::StringA("metric"));
            return 0;
        }
        const char* positionsKey = r.m_nKind == eDaily    ? "Daily forecast"
                                   : r.m_nKind == eHourly ? "Hourly forecast"
                                                          : "CurrentWeather";
        const char* conditionsKey = r.m_nKind == eDaily    ? "dailyWeatherParameters"
                                    : r.m_nKind == eHourly ? "hourlyWeatherParameters"
                                                           : "CurrentParameters";
        const pz::Variant& positions = root.find(positionsKey);
        if (Missing(positions) || !r.m_pService->ParseWeatherResponse(positions, conditionsKey, results))
            return -1;
        const pz::StringA* unit = root.find("unit").GetStr();
        if (!unit)
            return -1;
        r.m_pService->Fill(results, *unit);
        return 0;
    });
}

} // namespace weather
} // namespace qorImpl
