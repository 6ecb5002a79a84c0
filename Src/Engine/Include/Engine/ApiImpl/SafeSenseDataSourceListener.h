#pragma once
// One registration of an application's data listener with an API data source (one listener, one
// record kind), copied into every delivery. The listener is called only on the API thread unless
// the registration asked for direct calls: a call from another thread goes as a zero-delay shot
// of the main engine timer. Records of a kind are thinned while one is on its way: the ready flag
// of the kind is false from the post to its delivery, and records arriving meanwhile are dropped.
//
// Posts are keyed by the registration (its flag array, or a token of its own when it is direct),
// never by the listener alone: a listener registered with two sources, or for two kinds, keeps the
// posts of each registration apart, and the source cancels exactly the ones it owns.
#include <API/DataSource.h>
#include <Platform/STL/shared_ptr.h>

#include <atomic>
#include <memory>

namespace qorImpl {

class SenseDataSourceListener {
public:
    using TListener = qor::Listener<qor::sense::IDataSourceListener>;
    // One flag per public record kind 0..13; true: no posted record of the kind is pending.
    static constexpr int kKinds = 14;
    using TReadyFlags = pz::shared_ptr<std::atomic<bool>[]>;

    // Without direct and without flags a new array, all true, is made.
    SenseDataSourceListener(const TListener& listener, bool direct, TReadyFlags flags = TReadyFlags());
    SenseDataSourceListener(const SenseDataSourceListener&) = default;
    SenseDataSourceListener& operator=(const SenseDataSourceListener&) = default;

    void OnNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data) const;
    // Posted from any thread but the API thread, whatever direct says; never dropped.
    void OnPlayingStatusChanged(qor::sense::EDataType kind, qor::sense::EPlayingStatus status) const;
    void OnDataInterruptionEvent(qor::sense::EDataType kind, qor::sense::EDataInterruptionReason reason,
                                 bool flag) const;
    void OnProgressChanged(long progress) const;

    const TListener& GetListener() const { return m_listener; }
    const TReadyFlags& GetReadyFlags() const { return m_flags; }
    bool IsDirect() const { return m_direct; }
    // The cancel key of this registration's posts, shared by its copies.
    const void* GetPostKey() const;

private:
    // Runs call(listener) now on the API thread, else posts it under this registration's key;
    // false when the post was refused (no main timer).
    template <class F> bool Deliver(F call, bool post) const;

    TListener m_listener;
    TReadyFlags m_flags;
    bool m_direct;
    // The key of a direct registration, which has no flags to serve as one.
    pz::shared_ptr<const char> m_token;
};

} // namespace qorImpl
