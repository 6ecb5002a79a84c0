// Recording a trip: after simulated trips of 1, 5 and 10 hours (positions at 100 Hz and device
// accelerations at 20 Hz, on a clock that follows them), one more second of records handed to the
// recording writer, whose batch of that second sorts, appends and rewrites the whole metadata part
// (the route and index of the hours before included). The peer is SQLite (libsqlite3-dev) storing
// the same serialised records as blobs in a table indexed on time, one transaction per second,
// with synchronous off and a write-ahead log (the writer does not sync either). Records per second
// of one simulated second, and the batch alone (the writer's batch beside SQLite's commit) as the
// counter batch_ms. Both write under /dev/shm, so that the disk's speed stays out.
#include "support/BenchMain.h"

#include <EventSource/DataStorage/BinaryLogWriter.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/IO/MemStream.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace esm::datatypes;
namespace fs = std::filesystem;

constexpr long kStart = 1700000000000L;
constexpr int kPositionsPerSecond = 100;
constexpr int kAccelerationsPerSecond = 20;
constexpr int kRecordsPerSecond = kPositionsPerSecond + kAccelerationsPerSecond;

std::string Scratch(const std::string& name)
{
    const fs::path root = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = root / ("qor-recording-write-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

// The records of second s of the trip: a drive north at about 14 m/s.
template <class F> void SecondOfTrip(long s, F&& take)
{
    for (int i = 0; i < kPositionsPerSecond; ++i) {
        const long t = kStart + s * 1000 + i * (1000 / kPositionsPerSecond);
        const double progress = s + i / double(kPositionsPerSecond);
        take(pz::make_shared<Position>(t, t, ELocationProvider(1), 48.0 + progress * 1.25e-4, 11.0 + 1e-4 * std::sin(progress * 1e-3),
                                       520.0, 14.0, 0.0, 3.0, 5.0, 0.5, 1.0, EFixQuality(3)));
        if (i % (kPositionsPerSecond / kAccelerationsPerSecond) == 0)
            take(pz::make_shared<DeviceAcceleration>(t + 1, std::sin(progress), std::cos(progress), 9.81,
                                                     IDeviceAcceleration::UM_MetersPerSecondSquared));
    }
}

class TripWriter : public esm::datastorage::BinaryLogWriter {
public:
    long m_now = kStart;

protected:
    long NowUtcMs() const override { return m_now; }
};

// Ours: the writer after `hours` of trip.
struct Ours {
    explicit Ours(int hours) : m_folder(Scratch("pz-" + std::to_string(hours)))
    {
        esm::datastorage::BinaryInitConfiguration config;
        esm::datastorage::BinaryInitConfiguration::TDataTypes types;
        types.push_back(pz::pair<EDataType, pz::StringW>(DT_Position, pz::StringW(u"Position")));
        types.push_back(pz::pair<EDataType, pz::StringW>(DT_DeviceAcceleration, pz::StringW(u"DeviceAcceleration")));
        config.SetMandatoryParameters(pz::StringW(pz::StringA(m_folder.c_str())), types, false);
        config.m_logName = pz::StringW(u"trip");
        if (!m_writer.Init(config))
            std::exit(1);
        for (; m_second < hours * 3600L; ++m_second)
            Second();
    }
    ~Ours()
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    // One second of records; the last one's arrival runs the batch, which is timed.
    double Second()
    {
        long left = kRecordsPerSecond;
        double batch = 0;
        SecondOfTrip(m_second, [&](pz::shared_ptr<IData> record) {
            if (--left == 0) {
                m_writer.m_now += 1001;
                const auto start = std::chrono::steady_clock::now();
                m_writer.WriteData(record);
                batch = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            } else {
                m_writer.WriteData(record);
            }
        });
        ++m_second;
        return batch;
    }

    std::string m_folder;
    TripWriter m_writer;
    long m_second = 0;
};

// The peer: SQLite with the same serialised records.
struct Peer {
    explicit Peer(int hours) : m_path(Scratch("sqlite-" + std::to_string(hours) + ".db"))
    {
        if (sqlite3_open(m_path.c_str(), &m_db) != SQLITE_OK ||
            sqlite3_exec(m_db,
                         "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;"
                         "CREATE TABLE records(t INTEGER NOT NULL, kind INTEGER NOT NULL, body BLOB NOT NULL);"
                         "CREATE INDEX records_t ON records(t);",
                         nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(m_db, "INSERT INTO records(t, kind, body) VALUES(?, ?, ?)", -1, &m_insert, nullptr) != SQLITE_OK)
            std::exit(1);
        for (long s = 0; s < hours * 3600L; ++s)
            Second();
    }
    ~Peer()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
        std::remove(m_path.c_str());
        std::remove((m_path + "-wal").c_str());
        std::remove((m_path + "-shm").c_str());
    }
    double Second()
    {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        SecondOfTrip(m_second, [&](pz::shared_ptr<IData> record) {
            m_body.SetSize(0);
            record->Serialize(m_body);
            sqlite3_bind_int64(m_insert, 1, record->GetAcquisitionTimestamp());
            sqlite3_bind_int(m_insert, 2, record->GetType());
            sqlite3_bind_blob(m_insert, 3, m_body.GetBuffer(), static_cast<int>(m_body.GetSize()), SQLITE_STATIC);
            if (sqlite3_step(m_insert) != SQLITE_DONE)
                std::exit(1);
            sqlite3_reset(m_insert);
        });
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        ++m_second;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    pz::BinMem m_body;
    long m_second = 0;
};

template <class Side> void AfterTrip(benchmark::State& state)
{
    Side side(static_cast<int>(state.range(0)));
    double batches = 0;
    for (auto _ : state)
        batches += side.Second();
    state.SetItemsProcessed(state.iterations() * kRecordsPerSecond);
    state.counters["batch_ms"] = batches / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "sqlite", "pz", [] {
        for (int hours : {1, 5, 10}) {
            const std::string detail = std::to_string(hours) + "h";
            benchmark::RegisterBenchmark(("recording_write/sqlite/" + detail).c_str(), AfterTrip<Peer>)
                ->Arg(hours)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(300);
            benchmark::RegisterBenchmark(("recording_write/pz/" + detail).c_str(), AfterTrip<Ours>)
                ->Arg(hours)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(300);
        }
    });
}
