// The weather service against a loopback weather server: the checks of each question, the queries
// it sends, the request through the pool, completion on the API thread, cancelling, the limits
// and the replies' decoding into the public records.
#include "WeatherServiceFixture.h"
#include "support/CaptureLog.h"
#include "support/CommaLocale.h"
#include "support/PlatformFixture.h"
#include "support/WeatherReplies.h"

#include <Platform/Alloc/MemMgr.h>
#include <ResourceWriter/WeatherWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace WeatherServiceThreads_test {

using qorImpl::weather::CService;
using qortest::WeatherCoords;
using qortest::WeatherPoints;
using qortest::WeatherProgress;
using qortest::WeatherResults;
using qortest::WeatherText;

// A reply with one position: Light rain, Temperature 11.25 and WindSpeed 3.5 in metric units. The
// tests compare its decoded form in full, so a change to the reply must be carried into their
// expected summaries.
const char* const kCurrent = qortest::WeatherCurrentReply();

// One line per record: "updated lat,lon|" then per condition "type/stamp/daylight/description:"
// and its parameters "id=value(name;unit)".
std::string Summary(const qor::IList<qor::weather::LocationForecast>& results)
{
    // Unset parts have their own marks, so a half-filled record can be told from a whole one: "-"
    // for a missing or invalid time, "none|" for missing coordinates, and nothing at all for a
    // missing list. An untouched record therefore reads "- none|".
    std::string out;
    for (int i = 0; i < results.GetCount(); ++i) {
        const qor::weather::LocationForecast* l = results.GetItem(i);
        const qor::ITime* updated = l->updated.getConst();
        // The number is in milliseconds: an UpdateTime of 1 in a reply shows as 1000 here.
        out += (updated && updated->IsValid() ? std::to_string(updated->AsInt()) : std::string("-")) + " ";
        char coord[64] = "none|";
        if (l->coord->HasCoordinates())
            std::snprintf(coord, sizeof coord, "%.5f,%.5f|", l->coord->GetLatitude(), l->coord->GetLongitude());
        out += coord;
        const qor::IList<qor::weather::Conditions>* f = l->forecast.getConst();
        for (int k = 0; f && k < f->GetCount(); ++k) {
            const qor::weather::Conditions* c = f->GetItem(k);
            out += WeatherText(c->type) + "/" + std::to_string(c->stamp->AsInt()) + "/" + std::to_string(c->daylight) +
                   "/" + WeatherText(c->description) + ":";
            const qor::IList<qor::weather::Parameter>* p = c->params.getConst();
            for (int n = 0; p && n < p->GetCount(); ++n) {
                const qor::weather::Parameter* q = p->GetItem(n);
                char value[32];
                // The format drops trailing zeros, so 11.25 stays "11.25" and 50.0 becomes "50",
                // which is how the expected texts are written.
                std::snprintf(value, sizeof value, "%g", q->value);
                out += WeatherText(q->type) + "=" + value + "(" + WeatherText(q->name) + ";" + WeatherText(q->unit) + ")";
            }
            out += ";";
        }
        out += "\n";
    }
    return out;
}

class WeatherService : public qortest::WeatherServiceTest {
protected:
    // Feeds document to a handler of kind in pieces of step bytes, then ends it.
    int Decode(CService::EReply kind, const std::string& document, WeatherResults& results, size_t step = 5)
    {
        // The resource is loaded by hand because the handler is used here without a question, and
        // the questions are what would otherwise load it. The handler completes the records with
        // texts from the resource.
        EXPECT_TRUE(m_pService->InitResource());
        const CService::TDataHandler handler = m_pService->MakeDataHandler(kind, results);
        for (size_t at = 0; at < document.size(); at += step) {
            // The last piece may be shorter than step. Small pieces split keys, numbers and
            // strings in the middle, so the decoder has to carry its state from call to call.
            const std::string piece = document.substr(at, step);
            // A result other than 0 ends the feeding at once, and the end call below is then not
            // made.
            const int r = handler(reinterpret_cast<const unsigned char*>(piece.data()), unsigned(piece.size()));
            if (r != 0)
                return r;
        }
        // The null piece of length 0 marks the end of the document. Faults that show only when the
        // text is over, such as a missing unit or a cut reply, come out of this call; for an empty
        // document it is the only call made.
        return handler(nullptr, 0);
    }
    // Asks for the current conditions at (48.85837, 2.29448) and waits for the completion.
    std::string AskCurrent(WeatherResults& results, WeatherProgress& progress)
    {
        WeatherCoords coords;
        Add(coords, 48.85837, 2.29448);
        // EXPECT is used instead of ASSERT because the function returns a value. The result is the
        // last event heard, for example "complete 0", so callers can compare the result code as
        // text.
        EXPECT_EQ(m_pService->GetCurrent(coords, results, Listen(progress)), 0);
        EXPECT_TRUE(Completes(progress));
        const std::vector<std::string> e = progress.Events();
        return e.empty() ? std::string() : e.back();
    }
};

