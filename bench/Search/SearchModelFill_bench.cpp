// The map datasets' result conversion and the CJK admin reversal beside their peers.
// - fill: FillItem of 10^4 results of an offline map model (the full fill 0xFF and the merge's
//   sort fill 0x21) into one landmark, beside building the same fields (name, position, result
//   class, the three guided-search variables in hexadecimal) into a QJsonObject from the decoded
//   record (Qt 5 Core).
// - reverse_admin: ReverseAdmin over 10^5 admin texts (half of them CJK, whose parts it reverses,
//   half Latin, which it only scans), each copied first, beside ICU's UnicodeString::findAndReplace
//   of the same "; " separators (by the full-width semicolon and a space) on a copy.
// Microseconds per whole pass. The head's figures on a shared machine, medians of 5 in three runs
// (ratio range): full fill 2.6-3.0 ms beside 12.7-13.7 ms, 0.20-0.22; sort fill 2.7-2.9 ms beside
// 13.2-19.2 ms, 0.15-0.22; reversal 15.6-16.9 ms beside 17.9-20.4 ms, 0.83-0.89. The stand-in fill
// writes the name at every mask, and the three variables dominate both fills.
#include "support/BenchMain.h"
#include "support/SilentLog.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>

#include <QJsonObject>
#include <QString>
#include <benchmark/benchmark.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

namespace {

constexpr int kRecords = 10000;
constexpr int kAdminTexts = 100000;

// An engine whose result list the bench fills itself; no run, no worker.
class FilledEngine : public CLocationEngine {
public:
    bool Init(DBReader::CDBReader*, DBReader::TDBAccessSlot) override
    {
        m_pSearchInfo = new TLocationSearchInfo();
        m_pSearchResults = new CSearchResults();
        m_pLocationsProgress = new CLocationsProgress();
        return true;
    }
    CSearchResults& Results() { return *m_pSearchResults; }
};

TLocationData RecordAt(int i)
{
    TLocationData d;
    const std::string name = "Bakery " + std::to_string(i) + " [Mitte;;Berlin;;Germany;DEU]";
    d.m_Name = pz::StringW(pz::StringA(name.c_str()));
    d.m_Pos = pz::Vec2<int>(42000000 + 37 * i, 167000000 - 11 * i);
    d.m_distance = i * 3;
    d.m_importance = uint8(i % 4);
    d.m_mapDataId = uint32(0x1000 + i);
    d.m_mapCode = 21;
    d.m_subcategory = uint16(i % 7);
    return d;
}

struct TWorld {
    TSearchInput request;
    COfflineMapLocationsSearchModel* model = nullptr;
    FilledEngine* engine = nullptr;
    std::vector<TLocationData> decoded; // the peer's input: the same records
    std::vector<pz::StringW> admins;
    std::vector<icu::UnicodeString> icuAdmins;
};
TWorld* g_pWorld = nullptr;

void Fill(benchmark::State& state, uint32 fields)
{
    qorImpl::CLandmark landmark;
    uint64 sum = 0;
    for (auto _ : state) {
        for (uint32 i = 0; i < uint32(kRecords); ++i) {
            uint32 distance = 0;
            g_pWorld->model->FillItem(i, landmark, fields, distance);
            sum += distance;
        }
    }
    benchmark::DoNotOptimize(sum);
}

QString Hex(uint32 v) { return QString::number(v, 16); }

void FillJson(benchmark::State& state, uint32 fields)
{
    uint64 sum = 0;
    for (auto _ : state) {
        for (const TLocationData& d : g_pWorld->decoded) {
            QJsonObject o;
            o.insert(QStringLiteral("name"), QString::fromUtf16(d.m_Name.GetPtr(), int(d.m_Name.GetLength())));
            if (fields & 0x01) {
                o.insert(QStringLiteral("latitude"), d.m_Pos.y / 3200000.0);
                o.insert(QStringLiteral("longitude"), d.m_Pos.x / 3200000.0);
            }
            if (fields & 0x20) {
                o.insert(QStringLiteral("class"), int(uint8(d.m_importance)));
                o.insert(QStringLiteral("XQ_ESD"), QStringLiteral("XQ_MA") + Hex(d.m_mapDataId) + QStringLiteral("XQ_MC") +
                                                       Hex(d.m_mapCode) + QStringLiteral("XQ_ML") +
                                                       Hex(d.m_subcategory & 0xFFu));
            }
            sum += uint32(d.m_distance) + uint64(o.size());
        }
    }
    benchmark::DoNotOptimize(sum);
}

void ReverseOurs(benchmark::State& state)
{
    uint64 sum = 0;
    for (auto _ : state) {
        for (const pz::StringW& admin : g_pWorld->admins) {
            pz::StringW text(admin);
            CSearchModelHelper::ReverseAdmin(text);
            sum += text.GetPtr()[text.GetLength() - 2];
        }
    }
    benchmark::DoNotOptimize(sum);
}

void ReverseIcu(benchmark::State& state)
{
    const icu::UnicodeString separator(u"; ");
    const icu::UnicodeString wide(u"\uFF1B ");
    uint64 sum = 0;
    for (auto _ : state) {
        for (const icu::UnicodeString& admin : g_pWorld->icuAdmins) {
            icu::UnicodeString text(admin);
            text.findAndReplace(separator, wide);
            sum += text.charAt(text.length() - 2);
        }
    }
    benchmark::DoNotOptimize(sum);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    g_pWorld = new TWorld();
    CLocationEngine::SetCreateCallback([] {
        g_pWorld->engine = new FilledEngine();
        return g_pWorld->engine;
    });
    g_pWorld->model = new COfflineMapLocationsSearchModel(g_pWorld->request);
    g_pWorld->model->Initialize();
    CLocationEngine::RemoveCreateCallback();
    for (int i = 0; i < kRecords; ++i) {
        g_pWorld->decoded.push_back(RecordAt(i));
        g_pWorld->engine->Results().m_locations.push_back(g_pWorld->decoded.back());
    }
    const char16_t* const cjk = u"\u99C5 [\u829D\u516C\u5712; \u6E2F\u533A; \u6771\u4EAC\u90FD; \u65E5\u672C; JPN]";
    const char16_t* const latin = u"Station [Mitte; Berlin; Berlin; Germany; DEU]";
    for (int i = 0; i < kAdminTexts; ++i) {
        g_pWorld->admins.emplace_back(i % 2 ? cjk : latin);
        g_pWorld->icuAdmins.emplace_back(i % 2 ? cjk : latin);
    }

    const std::string n = "/" + std::to_string(kRecords);
    benchmark::RegisterBenchmark(("fill_full/qjson" + n).c_str(), FillJson, 0xFFu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fill_full/search" + n).c_str(), Fill, 0xFFu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fill_sort/qjson" + n).c_str(), FillJson, 0x21u)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("fill_sort/search" + n).c_str(), Fill, 0x21u)->Unit(benchmark::kMicrosecond);
    const std::string m = "/" + std::to_string(kAdminTexts);
    benchmark::RegisterBenchmark(("reverse_admin/icu" + m).c_str(), ReverseIcu)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("reverse_admin/search" + m).c_str(), ReverseOurs)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete g_pWorld->model;
    delete g_pWorld;
    g_pWorld = nullptr;
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "qjson,icu", "search", RegisterAll, true, TearDown);
}
