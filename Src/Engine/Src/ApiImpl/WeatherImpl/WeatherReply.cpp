// The weather replies: each chunk goes straight into an incremental JSON parser. Each element of
// the root's position array becomes records as soon as it is complete and leaves the parser's tree,
// so the tree holds one position at a time however long the reply; the records wait aside until
// the end, where a whole document of one of the four shapes appends them to the caller's list and
// they are completed from the weather resource.
#include <Engine/ApiImpl/WeatherServiceImpl.h>

#include <Engine/ApiImpl/WeatherResource.h>
#include <API/SdkSettings.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Platform/JSON/JsonToVariant.h>
#include <Platform/JSON/YajlParser.h>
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

// One element of a current, daily or hourly position array appended to results.
bool ReadPosition(const pz::Variant& element, const char* conditionsKey, TResults& results, TIdTexts& ids)
{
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
        return true;
    }
    return ReadConditions(conditions, *location, ids);
}

// One element of a route reply's array: a position with its one condition.
bool ReadRoutePoint(const pz::Variant& element, TResults& results, TIdTexts& ids)
{
    qor::weather::LocationForecast* location = results.AppendItem();
    return location && ReadCoordinates(element, *location) && ReadConditions(element, *location, ids);
}

const char* PositionsKey(CService::EReply kind)
{
    switch (kind) {
    case CService::eRoute: return "Weather route";
    case CService::eDaily: return "Daily forecast";
    case CService::eHourly: return "Hourly forecast";
    default: return "CurrentWeather";
    }
}

// Null for a route reply, whose elements are the conditions themselves.
const char* ConditionsKey(CService::EReply kind)
{
    switch (kind) {
    case CService::eRoute: return nullptr;
    case CService::eDaily: return "dailyWeatherParameters";
    case CService::eHourly: return "hourlyWeatherParameters";
    default: return "CurrentParameters";
    }
}

// What one request's handler keeps: a reference of the caller's list, the parser, the tree it
// builds and the records of the positions decoded so far. The parser's events build the tree as a
// whole document would (the tree keeps every rule and refusal of the foundation's reader); each
// element of the position array, once complete, is decoded and taken out of the tree again.
class TReply : public pz::YajlParser::IYajlListener, public pzAlloc {
public:
    TReply(const CService& service, CService::EReply kind, TResults& results)
        : m_pService(&service), m_nKind(kind), m_pPositionsKey(PositionsKey(kind)),
          m_nPositionsKeyLength(std::strlen(m_pPositionsKey)), m_pConditionsKey(ConditionsKey(kind)),
          m_pResults(&results), m_Parser(this)
    {
        results.AddRef();
    }
    ~TReply() override { m_pResults->Release(); }
    TReply(const TReply&) = delete;
    TReply& operator=(const TReply&) = delete;

    // A chunk: 0 while the text so far is JSON, -15 otherwise, -1 past the size bound.
    int Chunk(const unsigned char* data, unsigned int size)
    {
        m_nBytes += size;
        if (m_nBytes > CService::kMaxReplyBytes)
            return -1;
        return m_Parser.Parse(data, size, false) ? 0 : -15;
    }
    // The end of the reply: its records appended to the caller's list; 0 with the unit text they
    // are to be completed with, or -1.
    int End(pz::StringA& unit);
    const CService& Service() const { return *m_pService; }
    TResults& Results() const { return *m_pResults; }