TEST_F(WeatherService, ChecksRefuseInOrderAndSendNothing)
{
    WeatherResults results;
    WeatherProgress progress;
    const auto l = Listen(progress);
    const qor::Listener<qor::IProgressListener> none;
    std::weak_ptr<qor::FunctionalProgressListener> gone;
    qor::Listener<qor::IProgressListener> expired;
    {
        // The owner lives just inside this block. After it, the listener still exists but what it
        // points to is gone, which the service must treat like an empty listener.
        const auto held = qor::FunctionalProgressListener::produce([](int, qor::String) {});
        expired = qor::Listener<qor::IProgressListener>(held);
    }
    // The fixture's resource allows 200 positions, so 201 is the smallest count that is refused.
    const WeatherCoords empty, one = Coords(1), limit = Coords(200), over = Coords(201);
    const WeatherPoints noPoints, overPoints = Points(201);
    // Missing input gives -15 and a passed limit gives -12. Rows with two faults at once fix the
    // order of the checks: 11 days with an empty listener is -15 and not -12, so the listener is
    // looked at before the limits. The same 11 days with a good listener is -12.
    const struct {
        const char* what;
        std::function<int()> ask;
        int expected;
    } cases[] = {
        {"current, no positions", [&] { return m_pService->GetCurrent(empty, results, l); }, -15},
        {"current, no positions before no listener", [&] { return m_pService->GetCurrent(empty, results, none); }, -15},
        {"current, empty listener", [&] { return m_pService->GetCurrent(one, results, none); }, -15},
        {"current, expired listener", [&] { return m_pService->GetCurrent(one, results, expired); }, -15},
        {"current, listener before limit", [&] { return m_pService->GetCurrent(over, results, none); }, -15},
        {"current, 201 positions", [&] { return m_pService->GetCurrent(over, results, l); }, -12},
        {"route, no points", [&] { return m_pService->GetForecast(noPoints, results, l); }, -15},
        {"route, empty listener", [&] { return m_pService->GetForecast(overPoints, results, none); }, -15},
        {"route, 201 points", [&] { return m_pService->GetForecast(overPoints, results, l); }, -12},
        {"daily, 0 days", [&] { return m_pService->GetDailyForecast(0, one, results, l); }, -15},
        {"daily, no positions", [&] { return m_pService->GetDailyForecast(1, empty, results, l); }, -15},
        {"daily, empty listener", [&] { return m_pService->GetDailyForecast(11, one, results, none); }, -15},
        {"daily, 11 days", [&] { return m_pService->GetDailyForecast(11, one, results, l); }, -12},
        {"daily, 201 positions", [&] { return m_pService->GetDailyForecast(10, over, results, l); }, -12},
        {"hourly, -1 hours", [&] { return m_pService->GetHourlyForecast(-1, one, results, l); }, -15},
        {"hourly, no positions", [&] { return m_pService->GetHourlyForecast(1, empty, results, l); }, -15},
        {"hourly, 241 hours", [&] { return m_pService->GetHourlyForecast(241, one, results, l); }, -12},
        {"hourly, 201 positions", [&] { return m_pService->GetHourlyForecast(240, over, results, l); }, -12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ask(), c.expected);
    }
    // A completion queued by mistake would be delivered by this tick, so the check for no events
    // means something only after it.
    Tick();
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_EQ(results.GetCount(), 0);
}

