// The settings service loading a file of 10^4 keys (10 groups of 1,000) and looking up one key of
// each group, and making 10^4 changes then one write, against QSettings in its INI form on the same keys and the same file. Files lie
// in memory (/dev/shm when there is one) so that the parsing and writing are measured, not a disk.
#include "support/BenchMain.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>
#include <Platform/DateTime/MultiTimer.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kGroups = 10;
constexpr int kPerGroup = 1000;

std::string g_BenchDir;
std::string g_BenchFile;

std::string GroupName(int g) { return "G" + std::to_string(g); }
std::string KeyName(int k) { return "KEY" + std::to_string(k); }
std::string ValueText(int g, int k) { return "value " + std::to_string(g * kPerGroup + k); }

// The loaded file: written once, in the form both readers take.
bool MakeBenchFile()
{
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = (base / "qor-settings-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return false;
    g_BenchDir = tmpl;
    g_BenchFile = g_BenchDir + "/load.ini";
    std::ofstream out(g_BenchFile, std::ios::binary);
    for (int g = 0; g < kGroups; ++g) {
        out << (g ? "\r\n[" : "[") << GroupName(g) << "]\r\n";
        for (int k = 0; k < kPerGroup; ++k)
            out << KeyName(k) << "=" << ValueText(g, k) << "\r\n";
    }
    return out.good();
}

// A new modification time before each load, so that QSettings cannot answer from its cache of
// parsed files.
void TouchBenchFile(int64_t n)
{
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1000000 + n;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, g_BenchFile.c_str(), times, 0);
}

qorImpl::CString BenchText(const std::string& utf8)
{
    qorImpl::CString s;
    s.Assign(utf8.data(), static_cast<int>(utf8.size()));
    return s;
}

void LoadOurs(benchmark::State& state)
{
    const qorImpl::CString path = BenchText(g_BenchFile);
    std::vector<qorImpl::CString> groups;
    for (int g = 0; g < kGroups; ++g)
        groups.push_back(BenchText(GroupName(g)));
    const qorImpl::CString key = BenchText(KeyName(kPerGroup - 1));
    const qorImpl::CString none = BenchText("");
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TouchBenchFile(++n);
        state.ResumeTiming();
        qorImpl::CSettingsService s(&path);
        for (const qorImpl::CString& group : groups) {
            s.BeginGroup(group);
            qorImpl::CString out;
            s.GetValue(key, none, out);
            if (out.GetLength() == 0)
                state.SkipWithError("key not loaded");
        }
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}

void LoadQt(benchmark::State& state)
{
    const QString path = QString::fromStdString(g_BenchFile);
    // One key of every group: QSettings parses a group on its first lookup, so this has it
    // parse the whole file, as the service does when it is made.
    QStringList keys;
    for (int g = 0; g < kGroups; ++g)
        keys << QString::fromStdString(GroupName(g) + "/" + KeyName(kPerGroup - 1));
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TouchBenchFile(++n);
        state.ResumeTiming();
        QSettings s(path, QSettings::IniFormat);
        for (const QString& key : keys)
            if (s.value(key).toString().isEmpty())
                state.SkipWithError("key not loaded");
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}

// A new file name for every run: neither side may find the previous run's content.
std::string SetPath(const char* side, int64_t n)
{
    return g_BenchDir + "/set-" + side + "-" + std::to_string(n) + ".ini";
}

void SetOurs(benchmark::State& state)
{
    // The write timer needs the main timer, as in the SDK.
    pz::Platform::GetMainTimer(true);
    std::vector<qorImpl::CString> groups, keys, values;
    for (int g = 0; g < kGroups; ++g)
        groups.push_back(BenchText(GroupName(g)));
    for (int k = 0; k < kPerGroup; ++k)
        keys.push_back(BenchText(KeyName(k)));
    for (int i = 0; i < kGroups * kPerGroup; ++i)
        values.push_back(BenchText(ValueText(i / kPerGroup, i % kPerGroup)));
    int64_t n = 0;
    for (auto _ : state) {
        const std::string file = SetPath("ours", ++n);
        const qorImpl::CString path = BenchText(file);
        {
            qorImpl::CSettingsService s(&path);
            for (int g = 0; g < kGroups; ++g) {
                s.BeginGroup(groups[g]);
                for (int k = 0; k < kPerGroup; ++k)
                    s.SetValue(keys[k], values[g * kPerGroup + k]);
            }
            s.Sync();
        }
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}

void SetQt(benchmark::State& state)
{
    std::vector<QString> groups, keys, values;
    for (int g = 0; g < kGroups; ++g)
        groups.push_back(QString::fromStdString(GroupName(g)));
    for (int k = 0; k < kPerGroup; ++k)
        keys.push_back(QString::fromStdString(KeyName(k)));
    for (int i = 0; i < kGroups * kPerGroup; ++i)
        values.push_back(QString::fromStdString(ValueText(i / kPerGroup, i % kPerGroup)));
    int64_t n = 0;
    for (auto _ : state) {
        const std::string file = SetPath("qt", ++n);
        {
            QSettings s(QString::fromStdString(file), QSettings::IniFormat);
            for (int g = 0; g < kGroups; ++g) {
                s.beginGroup(groups[g]);
                for (int k = 0; k < kPerGroup; ++k)
                    s.setValue(keys[k], values[g * kPerGroup + k]);
                s.endGroup();
            }
            s.sync();
            if (s.status() != QSettings::NoError)
                state.SkipWithError("sync failed");
        }
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kGroups * kPerGroup);
}

} // namespace

int main(int argc, char** argv)
{
    if (!MakeBenchFile())
        return 1;
    const int result = qorbench::RunWithPlatform(argc, argv, "QSettings", "CSettingsService", [] {
        benchmark::RegisterBenchmark("load/QSettings/10000-keys", &LoadQt)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("load/CSettingsService/10000-keys", &LoadOurs)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("set-and-sync/QSettings/10000-values", &SetQt)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("set-and-sync/CSettingsService/10000-values", &SetOurs)
            ->Unit(benchmark::kMillisecond);
    });
    std::error_code ec;
    std::filesystem::remove_all(g_BenchDir, ec);
    return result;
}
