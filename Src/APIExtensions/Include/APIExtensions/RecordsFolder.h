#pragma once
// The records folder and the log metadata object of the API: thin layers over the log
// utilities, the recording metadata and the exporters.
#include <API/LogMetadata.h>
#include <API/RecorderBookmarks.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <EventSource/DataStorage/ILogMetadata.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

namespace qorImpl {

class RecordsFolderImpl : public qor::IRecordsFolder, public pzAlloc {
public:
    // A folder that does not exist is created: -14 and no object when that fails. An existing
    // plain file at the path is accepted.
    static int Produce(qor::IRecordsFolder*& out, const qor::String& folder);
    // The metadata object of a recording: -11 when nothing is at the path, -15 when it is no
    // readable recording.
    static int ProduceMeta(qor::ILogMetadata*& out, const qor::String& path);

    explicit RecordsFolderImpl(const pz::StringW& folder) : m_folder(folder) {}
    ~RecordsFolderImpl() override = default;

    void GetProtectedLogsList(qor::IList<qor::IString>& list) override;
    void GetLogsList(qor::IList<qor::IString>& list) override;
    int MarkLogProtected(const qor::IString& path) override;
    int MarkLogUploaded(const qor::IString& path) override;
    int DeleteLog(const qor::IString& path) override;
    // Does nothing once the SDK is gone.
    void Release() override;
    // The converter does not exist: -4, and onComplete is never called.
    int ExportLog(const qor::IString& path, const qor::IString& target,
                  std::function<void(qor::String, int)> onComplete) override;
    uint64_t GetLogDurationInSeconds(const qor::IString& path) const override;
    // -15 for a name holding a separator or naming the parent folder, -1 when the output cannot
    // be opened, the type has no exporter or the exporter fails (the output is then deleted).
    int ExportLog(const qor::IString& path, qor::EFileType type, const qor::IString& name) override;

private:
    void AppendLogs(qor::IList<qor::IString>& list, bool protectedOnly) const;

    pz::StringW m_folder;
};

class LogMetaImpl : public qor::ILogMetadata, public pzAlloc {
public:
    explicit LogMetaImpl(pz::shared_ptr<esm::datastorage::ILogMetadata> metadata);
    ~LogMetaImpl() override = default;

    int64_t GetStartTimestampInMillis() const override;
    int64_t GetEndTimestampInMillis() const override;
    int32_t GetDurationInMillis() const override;
    void GetStartPosition(qor::ICoordinates& position) const override;
    void GetEndPosition(qor::ICoordinates& position) const override;
    int GetRoute(qor::IList<qor::ICoordinates>& route) const override;
    const qor::IList<qor::SoundMark>& GetSoundMarks() const override { return m_soundMarks; }
    bool IsDataTypeAvailable(qor::sense::EDataType type) const override;
    qor::List<qor::sense::EDataType> GetAvailableDataTypes() const override;
    bool IsUploaded() const override;
    bool IsProtected() const override;
    uint64_t GetLogSize() const override;
    void Release() override { delete this; }

private:
    pz::shared_ptr<esm::datastorage::ILogMetadata> m_metadata;
    CListImpl<qor::SoundMark, qor::SoundMark> m_soundMarks;
};

} // namespace qorImpl
