// The file system service's recursive scan of a tree of 10^4 files (10 x 10 folders of 100 files)
// into its records, against a recursive QDirIterator collecting each file's path, time and size.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/FileSystemImpl.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Root of the scratch tree. MakeBenchTree sets it before any benchmark runs, both scans read it,
// and main deletes what it names at the end.
std::string g_BenchTree;

// Made once: the scans only read it.
bool MakeBenchTree()
{
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = (base / "qor-scan-XXXXXX").string();
    // mkdtemp writes the generated name over the X's in place, hence a mutable string. g_BenchTree
    // is set only once the folder exists.
    if (!mkdtemp(tmpl.data()))
        return false;
    g_BenchTree = tmpl;
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b) {
            const std::filesystem::path dir =
                std::filesystem::path(g_BenchTree) / ("dir" + std::to_string(a)) / ("sub" + std::to_string(b));
            std::filesystem::create_directories(dir);
            // The temporary stream closes at the end of the statement, so one file is open at a
            // time. Each file holds its own number: file7.dat has 1 byte, file42.dat has 2.
            for (int f = 0; f < 100; ++f)
                std::ofstream(dir / ("file" + std::to_string(f) + ".dat")) << f;
        }
    return true;
}

// Adds a folder's own files to those of its subfolders, depth first. Here only the sub folders
// hold files, so the total is 10 x 10 x 100 = 10000, the number both scans are checked against.
size_t CountFiles(const qor::FileSystemFolder& folder)
{
    size_t n = static_cast<size_t>(folder.files->GetCount());
    for (const qor::FileSystemFolder& sub : folder.folders->ToStd())
        n += CountFiles(sub);
    return n;
}

void ScanOurs(benchmark::State& state)
{
    qortest::ScopedFakeSdk sdk;
    qorImpl::CFileSystem fs;
    const qorImpl::CString path(g_BenchTree.c_str(), -1), files(u"*", -1), folders(u"", -1);
    size_t found = 0;
    for (auto _ : state) {
        // A fresh result for each pass, so building, counting and freeing the records all fall in
        // the measured time.
        qor::FileSystemFolder result;
        if (fs.Scan(path, files, folders, result, true) != 0)
            state.SkipWithError("scan failed");
        found = CountFiles(result);
    }
    if (found != 10000)
        state.SkipWithError("not every file");
    state.SetItemsProcessed(state.iterations() * 10000);
}

struct PeerFile {
    QString path;
    qint64 time;
    qint64 size;
};

void ScanQt(benchmark::State& state)
{
    const QString root = QString::fromStdString(g_BenchTree);
    size_t found = 0;
    for (auto _ : state) {
        std::vector<PeerFile> records;
        // QDir::Files keeps directories out of the results while Subdirectories still descends
        // into them, so the record count is a file count.
        QDirIterator it(root, QStringList(QStringLiteral("*")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            records.push_back({info.absoluteFilePath(), info.lastModified().toMSecsSinceEpoch(), info.size()});
        }
        found = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    if (found != 10000)
        state.SkipWithError("not every file");
    state.SetItemsProcessed(state.iterations() * 10000);
}

} // namespace

int main(int argc, char** argv)
{
    if (!MakeBenchTree())
        return 1;
    const int result = qorbench::RunWithPlatform(argc, argv, "QDirIterator", "CFileSystem", [] {
        benchmark::RegisterBenchmark("scan/QDirIterator/10000-files", &ScanQt)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("scan/CFileSystem/10000-files", &ScanOurs)->Unit(benchmark::kMillisecond);
    });
    std::error_code ec;
    // The error_code overload doesn't throw on a failed removal, so the benchmark's own result is
    // still returned.
    std::filesystem::remove_all(g_BenchTree, ec);
    return result;
}