TEST_F(WeatherService, LimitsPassAtTheirValuesAndTheRouteCalculationHasNone)
{
    // A 404 completes with 0 and no records, so the requests can run their full course without a
    // body that fits each question.
    for (const char* path : {"CurrentWeather", "HourlyWeather", "DailyWeather", "WeatherRoute"})
        m_Server.Reply(std::string("/w/Weather/v1/") + path, 404, "");
    WeatherResults results;
    const WeatherCoords limit = Coords(200), one = Coords(1);
    // More than the 200 allowed, so the row with these points passes only because its last
    // argument, false, switches the limit off.
    const WeatherPoints points = Points(250);
    const struct {
        const char* what;
        std::function<int(WeatherProgress&)> ask;
    } cases[] = {
        {"200 positions", [&](WeatherProgress& p) { return m_pService->GetCurrent(limit, results, Listen(p)); }},
        {"240 hours at 200 positions",
         [&](WeatherProgress& p) { return m_pService->GetHourlyForecast(240, limit, results, Listen(p)); }},
        {"10 days", [&](WeatherProgress& p) { return m_pService->GetDailyForecast(10, one, results, Listen(p)); }},
        {"250 route points unlimited",
         [&](WeatherProgress& p) { return m_pService->GetForecast(points, results, Listen(p), false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh listener for each case, so that the exact list of its events can be compared.
        WeatherProgress p;
        ASSERT_EQ(c.ask(p), 0);
        ASSERT_TRUE(Completes(p));
        EXPECT_EQ(p.Events(), (std::vector<std::string>{"start", "complete 0"}));
    }
    ASSERT_EQ(m_Server.RequestCount(), 4u);
    const std::string route = Targets().back();
    // In the query each point ends with a semicolon, so counting them shows that all 250 points
    // were sent and none was cut off at the limit.
    EXPECT_EQ(std::count(route.begin(), route.end(), ';'), 250);
    EXPECT_EQ(results.GetCount(), 0);
}

TEST_F(WeatherService, AMissingResourceRefusesEveryQuestionAndLogsEachTime)
{
    // The service from SetUp has not loaded anything yet, so removing the file now makes its first
    // use fail.
    RemoveResource();
    qortest::ScopedCaptureLog log;
    WeatherResults results;
    WeatherProgress progress;
    const WeatherCoords one = Coords(1);
    EXPECT_EQ(m_pService->GetCurrent(one, results, Listen(progress)), -36);
    EXPECT_EQ(m_pService->GetForecast(Points(1), results, Listen(progress)), -36);
    EXPECT_EQ(m_pService->GetDailyForecast(1, one, results, Listen(progress)), -36);
    EXPECT_EQ(m_pService->GetHourlyForecast(1, one, results, Listen(progress)), -36);
    // Without a resource the limits and the conditions have no error code to return; they answer 0
    // and an empty list instead.
    EXPECT_EQ(m_pService->GetMaxCoordinatesPerRequest(), 0);
    EXPECT_EQ(m_pService->GetMaxDayForDailyForecast(), 0);
    EXPECT_EQ(m_pService->GetMaxHoursForHourlyForecast(), 0);
    EXPECT_EQ(m_pService->GetAllConditions().forecast->GetCount(), 0);
    const std::vector<qortest::LogLine> lines =
        log.Matching("<SDK><qorImpl::weather::CService::InitResource> Error init weather resourtce");
    // Four questions, three limits and the list of conditions make eight calls with one line each.
    // A failed load is not remembered, otherwise a single line would be found.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_EQ(lines[0].text.rfind("E/SDK", 0), 0u) << lines[0].text;
    // The next call tries again from the start.
    WriteResource(qortest::WeatherFixture());
    EXPECT_EQ(m_pService->GetMaxCoordinatesPerRequest(), 200);
    Tick();
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

TEST_F(WeatherService, LimitsConditionsLanguageAndStatisticsComeFromTheResource)
{
    EXPECT_EQ(m_pService->GetMaxCoordinatesPerRequest(), 200);
    EXPECT_EQ(m_pService->GetMaxDayForDailyForecast(), 10);
    EXPECT_EQ(m_pService->GetMaxHoursForHourlyForecast(), 240);
    // Another file for a service that has loaded nothing yet.
    m_pService = std::make_unique<CService>();
    // The values differ from the defaults of 200, 10 and 240, so the checks below can tell that
    // the limits are read from the file.
    resourcewriter::TWeather w = qortest::WeatherFixture();
    w.positions = 50, w.days = 5, w.hours = 48;
    w.languages.push_back({"fra", qortest::WeatherTexts(w, "fra"), ""});
    WriteResource(w);
    // Not loaded yet: a language change loads nothing (a broken file would not be noticed).
    {
        qortest::ScopedCaptureLog log;
        // With the file gone, an attempt to load would leave an error in the log. An empty log
        // therefore shows that the language change did not touch the resource; the file is then
        // written again for the first real use.
        RemoveResource();
        m_pService->LanguageChanged();
        EXPECT_TRUE(log.Matching("Error init weather resourtce").empty());
        WriteResource(w);
    }
    EXPECT_EQ(m_pService->GetMaxCoordinatesPerRequest(), 50);
    EXPECT_EQ(m_pService->GetMaxDayForDailyForecast(), 5);
    EXPECT_EQ(m_pService->GetMaxHoursForHourlyForecast(), 48);
    const qor::weather::LocationForecast all = m_pService->GetAllConditions();
    // The day and the night entry of each condition.
    ASSERT_EQ(all.forecast->GetCount(), 4);
    // The list does not follow the order of the file: the fixture names Light rain first, yet
    // Clear stands at the front.
    EXPECT_EQ(WeatherText(all.forecast->GetItem(0)->description), "eng Clear");

    // Loaded: a language change reads the texts of the new language.
    m_pRegistry->m_UILanguage = pz::TLanguageCode("fra", pz::TLanguageCode::eNormalizeResource);
    // Setting the language in the registry changes nothing by itself. The texts already loaded
    // stay until LanguageChanged is called, which is why the same question is asked before and
    // after that call.
    EXPECT_EQ(WeatherText(m_pService->GetAllConditions().forecast->GetItem(0)->description), "eng Clear");
    m_pService->LanguageChanged();
    EXPECT_EQ(WeatherText(m_pService->GetAllConditions().forecast->GetItem(0)->description), "fra Clear");

    // The pointer returned is of a base type, so the cast also checks what kind of object stands
    // behind it. The check at the end shows that the service is its own statistics object, so the
    // pointer is valid just as long as the service.
    const auto* statistics = dynamic_cast<const qorImpl::TOffboardDataTransferStatistics*>(
        m_pService->GetTransferStatistics());
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->GetServiceGroup(), 20u);
    EXPECT_EQ(dynamic_cast<const CService*>(statistics), m_pService.get());
}

TEST_F(WeatherService, QueriesCarryPositionsTimesDaysHoursAndUnits)
{
    WeatherResults results;
    WeatherProgress p;
    WeatherCoords two;
    Add(two, 12.345678, -2.5);
    // These values probe the rounding to five decimals: -0.000004 becomes -0.00000 and keeps its
    // sign, and 179.999996 is rounded up to 180.00000.
    Add(two, -0.000004, 179.999996);
    WeatherPoints points;
    // The offsets are added to the clock of 1000000 seconds, so the route query carries 1000000
    // and 1003600. The distance of 99 set below does not appear in it.
    for (int32_t offset : {0, 3600}) {
        qor::TimeDistanceCoordinate t;
        t.coordinates = qor::Coordinates(12.345678, 1.0);
        t.distance = 99;
        t.time = offset;
        points.AppendItem(t);
    }
    // The fixture's clock: 10^6 s after 1970.
    const struct {
        qor::EUnitSystem unit;
        std::function<int()> ask;
        std::string target;
    } cases[] = {
        {qor::EMetric, [&] { return m_pService->GetCurrent(two, results, Listen(p)); },
         "/Weather/v1/CurrentWeather?coords={12.34568,-2.50000;-0.00000,180.00000;}&details=1&unit=metric"},
        {qor::EImperialUK, [&] { return m_pService->GetForecast(points, results, Listen(p)); },
         "/Weather/v1/WeatherRoute?coords={12.34568,1.00000,1000000;12.34568,1.00000,1003600;}&unit=imperial"},
        {qor::EImperialUS, [&] { return m_pService->GetDailyForecast(3, two, results, Listen(p)); },
         "/Weather/v1/DailyWeather?coords={12.34568,-2.50000;-0.00000,180.00000;}&noDays=3&unit=imperial_us"},
        {qor::EUnitSystem(7), [&] { return m_pService->GetHourlyForecast(24, two, results, Listen(p)); },
         "/Weather/v1/HourlyWeather?coords={12.34568,-2.50000;-0.00000,180.00000;}&noHours=24&details=1&unit=metric"},
    };
    // In this locale the decimal separator is a comma. A query formatted by the thread's locale
    // would read 12,34568 and mix with the comma between latitude and longitude.
    const locale_t comma = qortest::CommaLocale();
    ASSERT_NE(comma, nullptr) << "localedef is needed for the comma locale";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        m_pRegistry->m_pSettings->SetUnitSystem(c.unit);
        // The server counts over the whole test, so each case compares with the count before its
        // own question.
        const size_t before = m_Server.RequestCount();
        {
            // The locale covers just the call that builds the query, on this thread. It is taken
            // back before the comparisons and the waiting.
            std::unique_ptr<qortest::ScopedThreadLocale> scoped;
            if (comma)
                scoped = std::make_unique<qortest::ScopedThreadLocale>(comma);
            ASSERT_EQ(c.ask(), 0);
        }
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == before + 1; }));
        EXPECT_EQ(Targets().back(), c.target);
        // The same listener serves all cases. Its newest event is the "start" of this request, so
        // the completion of the case before is not mistaken for this one.
        EXPECT_TRUE(Completes(p));
    }
}

