#include <APIExtensions/Recorder.h>

#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/DataStorage/LogUtils.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

uint64_t qor::sense::EResolution::getSize(Enum resolution)
{
    struct TSize {
        uint32_t width;
        uint32_t height;
    };
    static const TSize kSizes[] = {{0, 0},       {640, 480},   {1280, 720}, {1920, 1080},
                                   {2560, 1440}, {3840, 2160}, {7680, 4320}};
    const uint32_t index = uint32_t(resolution);
    const TSize size = index < sizeof(kSizes) / sizeof(kSizes[0]) ? kSizes[index] : kSizes[0];
    return uint64_t(size.width) | uint64_t(size.height) << 32;
}

namespace qorImpl {

// Named, not anonymous: the unit shares a unity batch with the other units of its library.
namespace recorder_impl {

using esm::datastorage::ELogWriterResponse;
using esm::datastorage::ELogWriterStatus;
using qor::ERecorderStatus;
using qor::sense::EDataType;

const char* const kLowDiskSpace = "Low disk space. Record will stop.";

std::string Utf8Of(const qor::String& text) { return text.getConst() ? text->ConvertToString(0, -1) : std::string(); }

pz::StringW WideOf(const qor::String& text)
{
    return text.getConst() ? pz::StringW(text->GetData(), uint32(text->GetLength())) : pz::StringW();
}

std::vector<EDataType> KindsOf(const qor::List<EDataType>& kinds)
{
    return kinds.getConst() ? kinds->ToStd() : std::vector<EDataType>();
}

// The recordings a clean-up may delete: the files the records folder lists as recordings (its
// listing ignores case), never the exports or the application's own files beside them.
bool IsRecordingFile(const pz::StringW& path)
{
    const wchar* type = pz::Files::GetFileType(path.GetPtr());
    if (!type)
        return false;
    const std::u16string lower = [type] {
        std::u16string out(type);
        for (char16_t& c : out)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        return out;
    }();
    return lower == u"xq" || lower == u"mp4";
}

int ApiResultOf(ELogWriterResponse response)
{
    switch (response) {
    case ELogWriterResponse::Success:
        return 0;
    case ELogWriterResponse::InvalidListener:
        return -15;
    case ELogWriterResponse::AlreadyExists:
        return -10;
    case ELogWriterResponse::NotFound:
        return -11;
    case ELogWriterResponse::CameraStartRefused:
        return -44;
    default:
        return -1;
    }
}

bool Granted(ERecorderStatus current, ERecorderStatus asked)
{
    switch (asked) {
    case ERecorderStatus::Starting:
        return current == ERecorderStatus::Stopped || current == ERecorderStatus::Restarting;
    case ERecorderStatus::Recording:
        return current == ERecorderStatus::Starting;
    case ERecorderStatus::Stopping:
        return current != ERecorderStatus::Stopped;
    case ERecorderStatus::Restarting:
        return current == ERecorderStatus::Recording;
    case ERecorderStatus::Stopped:
        return true;
    }
    return false;
}

void Post(pz::procedure<void> procedure)
{
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(procedure, nullptr), nullptr, __FILE__, __LINE__);
}

} // namespace recorder_impl

using namespace recorder_impl;

void RecorderImpl::SenseProxyListener::onNewData(std::shared_ptr<qor::sense::IData> data)
{
    if (const pz::shared_ptr<RecorderImpl> recorder = m_recorder.lock())
        recorder->onNewData(std::move(data));
}

void RecorderImpl::SenseProxyListener::onDataInterruptionEvent(EDataType kind, qor::sense::EDataInterruptionReason reason,
                                                               bool flag)
{
    if (const pz::shared_ptr<RecorderImpl> recorder = m_recorder.lock())
        recorder->onDataInterruptionEvent(kind, reason, flag);
}

void RecorderImpl::SenseProxyListener::onProgressChanged(long progress)
{
    // The recorder keeps the interface's default: progress of a played recording is dropped.
    if (const pz::shared_ptr<RecorderImpl> recorder = m_recorder.lock())
        recorder->onProgressChanged(progress);
}

