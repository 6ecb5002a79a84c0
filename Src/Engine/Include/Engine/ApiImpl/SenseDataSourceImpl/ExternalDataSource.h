#pragma once
// The data source an application feeds itself: it pushes records with pushData, and the source
// hands each one synchronously, on the pushing thread, to the listeners of its kind. The engine
// reads it through the data source adapter like any listener. Always made by produce (make_shared).
#include <API/DataSource.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qorImpl {

class ExternalDataSource : public qor::sense::IDataSource {
public:
    using TListener = qor::Listener<qor::sense::IDataSourceListener>;

    // A stopped source that accepts records of the listed kinds.
    static std::shared_ptr<ExternalDataSource> produce(const qor::List<qor::sense::EDataType>& kinds);
    explicit ExternalDataSource(const qor::List<qor::sense::EDataType>& kinds);

    // Both change the flag and answer -4: the source has nothing to start.
    int stop() override;
    int start() override;
    bool isStopped() const override { return m_stopped.load(); }
    // Live.
    int getDataSourceType() const override { return 1; }
    bool isDataTypeAvailable(qor::sense::EDataType kind) const override;
    qor::String getDataTypeDescription(qor::sense::EDataType kind) const override;
    qor::List<qor::sense::EDataType> getAvailableDataTypes() const override { return m_kinds; }
    // The last record of the kind that pushData accepted; null before the first and outside 0..13.
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType kind) const override;
    std::shared_ptr<std::map<qor::String, qor::String>> getConfiguration(qor::sense::EDataType) const override
    {
        return nullptr;
    }
    // Stores the list for any kind, available or not: 0.
    int setPreferences(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override;
    // The stored list; the default empty list for a kind never set.
    qor::SearchableParameterList getPreferences(qor::sense::EDataType kind) const override;
    // 0; -4 kind not available, -15 empty handle, -5 already registered for the kind. The parameters
    // go to setPreferences; the last argument is not used.
    int addListener(TListener listener, qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters,
                    bool) override;
    // 0; -15 empty handle, -11 not registered for the kind.
    int removeListener(TListener listener, qor::sense::EDataType kind) override;
    // From every available kind.
    void removeListener(TListener listener) override;
    qor::Listener<qor::sense::IPlayback> getPlayback() override { return qor::Listener<qor::sense::IPlayback>(); }
    // False when the record is empty, the source stopped or the record's kind not available; else
    // it becomes the kind's latest record and each listener of the kind gets it, in order of
    // registration, before this returns.
    bool pushData(std::shared_ptr<qor::sense::IData> data) override;

private:
    // One slot per public kind 0..13.
    static constexpr int kKinds = 14;

    // The listeners one push calls: on the stack for the usual few, so a push allocates nothing.
    class TSnapshot {
    public:
        void Add(const TListener& listener);
        template <class F> void ForEach(F&& call) const;

    private:
        static constexpr size_t kInline = 8;
        std::array<TListener, kInline> m_inline;
        size_t m_count = 0;
        std::vector<TListener> m_more;
    };

    // With m_lock held: the kind's listeners, erasing those whose object is gone.
    void CollectListeners(qor::sense::EDataType kind, TSnapshot& out);

    // Guards the registry, the latest records and the preferences; never held while a listener runs.
    mutable std::mutex m_lock;
    std::map<qor::sense::EDataType, std::vector<TListener>> m_listeners;
    const qor::List<qor::sense::EDataType> m_kinds;
    std::array<std::shared_ptr<qor::sense::IData>, kKinds> m_latest;
    std::map<qor::sense::EDataType, qor::List<qor::Parameter>> m_preferences;
    std::atomic<bool> m_stopped{true};
};

} // namespace qorImpl