// The statistics hook of a service that also keeps what the pool tells it of each request.
class HookedService : public CService {
public:
    // The lock is needed because the pool and the test may use the list from different threads.
    // The override does not pass the call on to CService.
    void NewRequestInfo(size_t, uint32 type, size_t, const char*, const char* details) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Seen.push_back(std::to_string(type) + " " + details);
    }
    std::vector<std::string> Seen()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Seen;
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Seen;
};

TEST_F(WeatherService, RequestsGoUnderTheWeatherTypeWithTheListenerAsTagAndTheServiceAsHook)
{
    // The service is exchanged before the first question, so that all requests of the test carry
    // the new object as their hook.
    m_pService = std::make_unique<HookedService>();
    auto* hooked = static_cast<HookedService*>(m_pService.get());
    // A server that does not answer keeps the request running for as long as the test looks into
    // the pool.
    m_Server.Silent("/w/Weather/v1/CurrentWeather");
    WeatherResults results;
    WeatherProgress p;
    ASSERT_EQ(m_pService->GetCurrent(Coords(1), results, Listen(p)), 0);
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    ASSERT_TRUE(qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(pool) == 1; }));
    const auto running = pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, 0x14000000u);
    ASSERT_EQ(running.size(), 1u);
    // The tag is the address of the listener object itself and not of the handle made by Listen.
    // That is what lets Cancel find a request through a newly made handle.
    EXPECT_EQ(running[0].first, reinterpret_cast<size_t>(&p));
    const auto transfers = pz::HTTPConnectionPoolProbe::RunningTransfers(pool, 0x14000000u);
    ASSERT_EQ(transfers.size(), 1u);
    // The cast to the base matters: the ITransfer part may lie at another address than the service
    // as a whole, and it is the base pointer that the pool keeps.
    EXPECT_EQ(transfers[0], static_cast<const pz::HTTPConnectionPool::ITransfer*>(m_pService.get()));
    m_pService->Cancel(Listen(p));
    Settle();

    m_Server.Reply("/w/Weather/v1/CurrentWeather", 404, "");
    m_Server.Reply("/w/Weather/v1/WeatherRoute", 404, "");
    m_Server.Reply("/w/Weather/v1/HourlyWeather", 404, "");
    m_Server.Reply("/w/Weather/v1/DailyWeather", 404, "");
    WeatherProgress a, b, c;
    // The questions are asked one after the other, each waiting for its completion, so the order
    // of the hook's entries is fixed.
    ASSERT_EQ(m_pService->GetForecast(Points(1), results, Listen(a)), 0);
    ASSERT_TRUE(Completes(a));
    ASSERT_EQ(m_pService->GetHourlyForecast(1, Coords(1), results, Listen(b)), 0);
    ASSERT_TRUE(Completes(b));
    ASSERT_EQ(m_pService->GetDailyForecast(1, Coords(1), results, Listen(c)), 0);
    ASSERT_TRUE(Completes(c));
    const std::string type = std::to_string(0x14000000u);
    // There are four entries for three completed questions: the first belongs to the cancelled
    // request for the current conditions, which the hook is told of as well.
    EXPECT_EQ(hooked->Seen(), (std::vector<std::string>{type + " Current on coord", type + " Forecast on coord & stamp",
                                                        type + " Hourly forecast on coord",
                                                        type + " Daily forecast on coord"}));
}

TEST_F(WeatherService, CompletionComesOnceOnTheApiThreadAfterTheListIsFilled)
{
    m_Server.Reply("/w/Weather/v1/CurrentWeather", 200, kCurrent, {}, "application/json");
    WeatherResults results;
    // Records already in the list stay, and are filled again from the resource.
    qor::weather::LocationForecast kept;
    qor::weather::Conditions rain;
    // Just the type is set. The missing description has to come from the resource when the reply
    // is completed, which gives "eng Light rain" in the first line expected below.
    rain.type = qor::String("Light rain");
    kept.forecast.get()->AppendItem(rain);
    results.AppendItem(kept);
    results.AppendItem(qor::weather::LocationForecast());
    std::string seenAtCompletion;
    class Filled : public WeatherProgress {
    public:
        void notifyComplete(int result, qor::String hint) override
        {
            // The list is read before the base records the completion, so the text shows the state
            // the listener finds when it is called and not what might be added later.
            m_At = Summary(*m_pResults);
            WeatherProgress::notifyComplete(result, hint);
        }
        WeatherResults* m_pResults = nullptr;
        std::string m_At;
    } progress;
    progress.m_pResults = &results;
    WeatherCoords coords;
    Add(coords, 48.85837, 2.29448);
    ASSERT_EQ(m_pService->GetCurrent(coords, results, Listen(progress)), 0);
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"start"});
    // The completion waits for the API thread's tick.
    ASSERT_TRUE(qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0 && m_Server.RequestCount() == 1; }));
    // By now the transfer is over. The pause gives a completion that is wrongly delivered from the
    // transfer's thread time to show up before the events are compared again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"start"});
    ASSERT_TRUE(Completes(progress));
    // Further ticks would deliver a second completion if one were queued.
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(progress.Events(), (std::vector<std::string>{"start", "complete 0"}));
    EXPECT_EQ(progress.CompletedOn(), std::vector<std::thread::id>{std::this_thread::get_id()});
    // The two records put in before come first and the new one is appended behind them. The empty
    // one stays empty, since it has no condition to look up.
    const std::string expected =
        "- none|Light rain/0/0/eng Light rain:;\n"
        "- none|\n"
        "1700000000000 48.85837,2.29448|Light rain/1700000100000/1/eng Light rain:"
        "Temperature=11.25(eng Temperature name;eng Temperature metric)"
        "WindSpeed=3.5(eng WindSpeed name;eng WindSpeed metric);\n";
    EXPECT_EQ(progress.m_At, expected);
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/w/Weather/v1/CurrentWeather?coords={48.85837,2.29448;}&details=1&unit=metric");
}