RecorderImpl::TClock& RecorderImpl::ClockSeam()
{
    static TClock clock;
    return clock;
}

RecorderImpl::TFreeSpace& RecorderImpl::FreeSpaceSeam()
{
    static TFreeSpace freeSpace;
    return freeSpace;
}

RecorderImpl::TLogWriterFactory& RecorderImpl::LogWriterSeam()
{
    static TLogWriterFactory factory;
    return factory;
}

int RecorderImpl::Produce(qor::IRecorder*& out, std::shared_ptr<qor::RecorderConfiguration> configuration)
{
    out = nullptr;
    if (!configuration || !configuration->dataSource)
        return -15;
    pz::shared_ptr<RecorderImpl> recorder = pz::make_shared<RecorderImpl>(std::move(configuration));
    if (!recorder)
        return -14;
    if (const int result = recorder->Init()) {
        recorder->m_self.reset();
        return result;
    }
    out = recorder.get();
    return 0;
}

bool RecorderImpl::RecordCameraDataOrAudioData(const qor::RecorderConfiguration& configuration)
{
    const std::vector<EDataType> kinds = KindsOf(configuration.dataTypes);
    return configuration.recordAudio || std::find(kinds.begin(), kinds.end(), qor::sense::Camera) != kinds.end();
}

int64 RecorderImpl::DiskSpaceUsedPerSecond(const qor::RecorderConfiguration& configuration)
{
    if (RecordCameraDataOrAudioData(configuration))
        switch (configuration.resolution) {
        case qor::sense::EResolution::Res640x480:
            return 211000;
        case qor::sense::EResolution::Res1280x720:
            return 1049576;
        case qor::sense::EResolution::Res1920x1080:
            return 226493416;
        default:
            break;
        }
    return 1000;
}

int64 RecorderImpl::Budget(const qor::RecorderConfiguration& configuration)
{
    const int64 rate = DiskSpaceUsedPerSecond(configuration);
    const uint64_t chunk = configuration.chunkDurationSeconds;
    // Saturated: a chunk too long for the product has no budget that fits.
    return chunk > uint64_t(std::numeric_limits<int64>::max() / rate) ? std::numeric_limits<int64>::max()
                                                                      : rate * int64(chunk);
}

int64_t RecorderImpl::DiskSpaceUsedPerSecond() const { return DiskSpaceUsedPerSecond(*m_configuration); }

esm::datastorage::TLogWriterConfiguration RecorderImpl::LogWriterConfiguration(const qor::RecorderConfiguration& configuration)
{
    using esm::datastorage::TLogWriterConfiguration;
    TLogWriterConfiguration out;
    out.m_logFolder = WideOf(configuration.folder);
    out.m_deviceModel = WideOf(configuration.deviceModel);
    if (RecordCameraDataOrAudioData(configuration)) {
        const uint64_t size = qor::sense::EResolution::getSize(configuration.resolution);
        out.m_frameWidth = int32(uint32(size));
        out.m_frameHeight = int32(uint32(size >> 32));
    }
    out.m_recordAudio = configuration.recordAudio;
    out.m_cameraOption = configuration.cameraOption;
    out.m_minDurationSeconds = TLogWriterConfiguration::MinDurationSeconds(configuration.minDurationSeconds);
    const std::shared_ptr<qor::sense::IDataSource>& source = configuration.dataSource;
    out.m_dataSourceDescription = TLogWriterConfiguration::DataSourceDescription(source && source->getDataSourceType() == 1);
    for (const EDataType kind : KindsOf(configuration.dataTypes)) {
        const pz::StringW description = source ? WideOf(source->getDataTypeDescription(kind)) : pz::StringW();
        out.m_recordedTypes.push_back(TLogWriterConfiguration::TRecordedType(qor2esm::EsmKindOf(kind), description));
    }
    return out;
}

