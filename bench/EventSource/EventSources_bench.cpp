// The event-source graph's hot paths, each beside a peer:
// - one composite tick over 9 inputs with one new record each, and over 9 unchanged inputs,
//   against collecting the same 9 records into a vector and std::stable_sort-ing them by
//   acquisition time (the floor): ns per tick;
// - a simple source's announcement of a reported record to 1, 10 and 100 weakly held listeners
//   against a Boost.Signals2 signal whose slots track their objects weakly (track_foreign).
//
// Runs on a shared, loaded machine (load 8 to 16, medians of 5 repetitions, old and new binaries
// alternated): the tick over 9 new records 541 to 553 ns against the floor's 146 to 149 ns, ratio
// 3.66 to 3.77 (while the recursive lock kept an owner and a depth of its own beside the mutex's:
// 592 to 604 ns, ratio 4.00 to 4.14; on an earlier, slower day 771 to 801 ns against 192 to 195);
// over 9 unchanged inputs 271 to 274 ns, ratio 1.84 to 1.85 (before: 301 ns, 2.03 to 2.06).
// Where the new-records tick goes (perf): 45% of it, about 245 ns, is the 23 lock holds that the
// tick takes (9 listener-lock holds, one per announcement; the 9 inputs' data locks inside their
// GetData; the pending flag read and set twice, the composite's data lock and the data source's
// state lock), about 10.7 ns a pair, 85% of which sits on the mutex's two locked instructions;
// the merge with its reference counts (4 per record: the input's copy, the slot's, the old
// record let go, the batch's) 16%, the inputs' GetData 10%, the rest of UpdateState 9%, the
// announcements' fan-out 6%, the clock 3%. The floor takes no lock and 2 counts per record.
// The announcements: 67 ns, 177 ns and 1.2 us to 1, 10 and 100 listeners against 123 ns,
// 817 ns and 7.8 us, ratios 0.54, 0.22 and 0.15.
#include "support/BenchMain.h"

#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/EventSources/SimpleEventSource.h>

#include <API/Parameter.h>

#include "support/EventSourceDoubles.h"
#include "support/LeastRecords.h"
#include "support/WeakSignalPeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using esm::datatypes::EDataType;
using esm::datatypes::IData;
using namespace esm::eventsource;

constexpr int kInputs = 9;
// Nine kinds, one per input, in an order their times do not follow.
constexpr int kKinds[kInputs] = {1, 13, 2, 3, 4, 5, 7, 8, 14};

// An input answering one of two records of its kind, switched by Flip: each switch makes its
// latest record new for the composite.
class FlippingInput : public EventSource {
public:
    FlippingInput(pz::shared_ptr<esm::datasource::IDataSource> data, int kind, long time)
        : EventSource(static_cast<EEventSourceID>(0), std::move(data), 0)
    {
        m_records[0] = qortest::MakeRecord(kind, time);
        m_records[1] = qortest::MakeRecord(kind, time + 1000);
        PProducedDataTypes produced;
        produced.push_back(pz::pair<EDataType, pz::StringA>(static_cast<EDataType>(kind), pz::StringA("in")));
        m_metadata.SetProducedDataTypesWithDescription(produced);
    }
    void OnNewData(esm::datasource::IDataSource*, EDataType) override {}
    int Init() override { return 2; }
    void UpdateState() override {}
    pz::shared_ptr<IData> GetData(EDataType, int64) const override
    {
        pz::ThreadSyncLock lock(m_dataLock);
        return m_records[m_current];
    }
    void Flip() { m_current ^= 1; }
    const pz::shared_ptr<IData>& Record(int which) const { return m_records[which]; }

private:
    pz::shared_ptr<IData> m_records[2];
    int m_current = 0;
};

class CountingListener : public qortest::JournalEventListener {
public:
    void OnNewOutputData(IEventSource*, EDataType kind) override { m_count += kind; }
    long m_count = 0;
};

long TimeOf(int input) { return 1000 + (input * 37) % kInputs; }