TEST_F(WeatherService, FaultyRepliesCompleteWithTheirResult)
{
    const std::string path = "/w/Weather/v1/CurrentWeather";
    // The first position is whole and the second has no longitude. Both are counted afterwards,
    // because the record of the failing position is already in the list when the fault is found.
    const std::string twoThenBad =
        R"({"CurrentWeather":[{"UpdateTime":1,"latitude":1,"longitude":2,"CurrentParameters":{"date":5,)"
        R"("WeatherConditions":"Clear","parameters":{}}},{"UpdateTime":2,"latitude":3}],"unit":"metric"})";
    // The rows separate the kinds of failure: 404 counts as an answer without records even though
    // a body comes with it, 503 gives -24, text that breaks the JSON rules gives -15, and text
    // that is cut or has the wrong shape gives -1. An empty completion text means that just the
    // sign of the code is checked.
    const struct {
        const char* what;
        std::function<void()> script;
        std::string completion;
        int records;
    } cases[] = {
        {"whole", [&] { m_Server.Reply(path, 200, kCurrent); }, "complete 0", 1},
        {"in chunks", [&] { m_Server.Trickle(path, 1, 0, kCurrent); }, "complete 0", 1},
        {"slow", [&] { m_Server.Delayed(path, 300, kCurrent); }, "complete 0", 1},
        {"404", [&] { m_Server.Reply(path, 404, kCurrent); }, "complete 0", 0},
        {"503", [&] { m_Server.Reply(path, 503, kCurrent); }, "complete -24", 0},
        {"no JSON", [&] { m_Server.Reply(path, 200, "{\"CurrentWeather\":[}"); }, "complete -15", 0},
        {"cut", [&] { m_Server.Reply(path, 200, std::string(kCurrent).substr(0, 60)); }, "complete -1", 0},
        {"wrong shape keeps the records before the fault", [&] { m_Server.Reply(path, 200, twoThenBad); },
         "complete -1", 2},
        {"shorter than announced",
         [&] {
             // The server announces 4000 bytes, sends 20 and gives up at the next call, when
             // offset is above 0. The transfer thus ends before the announced length is reached.
             m_Server.Handle(path, [](const httplib::Request&, httplib::Response& res) {
                 res.set_content_provider(size_t(4000), "application/json",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0)
                                                  return false;
                                              sink.write(kCurrent, 20);
                                              return true;
                                          });
             });
         },
         "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        WeatherResults results;
        WeatherProgress progress;
        const std::string end = AskCurrent(results, progress);
        if (c.completion.empty()) {
            // "complete " has nine characters, so what follows is the number.
            const int code = std::atoi(end.substr(9).c_str());
            EXPECT_LT(code, 0) << end;
        } else {
            EXPECT_EQ(end, c.completion);
        }
        // One start and one completion, however the reply went wrong.
        EXPECT_EQ(progress.Events().size(), 2u);
        EXPECT_EQ(results.GetCount(), c.records) << Summary(results);
    }
}

TEST_F(WeatherService, CancelEndsTheListenersRequestsOnlyOnce)
{
    m_Server.Silent("/w/Weather/v1/CurrentWeather");
    WeatherResults results;
    WeatherProgress running, other;
    ASSERT_EQ(m_pService->GetCurrent(Coords(1), results, Listen(running)), 0);
    // Waiting until the server has seen the request makes sure that the cancelling meets a
    // transfer under way and not one still to be started.
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    // A listener with nothing pending changes nothing.
    m_pService->Cancel(Listen(other));
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(running.Events(), std::vector<std::string>{"start"});
    // The request of the other listener is still in the pool, so cancelling goes by listener and
    // not by service.
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pz::HTTPConnectionPool::Instance(), 0x14000000u).size(),
              1u);
    m_pService->Cancel(Listen(running));
    // Waited for: nothing of the weather type runs any more (its engine's thread may still be on its
    // way out of the transfer, which the pool does not wait for).
    EXPECT_TRUE(
        pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pz::HTTPConnectionPool::Instance(), 0x14000000u).empty());
    // Cancel ends the transfer but does not call the listener itself; the completion with -3 still
    // comes through a tick. A listener must therefore stay alive after Cancel until it has been
    // told.
    ASSERT_TRUE(Completes(running));
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(running.Events(), (std::vector<std::string>{"start", "complete -3"}));
    EXPECT_TRUE(other.Events().empty());
    Settle();
}

TEST_F(WeatherService, WithoutAServiceUrlOrRoomInThePoolNothingIsSent)
{
    WeatherResults results;
    WeatherProgress progress;
    // Null takes the override away, and no services list has come that could name another server.
    // The questions then return -25 before the listener hears a start.
    m_pOnline->SetCustomServiceUrl(qortest::kWeatherService, nullptr);
    EXPECT_EQ(m_pService->GetCurrent(Coords(1), results, Listen(progress)), -25);
    EXPECT_EQ(m_pService->GetForecast(Points(1), results, Listen(progress)), -25);
    EXPECT_EQ(m_pService->GetDailyForecast(1, Coords(1), results, Listen(progress)), -25);
    EXPECT_EQ(m_pService->GetHourlyForecast(1, Coords(1), results, Listen(progress)), -25);
    Tick();
    EXPECT_TRUE(progress.Events().empty());

    // One weather transfer at a time and none waiting: the second is refused after its start.
    m_pOnline->SetCustomServiceUrl(qortest::kWeatherService, m_Server.Url("/w").c_str());
    m_Server.Silent("/w/Weather/v1/CurrentWeather");
    pz::HTTPConnectionPool::Instance()->SetMaxConnections(m_Engines, 1, 0);
    WeatherProgress first, refused;
    ASSERT_EQ(m_pService->GetCurrent(Coords(1), results, Listen(first)), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == 1; }));
    // The refusal is known from the return value alone: the listener has heard its start but gets
    // no completion. A caller that gets a code other than 0 must not wait for one.
    EXPECT_EQ(m_pService->GetCurrent(Coords(1), results, Listen(refused)), -10);
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(refused.Events(), std::vector<std::string>{"start"});
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    // The first request is still waiting for the silent server, and its listener lives on this
    // stack, so it has to be ended here.
    Settle();
}