qor::List<qor::Parameter> RecorderImpl::RegistrationParameters(EDataType kind, qor::sense::EResolution::Enum resolution)
{
    qor::List<qor::Parameter> parameters;
    if (kind != qor::sense::Camera || resolution == qor::sense::EResolution::None)
        return parameters;
    const uint64_t size = qor::sense::EResolution::getSize(resolution);
    const qor::String integer("%d");
    const auto add = [&parameters](const char* key, const qor::String& value) {
        parameters.push_back(qor::Parameter(qor::String(key), value, qor::String("")));
    };
    add("width", qor::String::formatString(integer, int(uint32(size))));
    add("height", qor::String::formatString(integer, int(uint32(size >> 32))));
    add("pxformat", qor::String::formatString(integer, 7));
    add("setMinAperture", qor::String::formatString(integer, 1));
    add("autoFocusMode", qor::String::formatString(integer, 0));
    add("lensFocusDist", qor::String::formatString(qor::String("%f"), 0.0));
    return parameters;
}

RecorderImpl::RecorderImpl(std::shared_ptr<qor::RecorderConfiguration> configuration)
    : m_configuration(std::move(configuration))
{
    GetProtectedList();
}

RecorderImpl::~RecorderImpl() = default;

int RecorderImpl::Init()
{
    m_self = shared_from_this();
    try {
        m_proxyListener = std::make_shared<SenseProxyListener>(pz::weak_ptr<RecorderImpl>(m_self));
    } catch (const std::bad_alloc&) {
        return -14;
    }
    RecoverOldLogs();
    return 0;
}

void RecorderImpl::Release()
{
    // The last strong reference may be this one: the recorder goes when it does, after this call.
    const pz::shared_ptr<RecorderImpl> self = std::move(m_self);
}

pz::StringW RecorderImpl::Folder() const { return WideOf(m_configuration->folder); }

int64 RecorderImpl::NowMs()
{
    const TClock& clock = ClockSeam();
    if (clock)
        return clock();
    pz::Time time;
    time.SetUniversalTime();
    return time.GetLongTimeStamp();
}

double RecorderImpl::NowSeconds() { return double(NowMs()) / 1000.0; }

bool RecorderImpl::updateStatus(ERecorderStatus status)
{
    // Posted under the lock that orders the changes: a writer reporting from a thread of its own
    // must not have its change heard after one made on the API thread once it was set.
    pz::ThreadSyncLock guard(m_statusLock);
    if (!Granted(m_status.load(), status))
        return false;
    m_status.store(status);
    NotifyOnRecorderStatusChanged(status);
    return true;
}

int RecorderImpl::StartRecording() { return InternalStart(); }

int RecorderImpl::InternalStart()
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (!updateStatus(ERecorderStatus::Starting))
        return -38;
    m_restartOnCameraReturn = false;
    m_nextRecordPosted = false;
    // Held for the whole start: the application may swap the shared record's fields, not the record.
    const std::shared_ptr<qor::RecorderConfiguration> configuration = m_configuration;
    const std::vector<EDataType> kinds = KindsOf(configuration->dataTypes);
    if (WideOf(configuration->folder).IsEmpty() || !configuration->dataSource || kinds.empty())
        return FailStart(-15);
    GetProtectedList();
    DoCleanup();
    if (const int result = CheckRecordingAllowance())
        return FailStart(result);
    const qor::Listener<qor::sense::IDataSourceListener> proxy(m_proxyListener);
    for (const EDataType kind : kinds) {
        const int result =
            configuration->dataSource->addListener(proxy, kind, RegistrationParameters(kind, configuration->resolution), false);
        if (result != 0 && result != -5)
            return FailStart(result);
    }
    m_recordStartSeconds = NowSeconds();

    const esm::datastorage::TLogWriterConfiguration writerConfiguration = LogWriterConfiguration(*configuration);
    const TLogWriterFactory& factory = LogWriterSeam();
    m_logWriter = factory ? factory(writerConfiguration) : esm::datastorage::ILogWriter::Produce(writerConfiguration);
    if (!m_logWriter)
        return FailStart(-1);
    const pz::shared_ptr<esm::datastorage::ILogWriterListener> self(m_self ? m_self : shared_from_this());
    if (m_logWriter->AddListener(pz::weak_ptr<esm::datastorage::ILogWriterListener>(self)) != ELogWriterResponse::Success)
        return FailStart(-1);
    if (const int result = ApiResultOf(m_logWriter->StartRecording()))
        return FailStart(result);
    if (configuration->resolution == qor::sense::EResolution::None && configuration->recordAudio)
        m_audioMuted = false;
    m_logWriter->SetAudioMuted(m_audioMuted);
    return 0;
}

