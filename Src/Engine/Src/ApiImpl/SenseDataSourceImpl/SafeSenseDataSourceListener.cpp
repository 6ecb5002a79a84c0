#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SafeSenseDataSourceListener.h>
#include <Platform/DateTime/EmulTimer.h>

#include <utility>

namespace qorImpl {

namespace {

// The flag of the record's kind; null for a kind outside the table, which is never thinned.
std::atomic<bool>* FlagOf(const SenseDataSourceListener::TReadyFlags& flags, const qor::sense::IData& data)
{
    const int kind = int(data.getType());
    if (!flags || kind < 0 || kind >= SenseDataSourceListener::kKinds)
        return nullptr;
    return &flags.get()[kind];
}

} // namespace

SenseDataSourceListener::SenseDataSourceListener(const TListener& listener, bool direct, TReadyFlags flags)
    : m_listener(listener), m_flags(std::move(flags)), m_direct(direct)
{
    if (!m_direct && !m_flags) {
        m_flags = pz::make_shared<std::atomic<bool>[]>(kKinds);
        if (m_flags)
            for (int i = 0; i < kKinds; ++i)
                m_flags.get()[i].store(true);
    }
    if (!m_flags)
        m_token = pz::make_shared<char>('\0');
}

const void* SenseDataSourceListener::GetPostKey() const
{
    return m_flags ? static_cast<const void*>(m_flags.get()) : static_cast<const void*>(m_token.get());
}

template <class F> bool SenseDataSourceListener::Deliver(F call, bool post) const
{
    if (!post) {
        std::shared_ptr<qor::sense::IDataSourceListener> hold;
        if (qor::sense::IDataSourceListener* listener = m_listener.getLockedPointer(hold))
            call(*listener);
        return true;
    }
    // The shot resolves the listener again when it runs: one destroyed meanwhile is skipped.
    const SenseDataSourceListener carried(*this);
    const pz::procedure<void> shot([carried, call]() { carried.Deliver(call, false); });
    return pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, GetPostKey()), nullptr, __FILE__,
                                     __LINE__);
}

void SenseDataSourceListener::OnNewData(std::weak_ptr<qor::sense::IDataSource> source,
                                        std::shared_ptr<qor::sense::IData> data) const
{
    if (!data)
        return;
    std::atomic<bool>* ready = FlagOf(m_flags, *data);
    if (m_direct || IsApiThread()) {
        // Nothing reads the references after this call: they move into it.
        Deliver(
            [&source, &data](qor::sense::IDataSourceListener& l) { l.onNewData(std::move(source), std::move(data)); },
            false);
        if (ready)
            ready->store(true);
        return;
    }
    // Only the thread that turns the flag from true to false posts: the others drop their record.
    bool expected = true;
    if (ready && !ready->compare_exchange_strong(expected, false))
        return;
    // The posted copy calls at once when it runs, on the API thread, and sets the flag back there.
    SenseDataSourceListener carried(*this);
    carried.m_direct = true;
    const pz::procedure<void> shot([carried, source, data]() { carried.OnNewData(source, data); });
    // A refused post must not leave the kind blocked for good: only this record is lost.
    if (!pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, GetPostKey()), nullptr, __FILE__,
                                   __LINE__) &&
        ready)
        ready->store(true);
}

void SenseDataSourceListener::OnPlayingStatusChanged(qor::sense::EDataType kind,
                                                     qor::sense::EPlayingStatus status) const
{
    Deliver([kind, status](qor::sense::IDataSourceListener& l) { l.onPlayingStatusChanged(kind, status); },
            !IsApiThread());
}

void SenseDataSourceListener::OnDataInterruptionEvent(qor::sense::EDataType kind,
                                                      qor::sense::EDataInterruptionReason reason, bool flag) const
{
    Deliver([kind, reason, flag](qor::sense::IDataSourceListener& l) { l.onDataInterruptionEvent(kind, reason, flag); },
            !IsApiThread());
}

void SenseDataSourceListener::OnProgressChanged(long progress) const
{
    Deliver([progress](qor::sense::IDataSourceListener& l) { l.onProgressChanged(progress); }, !IsApiThread());
}

} // namespace qorImpl