TEST_F(WeatherService, ARequestThatCannotBeMadeSendsNothing)
{
    // Loading the resource also allocates memory. It is done beforehand so that the failing
    // allocation below falls into the making of the request and not into the loading, which would
    // give another result.
    ASSERT_TRUE(m_pService->InitResource());
    WeatherResults results;
    WeatherProgress progress;
    const WeatherCoords one = Coords(1);
    const WeatherPoints points = Points(1);
    // These two types belong to the overload that the route calculation uses, which takes a plain
    // vector and fills a list of forecasts instead of public records.
    pz::vector<qor::TimeDistanceCoordinate> routePoints;
    routePoints.push_back(qor::TimeDistanceCoordinate());
    CService::TForecastList forecasts;
    const struct {
        const char* what;
        std::function<int()> ask;
    } cases[] = {
        {"current", [&] { return m_pService->GetCurrent(one, results, Listen(progress)); }},
        {"route", [&] { return m_pService->GetForecast(points, results, Listen(progress)); }},
        {"route of the route calculation",
         [&] { return m_pService->GetForecast(routePoints, forecasts, Listen(progress), false); }},
        {"daily", [&] { return m_pService->GetDailyForecast(1, one, results, Listen(progress)); }},
        {"hourly", [&] { return m_pService->GetHourlyForecast(1, one, results, Listen(progress)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is carried out of the block so that the comparison, which may allocate memory
        // itself, runs after the faults are switched off.
        int result = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
            result = c.ask();
        }
        EXPECT_EQ(result, -14);
    }
    Tick();
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

TEST_F(WeatherService, TheRouteCalculationGetsItsForecastsBeforeTheCompletion)
{
    m_Server.Reply("/w/Weather/v1/WeatherRoute", 200,
                   R"({"Weather route":[{"latitude":1,"longitude":2,"date":7,"WeatherConditions":"Clear",)"
                   R"("parameters":{"Temperature":21.5,"Humidity":80}}]})");
    struct TWait {
        // The value 1 means not completed yet: a result is 0 or negative, so the waiting loop can
        // tell them apart.
        std::atomic<int> completion{1};
        CService::TForecastList forecasts;
    };
    // The listener's function holds a share of this object, so the forecasts being filled and the
    // flag stay alive for as long as the listener does.
    const auto wait = std::make_shared<TWait>();
    size_t filled = 0;
    const auto listener = qor::FunctionalProgressListener::produce([wait, &filled](int result, qor::String) {
        // The size is taken before the flag is set, so it is known by the time the loop below sees
        // the completion.
        filled = wait->forecasts.size();
        wait->completion = result;
    });
    const qor::Listener<qor::IProgressListener> handle(listener, true);
    pz::vector<qor::TimeDistanceCoordinate> points;
    points.push_back(qor::TimeDistanceCoordinate());
    points[0].coordinates = qor::Coordinates(1.0, 2.0);
    ASSERT_EQ(m_pService->GetForecast(points, wait->forecasts, handle, true), 0);
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return wait->completion.load() != 1;
    }));
    EXPECT_EQ(wait->completion.load(), 0);
    EXPECT_EQ(filled, 1u);
    ASSERT_EQ(wait->forecasts.size(), 1u);
    ASSERT_EQ(wait->forecasts[0].conditions.size(), 1u);
    const auto& params = wait->forecasts[0].conditions[0].parameters;
    // Humidity comes first although the reply names Temperature first, so the order of the reply
    // is not kept. It also stays in the list although the fixture's resource has no such
    // parameter.
    ASSERT_EQ(params.size(), 2u);
    EXPECT_STREQ(params[0].type.GetPtr(), "Humidity");
    EXPECT_STREQ(params[1].type.GetPtr(), "Temperature");
    // 21.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(params[1].value, 21.5);
}