int RecorderImpl::FailStart(int code)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK").LogA_("<%s> failed with: %d", pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), code);
    m_logWriter.reset();
    updateStatus(ERecorderStatus::Stopped);
    return code;
}

int RecorderImpl::StopRecording()
{
    pz::ThreadSyncLock guard(m_statusLock);
    m_dataInterrupted = false;
    m_restartOnCameraReturn = false;
    return InternalStop(false);
}

int RecorderImpl::InternalStop(bool restart)
{
    pz::ThreadSyncLock guard(m_statusLock);
    // Between a saved record and the start of the next one no writer will report again.
    const bool saved = std::exchange(m_nextRecordPosted, false);
    const std::shared_ptr<qor::RecorderConfiguration> configuration = m_configuration;
    if (configuration->userMetadataProvider) {
        std::map<qor::String, qor::DataBuffer> metadata;
        configuration->userMetadataProvider(metadata);
        // Still recording: the entries reach the record being closed.
        for (const auto& entry : metadata)
            if (entry.first.getConst() && entry.second.getConst())
                AddUserMetadata(*entry.first, *entry.second);
    }
    updateStatus(restart && GetStatus() == ERecorderStatus::Recording ? ERecorderStatus::Restarting
                                                                     : ERecorderStatus::Stopping);
    if (configuration->dataSource) {
        const qor::Listener<qor::sense::IDataSourceListener> proxy(m_proxyListener);
        for (const EDataType kind : KindsOf(configuration->dataTypes))
            configuration->dataSource->removeListener(proxy, kind);
    }
    if (m_logWriter)
        m_logWriter->StopRecording();
    if (saved)
        updateStatus(ERecorderStatus::Stopped);
    return 0;
}

int RecorderImpl::SetConfiguration(std::shared_ptr<qor::RecorderConfiguration> configuration)
{
    pz::ThreadSyncLock guard(m_statusLock);
    const ERecorderStatus status = GetStatus();
    if (status != ERecorderStatus::Stopped && status != ERecorderStatus::Recording)
        return -38;
    if (!configuration)
        return -15;
    // The record closes under the configuration it was started with (its metadata provider, its
    // source and kinds), so no registration of the old source outlives it; the next record, which
    // starts once this one is saved, takes the new configuration.
    if (status == ERecorderStatus::Recording)
        InternalStop(true);
    m_configuration = std::move(configuration);
    return 0;
}

int RecorderImpl::AddListener(qor::Listener<qor::IProgressListener> listener)
{
    pz::ThreadSyncLock guard(m_listenersLock);
    for (const SafeRecorderListener& stored : m_listeners)
        if (stored.Same(listener))
            return -5;
    const size_t before = m_listeners.size();
    m_listeners.push_back(SafeRecorderListener{std::move(listener)});
    return m_listeners.size() == before ? -14 : 0;
}

int RecorderImpl::RemoveListener(qor::Listener<qor::IProgressListener> listener)
{
    pz::ThreadSyncLock guard(m_listenersLock);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
        if (it->Same(listener)) {
            m_listeners.erase(it);
            return 0;
        }
    return -11;
}

