// The recorder, records folder and log metadata handles.
#include <API/LogMetadata.h>
#include <API/Recorder.h>
#include <API/RecorderBookmarks.h>

namespace qor {

std::shared_ptr<Recorder> Recorder::produce(std::shared_ptr<RecorderConfiguration> config)
{
    if (!SDKPtr)
        return nullptr;
    IRecorder* made = ApiFactory<IRecorder>(static_cast<const IRecorder*>(nullptr), std::move(config));
    std::shared_ptr<Recorder> handle(new Recorder(made, AdoptTag{}));
    // The raw pointer is wrapped before it is tested, so a rejected recorder is dropped through
    // the handle. Callers get null and not an empty handle.
    if (handle->isDefault() || !handle->getConst())
        return nullptr;
    return handle;
}

std::shared_ptr<LogMetadata> LogMetadata::produce(const String& logPath)
{
    // The handle is tested first because the length is read through it.
    if (!logPath.getConst() || logPath->GetLength() == 0 || !SDKPtr)
        return nullptr;
    ILogMetadata* made = ApiFactory<ILogMetadata>(static_cast<const ILogMetadata*>(nullptr), logPath);
    if (!made)
        return nullptr;
    return std::make_shared<LogMetadata>(made, AdoptTag{});
}

uint64_t RecorderBookmarks::getLogDurationInSeconds(const String& logPath) const
{
    // 0 also stands for an empty handle or path, so it does not prove an empty log.
    return m_ptr && logPath.getConst() ? m_ptr->GetLogDurationInSeconds(*logPath) : 0;
}

} // namespace qor
