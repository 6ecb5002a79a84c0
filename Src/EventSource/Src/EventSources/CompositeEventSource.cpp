#include <EventSource/EventSources/CompositeEventSource.h>

#include <API/Parameter.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Threads/AsyncCall.h>

#include <algorithm>

namespace esm {
namespace eventsource {

using datatypes::EDataType;
using datatypes::IData;

CompositeEventSource::CompositeEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                                           const PInputs& inputs, double statusUpdateFrequency, bool synchronous)
    : EventSource(id, std::move(dataSource), static_cast<int>(statusUpdateFrequency)), m_inputs(inputs),
      m_synchronous(synchronous)
{
}

CompositeEventSource::~CompositeEventSource()
{
    if (pz::shared_ptr<datasource::IDataSource> source = GetDataSource())
        (void)source->RemoveListener(this, datatypes::DT_Notification);
}

void CompositeEventSource::OnNewData(datasource::IDataSource*, EDataType) {}

int CompositeEventSource::Init()
{
    PKinds inputKinds;
    pz::vector<PKinds> perInput;
    perInput.reserve(m_inputs.size());
    for (const pz::shared_ptr<IEventSource>& input : m_inputs) {
        perInput.push_back(input->GetMetadata()->GetOutputDataTypes());
        inputKinds.insert(inputKinds.end(), perInput.back().begin(), perInput.back().end());
    }
    {
        pz::ThreadSyncLock lock(m_dataLock);
        m_inputKinds = std::move(perInput);
    }
    const int verdict = CanInitTransformer(inputKinds);
    if (verdict == 0)
        return 0;
    m_metadata.SetProducedDataTypesWithDescription(ComputeProducedDataTypesWithDescription(inputKinds));
    m_metadata.SetDescription(ComputeDescription());
    pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    if (!source)
        return 0;
    pz::weak_ptr<datasource::IDataSourceListener> self(pz::shared_ptr<datasource::IDataSourceListener>(
        shared_from_this(), static_cast<datasource::IDataSourceListener*>(this)));
    if (source->AddListener(self, datatypes::DT_Notification, datasource::PParameters()) != 0)
        return 0;
    return verdict;
}

void CompositeEventSource::SetPending(bool pending)
{
    pz::ThreadSyncLock lock(m_stateLock);
    m_transformationPending = pending;
    // A waiter registers before it lets go of m_stateLock, so none is missed here.
    if (m_transformationCondition.GetWaitersCount() > 0)
        m_transformationCondition.SignalAll();
}

void CompositeEventSource::MergeInput(IEventSource& input, EDataType kind, PBatch& batch, PBatchTimes& times)
{
    // A kind without a slot has no previous record to compare with.
    if (!IsSlotKind(kind))
        return;
    pz::shared_ptr<IData> record = input.GetData(kind, 0);
    if (!record)
        return;
    const int64 time = record->GetAcquisitionTimestamp();
    if (time < 0)
        return;
    const EDataType own = record->GetType();
    if (!IsSlotKind(own))
        return;
    const pz::shared_ptr<IData>& previous = m_latestData[kind];
    // Routes all carry time 0: a route is new when it is another object.
    const bool isNew = kind == datatypes::DT_RouteObject ? record.get() != previous.get()
                                                         : !previous || previous->GetAcquisitionTimestamp() != time;
    if (!isNew)
        return;
    // One block for a tick's batch, and none for a tick without news.
    if (batch.empty())
        batch.reserve(kKindSlots);
    m_latestData[own] = record;
    batch.push_back(std::move(record));
    if (times.count < PBatchTimes::kCapacity)
        times.time[times.count++] = time;
}

void CompositeEventSource::MergeInputs(PBatch& batch, PBatchTimes& times)
{
    // Kinds taken at Init; a composite ticked without Init reads them live.
    const bool known = m_inputKinds.size() == m_inputs.size();
    for (std::size_t i = 0; i < m_inputs.size(); ++i) {
        IEventSource& input = *m_inputs[i];
        if (known) {
            for (EDataType kind : m_inputKinds[i])
                MergeInput(input, kind, batch, times);
        } else {
            for (EDataType kind : input.GetMetadata()->GetOutputDataTypes())
                MergeInput(input, kind, batch, times);
        }
    }
}

namespace {

bool EarlierRecord(const pz::shared_ptr<IData>& a, const pz::shared_ptr<IData>& b)
{
    return a->GetAcquisitionTimestamp() < b->GetAcquisitionTimestamp();
}

} // namespace

void CompositeEventSource::SortByAcquisitionTime(PBatch& batch, PBatchTimes& times)
{
    const std::size_t count = batch.size();
    if (count > times.count) {
        std::stable_sort(batch.begin(), batch.end(), &EarlierRecord);
        return;
    }
    // A tick's batch is small and mostly in order already: an insertion sort over the times
    // read at the merge, which moves nothing and allocates nothing then, where a merge sort
    // would take a buffer. Stable: records of one time keep their merge order.
    int64* const time = times.time;
    for (std::size_t i = 1; i < count; ++i) {
        if (time[i - 1] <= time[i])
            continue;
        const int64 moving = time[i];
        pz::shared_ptr<IData> record(std::move(batch[i]));
        std::size_t at = i;
        for (; at > 0 && time[at - 1] > moving; --at) {
            time[at] = time[at - 1];
            batch[at] = std::move(batch[at - 1]);
        }
        time[at] = moving;
        batch[at] = std::move(record);
    }
}

void CompositeEventSource::UpdateState()
{
    {
        pz::ThreadSyncLock lock(m_stateLock);
        if (m_transformationPending)
            return;
    }
    const pz::shared_ptr<datasource::IDataSource>& source = m_metadata.InputDataSource();
    if (!source || source->GetState() != datasource::Playing)
        return;
    pz::Time clock;
    clock.SetUniversalTime();
    const int64 now = clock.GetLongTimeStamp();
    if (!NeedsUpdate(now))
        return;

    pz::ThreadSyncLock lock(m_dataLock);
    // The block of the last batch, if no nested tick has it.
    PBatch batch(std::move(m_spareBatch));
    PBatchTimes times;
    MergeInputs(batch, times);
    if (!batch.empty()) {
        SetPending(true);
        // Stable: records of one time keep the order they were merged in.
        SortByAcquisitionTime(batch, times);
        if (m_synchronous) {
            TransformationCallBack(ApplyTransformation(batch));
        } else {
            pz::shared_ptr<CompositeEventSource> self(shared_from_this(), this);
            pz::shared_ptr<pz::async_call_control> call = pz::async_call_notify<PKinds>(
                pz::procedure<PKinds>([self, batch] {
                    pz::ThreadSyncLock held(self->m_dataLock);
                    return self->ApplyTransformation(batch);
                }),
                pz::function<void, PKinds>([self](PKinds kinds) {
                    pz::ThreadSyncLock held(self->m_dataLock);
                    self->TransformationCallBack(std::move(kinds));
                }),
                false);
            // No worker: nothing will clear the flag, so the next tick must not wait for it.
            if (!call)
                SetPending(false);
        }
    }
    m_lastUpdateTime = now;
    // The records go now, as a batch of the tick's own would; the block stays for the next tick.
    batch.clear();
    m_spareBatch = std::move(batch);
}

CompositeEventSource::PProducedDataTypes
CompositeEventSource::ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const
{
    PProducedDataTypes produced;
    pz::shared_ptr<datasource::IDataSource> source = GetDataSource();
    for (EDataType kind : inputKinds)
        produced.push_back(pz::pair<EDataType, pz::StringA>(kind, source ? source->GetDataTypeDescription(kind)
                                                                          : pz::StringA()));
    return produced;
}

pz::StringA CompositeEventSource::GetTransformationDescription() const
{
    return pz::StringA("COMPOSITE");
}

int CompositeEventSource::CanInitTransformer(const PKinds&)
{
    return 2;
}

CompositeEventSource::PKinds CompositeEventSource::ApplyTransformation(const PBatch& batch)
{
    PKinds kinds;
    kinds.reserve(batch.size());
    for (const pz::shared_ptr<IData>& record : batch)
        kinds.push_back(record->GetType());
    return kinds;
}

void CompositeEventSource::TransformationCallBack(PKinds kinds)
{
    SetPending(false);
    NotifyNewDataInOrder(kinds);
}

pz::StringA CompositeEventSource::ComputeDescription() const
{
    pz::StringA inputs;
    for (const pz::shared_ptr<IEventSource>& input : m_inputs)
        inputs.FormatAppend_("%s,", input->GetMetadata()->GetEventSourceDescription().GetString());
    if (inputs.GetLength() > 0)
        inputs.Remove(inputs.GetLength() - 1, 1);
    pz::StringA description;
    description.Format_("%s(%s)", GetTransformationDescription().GetString(), inputs.GetString());
    return description;
}

void CompositeEventSource::ReleaseDependencies()
{
    pz::ThreadSyncLock lock(m_dataLock);
    m_inputs.clear();
    m_inputKinds.clear();
}

} // namespace eventsource
} // namespace esm