// Replies of each shape fed to the data handler in small pieces.
TEST_F(WeatherService, RepliesBecomeRecordsCompletedFromTheResource)
{
    const std::string pos = R"("latitude":1.5,"longitude":-2.25)";
    // Seconds become milliseconds, held within the range of a time: 17000000029448 is cut to
    // 9223372036854 seconds and shows as 9223372036854000. Texts are added when the whole reply is
    // good: Clear then reads "eng Clear", while Fog and Rain, unknown to the resource, get empty
    // texts. After a failure the records stay as parsed, with the plain name "Clear" as
    // description and "(;)" for the parameter texts. A reply without a unit fails, except for the
    // route, which counts as metric.
    const struct {
        const char* what;
        CService::EReply kind;
        std::string document;
        int result;
        std::string summary;
    } cases[] = {
        {"current", CService::eCurrent, kCurrent, 0,
         "1700000000000 48.85837,2.29448|Light rain/1700000100000/1/eng Light rain:"
         "Temperature=11.25(eng Temperature name;eng Temperature metric)"
         "WindSpeed=3.5(eng WindSpeed name;eng WindSpeed metric);\n"},
        {"times beyond what a time holds", CService::eCurrent,
         R"({"CurrentWeather":[{"UpdateTime":17000000029448,)" + pos +
             R"(,"CurrentParameters":{"date":9223372036854775807,"WeatherConditions":"Clear","parameters":{}}}],)"
             R"("unit":"metric"})",
         0, "9223372036854000 1.50000,-2.25000|Clear/9223372036854000/0/eng Clear:;\n"},
        {"times before 1970 beyond what a time holds", CService::eCurrent,
         R"({"CurrentWeather":[{"UpdateTime":-17000000029448.5,)" + pos +
             R"(,"CurrentParameters":{"date":0,"WeatherConditions":"Clear","parameters":{}}}],"unit":"metric"})",
         0, "-9223372036854000 1.50000,-2.25000|Clear/0/0/eng Clear:;\n"},
        {"empty current", CService::eCurrent, R"({"CurrentWeather":[],"unit":"metric"})", 0, ""},
        {"daily, one object, night, imperial", CService::eDaily, qortest::WeatherDailyReply(),
         0, "60000 1.50000,-2.25000|Clear/86400000/2/eng Clear:Rain=1(;)Temperature=50(eng Temperature name;eng Temperature uk);\n"},
        {"hourly, two, Day and absent, imperial_us", CService::eHourly, qortest::WeatherHourlyReply(),
         0, "60000 1.50000,-2.25000|Fog/1000/0/:;Clear/2000/0/eng Clear:WindSpeed=4(eng WindSpeed name;eng WindSpeed us);\n"},
        {"route without unit", CService::eRoute, qortest::WeatherRouteReply(),
         0, "- 1.50000,-2.25000|Light rain/3000/1/eng Light rain:Temperature=7(eng Temperature name;eng Temperature metric);\n"},
        {"current without unit", CService::eCurrent,
         R"({"CurrentWeather":[{"UpdateTime":true,)" + pos +
             R"(,"CurrentParameters":{"date":1,"WeatherConditions":"Clear","parameters":{"Temperature":1}}}]})",
         -1, "1000 1.50000,-2.25000|Clear/1000/0/Clear:Temperature=1(;);\n"},
        {"current, unit not a string", CService::eCurrent, R"({"CurrentWeather":[],"unit":1})", -1, ""},
        {"no parameters", CService::eCurrent,
         R"({"CurrentWeather":[{"UpdateTime":1,)" + pos +
             R"(,"CurrentParameters":{"date":1,"WeatherConditions":"Clear"}}],"unit":"metric"})",
         -1, "1000 1.50000,-2.25000|Clear/1000/0/Clear:;\n"},
        {"parameters an array", CService::eRoute,
         R"({"Weather route":[{)" + pos + R"(,"date":1,"WeatherConditions":"Clear","parameters":[1]}]})", -1,
         "- 1.50000,-2.25000|Clear/1000/0/Clear:;\n"},
        {"no UpdateTime", CService::eCurrent,
         R"({"CurrentWeather":[{)" + pos + R"(,"CurrentParameters":[]}],"unit":"metric"})", -1, "- none|\n"},
        {"no date", CService::eHourly,
         R"({"Hourly forecast":[{"UpdateTime":1,)" + pos +
             R"(,"hourlyWeatherParameters":[{"WeatherConditions":"Clear","parameters":{}}]}],"unit":"metric"})",
         -1, "1000 1.50000,-2.25000|/0/0/:;\n"},
        {"no conditions key", CService::eDaily,
         R"({"Daily forecast":[{"UpdateTime":1,)" + pos + R"(,"CurrentParameters":[]}],"unit":"metric"})", -1,
         "1000 1.50000,-2.25000|\n"},
        {"route without longitude", CService::eRoute, R"({"Weather route":[{"latitude":1}]})", -1,
         "- none|\n"},
        {"positions not an array", CService::eDaily, R"({"Daily forecast":{},"unit":"metric"})", -1, ""},
        {"another kind's array", CService::eHourly, R"({"Daily forecast":[],"unit":"metric"})", -1, ""},
        {"root an array", CService::eRoute, R"([{"Weather route":[]}])", -1, ""},
        {"nothing", CService::eCurrent, "", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty list, because records of a failed reply are not taken
        // back.
        WeatherResults results;
        EXPECT_EQ(Decode(c.kind, c.document, results), c.result);
        EXPECT_EQ(Summary(results), c.summary);
    }
    WeatherResults results;
    // A bracket closed by a brace is broken text and gives -15, unlike the well-formed replies of
    // the wrong shape above, which give -1.
    EXPECT_EQ(Decode(CService::eCurrent, R"({"CurrentWeather":[}")", results), -15);
}

// Positions become records as their elements complete: the answers are those of the whole
// document, wherever the chunks end, the root's other keys stand or the text turns bad.
TEST_F(WeatherService, RepliesDecodedAsTheyArriveAnswerAsTheWholeDocument)
{
    // Builds one whole position that differs just in its update time, so the order of the records
    // can be read from the summary: "1" shows as 1000 and "2" as 2000.
    const auto position = [](const char* updated) {
        return std::string(R"({"UpdateTime":)") + updated +
               R"(,"latitude":1.5,"longitude":-2.25,"CurrentParameters":{"date":1,"WeatherConditions":"Clear",)"
               R"("parameters":{"Temperature":1}}})";
    };
    const std::string one = position("1"), two = position("2");
    // Left open at the unit, so that a row can finish it with "uk" or "metric" according to the
    // unit of its reply.
    const std::string filled = "|Clear/1000/0/eng Clear:Temperature=1(eng Temperature name;eng Temperature ";
    // What the same position looks like when the reply fails later: the texts of the resource are
    // not filled in.
    const std::string bare = "|Clear/1000/0/Clear:Temperature=1(;);\n";
    // Two kinds of failure differ in what they leave. Bad or cut text leaves no records, even if
    // whole positions came before it. A position of the wrong shape keeps those before it and its
    // own part, and drops those after it: "2000 none|" is the last record although another
    // position follows. In the last row, substr(1) removes the opening brace so that the position
    // goes on inside the object already begun. The key counts at the root alone.
    const struct {
        const char* what;
        std::string document;
        int result;
        std::string summary;
    } cases[] = {
        {"unit before the positions", R"({"unit":"imperial","CurrentWeather":[)" + one + "," + two + "]}", 0,
         "1000 1.50000,-2.25000" + filled + "uk);\n2000 1.50000,-2.25000" + filled + "uk);\n"},
        {"bad text after whole positions", R"({"CurrentWeather":[)" + one + "," + two + R"(],"unit":"metric",,})",
         -15, ""},
        {"cut after whole positions", R"({"CurrentWeather":[)" + one + "," + two + R"(],"unit":"metric")", -1, ""},
        {"the array twice", R"({"CurrentWeather":[)" + one + R"(],"CurrentWeather":[)" + two + R"(],"unit":"metric"})",
         -15, ""},
        {"positions after a failing one", R"({"CurrentWeather":[)" + one + R"(,{"UpdateTime":2},)" + two +
                                              R"(],"unit":"metric"})",
         -1, "1000 1.50000,-2.25000" + bare + "2000 none|\n"},
        {"a position that is no object", R"({"CurrentWeather":[7,)" + one + R"(],"unit":"metric"})", -1, "- none|\n"},
        {"the key below the root", R"({"x":{"CurrentWeather":[)" + one + R"(]},"y":[{"CurrentWeather":[)" + one +
                                       R"(]}],"CurrentWeather":[],"unit":"metric"})",
         0, ""},
        {"the key only below the root", R"({"x":{"CurrentWeather":[)" + one + R"(]},"unit":"metric"})", -1, ""},
        {"positions holding the key", R"({"CurrentWeather":[{"CurrentWeather":[)" + one + "]," + one.substr(1) +
                                          R"(],"unit":"metric"})",
         0, "1000 1.50000,-2.25000" + filled + "metric);\n"},
    };
    // Single bytes split everything that can be split, 7 shifts the borders against the text, and
    // 65536 is longer than these documents, so they arrive in one piece.
    for (const size_t step : {size_t(1), size_t(7), size_t(1) << 16})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", chunks of " + std::to_string(step));
            WeatherResults results;
            EXPECT_EQ(Decode(CService::eCurrent, c.document, results, step), c.result);
            EXPECT_EQ(Summary(results), c.summary);
        }
}