int64_t RecorderImpl::AddUserData(unsigned long identifier, const qor::IDataBuffer& data)
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (GetStatus() != ERecorderStatus::Recording)
        return 0;
    const int64 timestamp = NowMs();
    // The writer writes the record later on its own thread: the record owns its copy of the bytes.
    const int size = std::max(data.GetSize(), 0);
    char* bytes = size > 0 ? new (std::nothrow) char[size_t(size)] : nullptr;
    if (size > 0 && !bytes)
        return 0;
    if (bytes)
        std::memcpy(bytes, data.GetBytes(), size_t(size));
    pz::shared_ptr<esm::datatypes::UserData> record =
        pz::make_shared<esm::datatypes::UserData>(long(timestamp), identifier, bytes, long(size), bytes != nullptr);
    if (!record) {
        delete[] bytes;
        return 0;
    }
    if (m_logWriter)
        m_logWriter->PushData(record);
    return timestamp;
}

void RecorderImpl::AddUserMetadata(const qor::IString& key, const qor::IDataBuffer& value)
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (GetStatus() != ERecorderStatus::Recording || !m_logWriter)
        return;
    m_logWriter->AddUserMetadata(pz::StringA(key.ConvertToString(0, -1).c_str()), value.GetBytes(), value.GetSize());
}

void RecorderImpl::StartAudioRecording()
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (!m_configuration->recordAudio)
        return;
    m_audioMuted = false;
    if (m_logWriter)
        m_logWriter->SetAudioMuted(false);
}

void RecorderImpl::StopAudioRecording()
{
    pz::ThreadSyncLock guard(m_statusLock);
    m_audioMuted = true;
    if (m_logWriter)
        m_logWriter->SetAudioMuted(true);
}

bool RecorderImpl::IsAudioRecording()
{
    pz::ThreadSyncLock guard(m_statusLock);
    return !m_audioMuted;
}

pz::shared_ptr<esm::datatypes::IData> RecorderImpl::GetLatestData(EDataType kind) const
{
    const std::shared_ptr<qor::sense::IDataSource>& source = m_configuration->dataSource;
    return source ? DataSourceAdapter::ProduceDataAdapter(source->getLatestData(kind))
                  : pz::shared_ptr<esm::datatypes::IData>();
}

void RecorderImpl::onNewData(std::shared_ptr<qor::sense::IData> data)
{
    pz::ThreadSyncLock guard(m_statusLock);
    if (m_dataInterrupted || GetStatus() != ERecorderStatus::Recording)
        return;
    if (const pz::shared_ptr<esm::datatypes::IData> record = DataSourceAdapter::ProduceDataAdapter(std::move(data)))
        if (m_logWriter)
            m_logWriter->PushData(record);
    if (CheckRecordingAllowance() != 0) {
        InternalStop(false);
        return;
    }
    if (IsTimeToSaveRecord())
        InternalStop(m_configuration->continuousRecording);
}

bool RecorderImpl::IsTimeToSaveRecord()
{
    pz::ThreadSyncLock guard(m_statusLock);
    const uint64_t chunk = m_configuration->chunkDurationSeconds;
    if (chunk == 0 || IsAudioRecording())
        return false;
    return NowSeconds() - m_recordStartSeconds > double(chunk);
}

void RecorderImpl::onDataInterruptionEvent(EDataType kind, qor::sense::EDataInterruptionReason, bool flag)
{
    if (kind != qor::sense::Camera)
        return;
    pz::ThreadSyncLock guard(m_statusLock);
    m_dataInterrupted = !flag;
    if (!flag) {
        const bool running = GetStatus() != ERecorderStatus::Stopped;
        InternalStop(false);
        m_restartOnCameraReturn = m_restartOnCameraReturn || running;
        return;
    }
    const ERecorderStatus status = GetStatus();
    if (m_restartOnCameraReturn && (status == ERecorderStatus::Stopped || status == ERecorderStatus::Restarting))
        InternalStart();
}