void TickOurs(benchmark::State& state, bool fresh)
{
    pz::shared_ptr<qortest::DescribedDataSource> data = pz::make_shared<qortest::DescribedDataSource>();
    data->DoTransition(esm::datasource::DataSource::Start);
    CompositeEventSource::PInputs inputs;
    std::vector<FlippingInput*> flipping;
    for (int i = 0; i < kInputs; ++i) {
        pz::shared_ptr<FlippingInput> input = pz::make_shared<FlippingInput>(data, kKinds[i], TimeOf(i));
        flipping.push_back(input.get());
        inputs.push_back(input);
    }
    pz::shared_ptr<CompositeEventSource> composite =
        pz::make_shared<CompositeEventSource>(static_cast<EEventSourceID>(21), data, inputs, 0, true);
    composite->Init();
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
    composite->AddListener(qortest::WeakListener(listener));
    composite->UpdateState();
    listener->m_count = 0;
    for (auto _ : state) {
        if (fresh)
            for (FlippingInput* input : flipping)
                input->Flip();
        composite->UpdateState();
    }
    long sum = 0;
    for (int kind : kKinds)
        sum += kind;
    if (listener->m_count != (fresh ? static_cast<long>(state.iterations()) * sum : 0))
        state.SkipWithError("a tick announced the wrong records");
}

void TickFloor(benchmark::State& state, bool fresh)
{
    std::vector<pz::shared_ptr<IData>> records[2];
    for (int i = 0; i < kInputs; ++i) {
        records[0].push_back(qortest::MakeRecord(kKinds[i], TimeOf(i)));
        records[1].push_back(qortest::MakeRecord(kKinds[i], TimeOf(i) + 1000));
    }
    int current = 0;
    for (auto _ : state) {
        if (fresh)
            current ^= 1;
        std::vector<pz::shared_ptr<IData>> batch;
        for (const pz::shared_ptr<IData>& record : records[current])
            batch.push_back(record);
        std::stable_sort(batch.begin(), batch.end(), [](const pz::shared_ptr<IData>& a, const pz::shared_ptr<IData>& b) {
            return a->GetAcquisitionTimestamp() < b->GetAcquisitionTimestamp();
        });
        benchmark::DoNotOptimize(batch.data());
    }
}

void AnnounceOurs(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    pz::shared_ptr<qortest::DescribedDataSource> data =
        pz::make_shared<qortest::DescribedDataSource>(pz::vector<EDataType>{esm::datatypes::DT_Position});
    data->UpdateData(qortest::MakeRecord(1, 5));
    pz::shared_ptr<SimpleEventSource> source =
        pz::make_shared<SimpleEventSource>(static_cast<EEventSourceID>(0), data, esm::datatypes::DT_Position);
    source->Init();
    std::vector<pz::shared_ptr<CountingListener>> listeners;
    for (int i = 0; i < n; ++i) {
        listeners.push_back(pz::make_shared<CountingListener>());
        source->AddListener(qortest::WeakListener(listeners.back()));
    }
    esm::datasource::IDataSourceListener& fromData = *source;
    for (auto _ : state)
        fromData.OnNewData(data.get(), esm::datatypes::DT_Position);
    long total = 0;
    for (const auto& l : listeners)
        total += l->m_count;
    if (total != static_cast<long>(state.iterations()) * n)
        state.SkipWithError("a listener missed an announcement");
}

void AnnouncePeer(benchmark::State& state)
{
    qorbench::FireWeakSignal<IEventSource>(state, esm::datatypes::DT_Position);
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("tick/floor/9new", [](benchmark::State& s) { TickFloor(s, true); });
    benchmark::RegisterBenchmark("tick/pz/9new", [](benchmark::State& s) { TickOurs(s, true); });
    benchmark::RegisterBenchmark("tick/floor/9unchanged", [](benchmark::State& s) { TickFloor(s, false); });
    benchmark::RegisterBenchmark("tick/pz/9unchanged", [](benchmark::State& s) { TickOurs(s, false); });
    // Listeners per announcement as the argument: "announce/<side>/<listeners>".
    benchmark::RegisterBenchmark("announce/signals2", &AnnouncePeer)->Arg(1)->Arg(10)->Arg(100);
    benchmark::RegisterBenchmark("announce/pz", &AnnounceOurs)->Arg(1)->Arg(10)->Arg(100);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2,floor:floor", "pz", &RegisterAll);
}
