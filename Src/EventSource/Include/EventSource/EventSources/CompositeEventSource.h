#pragma once
// An event source over other event sources: each tick it takes the latest record of every kind
// its inputs produce, keeps those new since its last tick, orders them by acquisition time and
// hands the batch to its transformation, then announces the kinds the transformation produced.
// The base transformation is the identity. Derived sources replace the transformation hooks.
//
// Locks: m_dataLock is held for a whole tick, so the inputs' data locks and the listeners' come
// after it; m_stateLock only guards the pending flag and is never held while calling out.
#include <EventSource/EventSources/EventSource.h>
#include <Platform/Threads/WaitCondition.h>

namespace esm {
namespace eventsource {

class CompositeEventSource : public EventSource {
public:
    using PInputs = pz::vector<pz::shared_ptr<IEventSource>>;
    using PBatch = pz::vector<pz::shared_ptr<datatypes::IData>>;
    using PKinds = pz::vector<datatypes::EDataType>;

    // The period is truncated to whole milliseconds. synchronous: the transformation runs inside
    // the tick; otherwise on a one-off worker thread.
    CompositeEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, const PInputs& inputs,
                         double statusUpdateFrequency, bool synchronous);
    // Unregisters from the data source first.
    ~CompositeEventSource() override;

    // Records from the data source are not taken: the inputs are.
    void OnNewData(datasource::IDataSource* source, datatypes::EDataType kind) override;
    // 0 when the transformation refuses the input kinds or the data source the registration;
    // otherwise the transformation's verdict.
    int Init() override;
    void UpdateState() override;

    // The kinds this source will produce from the input kinds, with descriptions.
    virtual PProducedDataTypes ComputeProducedDataTypesWithDescription(const PKinds& inputKinds) const;
    virtual pz::StringA GetTransformationDescription() const;
    // 0: the transformation cannot work on the input kinds; otherwise what Init returns.
    virtual int CanInitTransformer(const PKinds& inputKinds);
    // The kinds produced from one time-ordered batch, one entry per announcement.
    virtual PKinds ApplyTransformation(const PBatch& batch);
    // Clears the pending flag, then announces each kind in order.
    virtual void TransformationCallBack(PKinds kinds);

    // "<transformation>(<input descriptions joined by commas>)".
    pz::StringA ComputeDescription() const;
    // Lets go of the inputs; later ticks merge nothing.
    void ReleaseDependencies();

protected:
    pz::WaitCondition m_transformationCondition;
    bool m_transformationPending = false;
    pz::ThreadSync m_stateLock;
    PInputs m_inputs;
    bool m_synchronous;

private:
    // The kinds of each input, taken at Init: an input's produced kinds are fixed once it is
    // initialised, and reading them through the metadata copies a list each tick.
    pz::vector<PKinds> m_inputKinds;
    // The empty block of the last tick's batch, taken again by the next one: a tick with news
    // then allocates nothing for its batch.
    PBatch m_spareBatch;

    // The acquisition times of a batch's first records, in batch order, read once at the merge.
    struct PBatchTimes {
        static constexpr std::size_t kCapacity = 32;
        int64 time[kCapacity];
        std::size_t count = 0;
    };

    // Takes the new latest records of the inputs into their slots and the batch; m_dataLock held.
    void MergeInputs(PBatch& batch, PBatchTimes& times);
    // Merges the new latest record of one listed kind of input.
    void MergeInput(IEventSource& input, datatypes::EDataType kind, PBatch& batch, PBatchTimes& times);
    // Ascending acquisition time, records of one time in their merge order.
    static void SortByAcquisitionTime(PBatch& batch, PBatchTimes& times);
    void SetPending(bool pending);
};

} // namespace eventsource
} // namespace esm