    bool NullVal() override { return m_Tree.NullVal() && Placed(); }
    bool BoolVal(bool value) override { return m_Tree.BoolVal(value) && Placed(); }
    bool IntVal(long value) override { return m_Tree.IntVal(value) && Placed(); }
    bool DoubleVal(double value) override { return m_Tree.DoubleVal(value) && Placed(); }
    bool StringVal(const char* text, unsigned long length) override
    {
        return m_Tree.StringVal(text, length) && Placed();
    }
    bool StartMap() override
    {
        if (!m_Tree.StartMap())
            return false;
        ++m_nDepth;
        return true;
    }
    bool MapKey(const char* text, unsigned long length) override
    {
        if (!m_Tree.MapKey(text, length))
            return false;
        // A key at depth 1 is one of the root object's.
        if (m_nDepth == 1)
            m_bPositionsKey = length == m_nPositionsKeyLength && std::memcmp(text, m_pPositionsKey, length) == 0;
        return true;
    }
    bool EndMap() override
    {
        if (!m_Tree.EndMap())
            return false;
        --m_nDepth;
        return Placed();
    }
    bool StartArray() override
    {
        if (!m_Tree.StartArray())
            return false;
        // An array opened in the root object under the kind's key is the position array.
        if (++m_nDepth == 2 && m_bPositionsKey)
            m_bInPositions = true;
        return true;
    }
    bool EndArray() override
    {
        if (!m_Tree.EndArray())
            return false;
        if (m_nDepth-- == 2)
            m_bInPositions = false;
        return Placed();
    }

private:
    // After a value was placed in the tree: a complete element of the position array is decoded
    // (until one fails, as the whole array would have stopped there) and leaves the tree.
    bool Placed()
    {
        if (!m_bInPositions || m_nDepth != 2)
            return true;
        pz::Variant::TList* positions = m_Tree.getCurrentList();
        if (!positions || positions->empty())
            return true;
        if (!m_bFailed)
            m_bFailed = !(m_pConditionsKey ? ReadPosition(positions->back(), m_pConditionsKey, m_Records, m_Ids)
                                           : ReadRoutePoint(positions->back(), m_Records, m_Ids));
        positions->pop_back();
        return true;
    }
    // The records taken over by the caller's list in their order; false when it refused one.
    bool HandOver();

    const CService* m_pService;
    CService::EReply m_nKind;
    const char* m_pPositionsKey;
    size_t m_nPositionsKeyLength;
    const char* m_pConditionsKey;
    TResults* m_pResults;
    pz::JsonToVariantConverter m_Tree;
    // After the tree, so that it goes first: it releases an unfinished document, calling no listener.
    pz::YajlParser m_Parser;
    CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast> m_Records;
    TIdTexts m_Ids;
    unsigned long m_nBytes = 0;
    // Open containers; whether the root's last key was the kind's, and whether the position
    // array is the open container at depth 2.
    size_t m_nDepth = 0;
    bool m_bPositionsKey = false;
    bool m_bInPositions = false;
    // An element could not be decoded: later ones are only taken out.
    bool m_bFailed = false;
};

bool TReply::HandOver()
{
    std::vector<qor::weather::LocationForecast>& records = m_Records.ToStd();
    Reserve(*m_pResults, records.size());
    bool all = true;
    for (qor::weather::LocationForecast& record : records) {
        qor::weather::LocationForecast* slot = m_pResults->AppendItem();
        if (!slot) {
            all = false;
            break;
        }
        *slot = std::move(record);
    }
    m_Records.RemoveAll();
    return all;
}

int TReply::End(pz::StringA& unit)
{
    if (!m_Parser.Parse(nullptr, 0, true))
        return -1;
    const pz::Variant& root = m_Tree.GetRoot();
    // Records of a document that lacks the position array cannot exist: nothing was taken out.
    if (!root.GetMap() || !root.find(m_pPositionsKey).GetList())
        return -1;
    if (!HandOver() || m_bFailed)
        return -1;
    const pz::StringA* text = root.find("unit").GetStr();
    if (text)
        unit = *text;
    else if (m_nKind == CService::eRoute)
        unit = "metric";
    else
        return -1;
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
    for (const pz::Variant& element : *list)
        if (!ReadPosition(element, conditionsKey, results, ids))
            return false;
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
        if (data)
            return reply->Chunk(data, size);
        pz::StringA unit;
        const int result = reply->End(unit);
        if (result == 0)
            reply->Service().Fill(reply->Results(), unit);
        return result;
    });
}

} // namespace weather
} // namespace qorImpl