void RecorderImpl::OnLogWriterStatusChanged(ELogWriterStatus status)
{
    if (status == ELogWriterStatus::Recording) {
        updateStatus(ERecorderStatus::Recording);
        return;
    }
    if (status != ELogWriterStatus::Stopped)
        return;
    pz::ThreadSyncLock guard(m_statusLock);
    const pz::StringW path = m_logWriter ? m_logWriter->GetLogPath() : pz::StringW();
    NotifyComplete(0, qor::String(pz::StringA(path).GetPtr()));
    if (GetStatus() != ERecorderStatus::Restarting) {
        updateStatus(ERecorderStatus::Stopped);
        return;
    }
    // Never on the writer's thread: the next record starts on the API thread, unless a stop or
    // another start comes first.
    m_nextRecordPosted = true;
    const pz::weak_ptr<RecorderImpl> weak = weak_from_this();
    Post(pz::procedure<void>([weak] {
        if (const pz::shared_ptr<RecorderImpl> recorder = weak.lock()) {
            pz::ThreadSyncLock guard(recorder->m_statusLock);
            if (std::exchange(recorder->m_nextRecordPosted, false))
                recorder->InternalStart();
        }
    }));
}

int RecorderImpl::CheckRecordingAllowance()
{
    if (DiskSpaceAvailable(false) >= Budget(*m_configuration))
        return 0;
    NotifyComplete(-9, qor::String(kLowDiskSpace));
    return -9;
}

int64 RecorderImpl::DiskSpaceLogsUsed(bool includeProtected) const
{
    // Every sample asks: the folder is read with readdir and fstatat, not through the listing
    // object, and holds what that listing would (plain files, hidden ones left out). The
    // protected records lie in this folder, so their names tell them.
    std::vector<std::string> skipped;
    if (!includeProtected)
        for (const pz::StringW& path : m_protectedLogs)
            skipped.emplace_back(pz::StringA(pz::Files::GetLastName(path.GetPtr())).GetString());
    DIR* folder = ::opendir(Utf8Of(m_configuration->folder).c_str());
    if (!folder)
        return 0;
    int64 used = 0;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat file;
        if (entry->d_name[0] == '.' || ::fstatat(::dirfd(folder), entry->d_name, &file, 0) != 0 || !S_ISREG(file.st_mode))
            continue;
        if (std::find(skipped.begin(), skipped.end(), entry->d_name) == skipped.end())
            used += int64(file.st_size);
    }
    ::closedir(folder);
    return used;
}

int64 RecorderImpl::DiskSpaceAvailable(bool includeProtected) const
{
    // The records folder's own file system: the folder may lie on another disk than the
    // application's resources (a memory card).
    const TFreeSpace& seam = FreeSpaceSeam();
    int64 free;
    struct statvfs disk;
    if (seam)
        free = seam(Folder().GetPtr());
    else if (::statvfs(Utf8Of(m_configuration->folder).c_str(), &disk) == 0)
        free = int64(disk.f_bavail * disk.f_frsize);
    else // a folder not made yet: its nearest existing ancestor's disk
        free = pz::System::FreeSpace(Folder().GetPtr());
    const int64 cap = m_configuration->maxDiskSpaceUsage;
    if (cap == 0)
        return free;
    return std::min(free, cap) - DiskSpaceLogsUsed(includeProtected);
}