// The heap a reply takes beyond the records it leaves: the parser's tree holds one position at a
// time, so a reply of many positions takes about what one of its positions does.
TEST_F(WeatherService, AReplysTreeHoldsOnePositionAtATime)
{
    const std::vector<std::string> parameters = resourcewriter::ShippedWeatherParameters();
    pz::MemMgr* heap = pz::MemMgr::Instance();
    const auto beyondRecords = [&](int positions) {
        // The document is built before the peak is reset, so the memory used for building it does
        // not enter the measurement.
        const std::string document = qortest::WeatherHourlyReply(positions, 24, parameters);
        WeatherResults results;
        heap->ResetMaxLocalAllocSize();
        EXPECT_EQ(Decode(CService::eHourly, document, results, 16384), 0);
        EXPECT_EQ(results.GetCount(), positions);
        // The peak minus what is still allocated leaves the memory that decoding took for a while
        // and gave back. The records are still alive at this point, so they count on both sides
        // and cancel out.
        return heap->GetMaxLocalAllocSize() - heap->GetCurrentAllocSize();
    };
    const long one = beyondRecords(1);
    const long forty = beyondRecords(40);
    // A measurement of 0 would say nothing about the tree, so this is checked before the
    // comparison.
    EXPECT_GT(one, 0);
    // A tree of the whole reply would grow with the positions, towards forty times the first
    // value. The factor 3 leaves room for buffers that vary without letting such growth pass.
    EXPECT_LT(forty, 3 * one) << "one position " << one << " bytes, forty " << forty;
}

// A body of exactly size bytes: a valid current reply padded by strings of 4 KiB.
std::string PaddedCurrent(size_t size)
{
    // The pad key is not one the service looks for, so it makes the body long without adding
    // records. The size asked for must be at least 48: 44 bytes of head, 3 of tail and the opening
    // quote of the last string.
    const std::string head = R"({"CurrentWeather":[],"unit":"metric","pad":[)";
    const std::string tail = "\"]}";
    std::string out = head;
    // Two quotes, 4093 letters and a comma make 4096 bytes.
    const std::string piece = "\"" + std::string(4093, 'x') + "\",";
    while (out.size() + piece.size() + tail.size() + 1 < size)
        out += piece;
    // The last string takes up the rest. Its length leaves out the opening quote, the 1 subtracted
    // here, and the closing quote, which is part of the tail; the sum is then exactly size.
    out += "\"" + std::string(size - out.size() - tail.size() - 1, 'x');
    return out + tail;
}

TEST_F(WeatherService, ARepliesSizeIsBoundedEvenWithoutAnAnnouncedLength)
{
    // The largest size allowed and one byte more, so an error of one in the comparison would be
    // seen.
    for (const unsigned long size : {CService::kMaxReplyBytes, CService::kMaxReplyBytes + 1}) {
        SCOPED_TRACE(size);
        // Shared with the handler, which runs on the server's side and may still hold the body
        // when this round of the loop is over.
        const auto body = std::make_shared<std::string>(PaddedCurrent(size));
        m_Server.Handle("/w/Weather/v1/CurrentWeather", [body](const httplib::Request&, httplib::Response& res) {
            // Chunked sending announces no length, so the service cannot refuse the reply from its
            // header and has to count the bytes as they come.
            res.set_chunked_content_provider("application/json", [body](size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                // At most 1 MiB at a time, and at the end just what is left.
                const size_t n = std::min<size_t>(1 << 20, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
        });
        WeatherResults results;
        // The reply has no positions, so this record must be the only one afterwards, whether the
        // reply was taken or refused.
        results.AppendItem(qor::weather::LocationForecast());
        WeatherProgress progress;
        WeatherCoords coords;
        Add(coords, 1, 2);
        ASSERT_EQ(m_pService->GetCurrent(coords, results, Listen(progress)), 0);
        // The fixture's Completes would use the default time limit; a body this large gets a
        // longer one.
        ASSERT_TRUE(qortest::Eventually(
            [&] {
                Tick();
                return progress.Completed();
            },
            60000));
        EXPECT_EQ(progress.Events().back(), size == CService::kMaxReplyBytes ? "complete 0" : "complete -1");
        EXPECT_EQ(results.GetCount(), 1);
    }
}

TEST_F(WeatherService, TwoFirstUsesOnTwoThreadsLoadOneResource)
{
    std::atomic<int> ready{0};
    // Each thread writes its own element, and both are read after the joins, so the results need
    // no lock.
    int limits[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            ++ready;
            // Both threads spin here until the other has arrived, so that their first calls fall
            // as close together as possible. The service from SetUp has loaded nothing yet, so
            // both calls may find the resource missing and try to load it.
            while (ready.load() < 2) {
            }
            limits[k] = m_pService->GetMaxCoordinatesPerRequest();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(limits[0], 200);
    EXPECT_EQ(limits[1], 200);
}

} // namespace WeatherServiceThreads_test
} // namespace