void RecorderImpl::DoCleanup()
{
    const qor::RecorderConfiguration& configuration = *m_configuration;
    if (configuration.keepMinSeconds == 0)
        return;
    struct TEntry {
        pz::StringW path;
        int64 time;
        pz::shared_ptr<esm::datastorage::TMetadata> metadata;
        bool Protected() const { return metadata && metadata->IsProtected(); }
    };
    std::vector<TEntry> entries;
    {
        pz::FolderData listing(Folder().GetPtr());
        listing.GetFileData(u"*");
        for (const pz::FolderData::PFileInfo& file : listing.files)
            if (IsRecordingFile(file.path))
                entries.push_back(TEntry{file.path, file.time.GetLongTimeStamp(), nullptr});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.time > b.time; });
    for (TEntry& entry : entries)
        entry.metadata = esm::datastorage::LogUtils::GetLogMetadata(entry.path);

    // The newest records whose whole seconds reach keepMinSeconds stay; the newest always does.
    size_t kept = 0;
    double seconds = 0;
    while (kept < entries.size() && seconds < double(configuration.keepMinSeconds)) {
        // A file without readable metadata counts 0 seconds, as the records folder reports it.
        const TEntry& entry = entries[kept];
        const double duration = entry.metadata ? double(int32(entry.metadata->GetDurationInMillis())) / 1000.0 : 0.0;
        seconds = std::trunc(seconds + duration);
        ++kept;
    }

    if (configuration.deleteOlderThanKeepMin) {
        for (size_t i = kept; i < entries.size(); ++i)
            if (!entries[i].Protected())
                pz::Files::DeleteFile(entries[i].path.GetPtr());
        return;
    }

    const int64 budget = Budget(configuration);
    const int64 available = DiskSpaceAvailable(false);
    if (available >= budget)
        return;
    int64 shortfall = budget - available;
    for (size_t i = entries.size(); i > kept; --i) {
        const TEntry& entry = entries[i - 1];
        if (entry.Protected())
            continue;
        const int64 length = pz::Files::GetFileLength(entry.path.GetPtr());
        pz::Files::DeleteFile(entry.path.GetPtr());
        shortfall -= length;
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
            .LogA_("<%s> here, DELETED: %s", pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), pz::StringA(entry.path).GetPtr());
        if (shortfall <= 0)
            return;
    }
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK")
        .LogA_("<%s> here, fail to free space. needed = %lld, remaining = %lld", pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),
               (long long)budget,
               (long long)shortfall);
}

void RecorderImpl::GetProtectedList()
{
    m_protectedLogs.clear();
    pz::FolderData listing(Folder().GetPtr());
    listing.GetFileData(u"*");
    for (const pz::FolderData::PFileInfo& file : listing.files)
        if (esm::datastorage::LogUtils::IsProtected(file.path))
            m_protectedLogs.push_back(file.path);
}

void RecorderImpl::RecoverOldLogs()
{
    pz::StringW recovery = Folder();
    pz::Files::MakePath(recovery, u"temp");
    pz::vector<pz::StringW> recovered;
    esm::datastorage::LogUtils::RecoverLogs(recovery, recovered);
    for (const pz::StringW& path : recovered) {
        pz::StringW target = Folder();
        pz::Files::MakePath(target, pz::Files::GetLastName(path.GetPtr()).GetPtr());
        pz::Files::MoveFile(path.GetPtr(), target.GetPtr(), true);
    }
}

pz::vector<SafeRecorderListener> RecorderImpl::CopyListeners()
{
    pz::ThreadSyncLock guard(m_listenersLock);
    return m_listeners;
}

void RecorderImpl::NotifyOnRecorderStatusChanged(ERecorderStatus status)
{
    pz::vector<SafeRecorderListener> listeners = CopyListeners();
    Post(pz::procedure<void>([listeners, status] {
        for (const SafeRecorderListener& stored : listeners) {
            std::shared_ptr<qor::IProgressListener> hold;
            if (qor::IProgressListener* listener = stored.m_listener.getLockedPointer(hold))
                listener->notifyStatusChanged(int(status));
        }
    }));
}

void RecorderImpl::NotifyComplete(int code, const qor::String& hint)
{
    pz::vector<SafeRecorderListener> listeners = CopyListeners();
    Post(pz::procedure<void>([listeners, code, hint] {
        for (const SafeRecorderListener& stored : listeners) {
            std::shared_ptr<qor::IProgressListener> hold;
            if (qor::IProgressListener* listener = stored.m_listener.getLockedPointer(hold))
                listener->notifyComplete(code, hint);
        }
    }));
}

} // namespace qorImpl
