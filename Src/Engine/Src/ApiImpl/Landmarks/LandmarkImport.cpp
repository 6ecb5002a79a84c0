// The landmark import: a KML or GeoJSON document decoded on a worker thread, its points handed over in batches of 1000
// and stored on the API thread, one fast-update transaction per batch, while the worker waits.
#include "LandmarkStorage.h"
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <EventSource/GeoParser/GeographicFile.h>
#include <Icon/IconContainer.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Threads/AsyncCall.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Threads/WaitCondition.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace qorImpl {

class CLandmarkStore::CLandmarkImportSession {
public:
    // Points per batch handed to the API thread.
    static constexpr size_t kBatchSize = 1000;

    struct TImportItem {
        CCoordinates m_Coordinates;
        pz::StringW m_Name;
        pz::StringW m_Description;
    };

    static pz::shared_ptr<CLandmarkImportSession> Produce(pz::shared_ptr<pz::Stream> stream,
        qor::ELandmarkFileFormat format, const qor::IIcon& icon, unsigned int categoryId, CLandmarkStore* store,
        qor::Listener<qor::IProgressListener> listener, const qor::IDataBuffer* buffer);
    CLandmarkImportSession(
        CLandmarkStore* store, qor::Listener<qor::IProgressListener> listener, const qor::IDataBuffer* buffer);
    ~CLandmarkImportSession();
    CLandmarkImportSession(const CLandmarkImportSession&) = delete;
    CLandmarkImportSession& operator=(const CLandmarkImportSession&) = delete;

    void Import(
        pz::shared_ptr<pz::Stream> stream, qor::ELandmarkFileFormat format, icon::CIconContainer icon, int categoryId);
    void Publish(icon::CIconContainer icon, int categoryId, bool last);

private:
    // States of the hand-over.
    enum : int { eIdle = 0, eWaiting = 1, eClosing = -1 };

    bool OnItem(
        geoparser::EGenericType kind, void* item, int progress, const icon::CIconContainer& icon, int categoryId);
    // Posts Publish to the API thread, keyed by the session.
    void PostPublish(const icon::CIconContainer& icon, int categoryId, bool last);
    // The worker's stop request (the worker never reads m_pWorker: Produce sets it while the thread runs).
    bool StopAsked() const { return m_bStopAsked.load(std::memory_order_acquire); }

    pz::ThreadSync m_HandOverLock;
    pz::WaitCondition m_HandOver;
    int m_nState = eIdle;
    pz::shared_ptr<pz::async_call_control> m_pWorker;
    SafeProgressListener m_Progress;
    pz::Time m_Created;
    CLandmarkStore* m_pStore;
    std::atomic<int> m_nResult{0};
    std::atomic<bool> m_bStopAsked{false};
    pz::vector<TImportItem> m_Batch;
    const qor::IDataBuffer* m_pBuffer;
    // The worker's inputs, kept here so that their last references go on the API thread with the session, whichever
    // thread ends the worker object.
    pz::shared_ptr<pz::Stream> m_pStream;
    icon::CIconContainer m_Icon;
    // Worker only: the texts the next point takes, and the last progress reported.
    pz::StringW m_NextName, m_NextDescription;
    int m_nLastProgress = -1;
    // API thread only: the completion was reported.
    bool m_bCompleted = false;
};

namespace {

bool DecoderType(qor::ELandmarkFileFormat format, geoparser::EFileType& type)
{
    switch (format) {
    case qor::LFF_Kml: type = geoparser::KML; return true;
    case qor::LFF_GeoJson: type = geoparser::GeoJSON; return true;
    default: return false;
    }
}

} // namespace

CLandmarkStore::CLandmarkImportSession::CLandmarkImportSession(
    CLandmarkStore* store, qor::Listener<qor::IProgressListener> listener, const qor::IDataBuffer* buffer)
    : m_Progress(listener), m_pStore(store), m_pBuffer(buffer)
{
    m_Created.SetUniversalTime();
    if (m_pBuffer)
        const_cast<qor::IDataBuffer*>(m_pBuffer)->AddRef();
}

pz::shared_ptr<CLandmarkStore::CLandmarkImportSession> CLandmarkStore::CLandmarkImportSession::Produce(
    pz::shared_ptr<pz::Stream> stream, qor::ELandmarkFileFormat format, const qor::IIcon& icon, unsigned int categoryId,
    CLandmarkStore* store, qor::Listener<qor::IProgressListener> listener, const qor::IDataBuffer* buffer)
{
    pz::shared_ptr<CLandmarkImportSession> session(
        new CLandmarkImportSession(store, listener, buffer), [](CLandmarkImportSession* s) { delete s; });
    CLandmarkImportSession* self = session.get();
    self->m_pStream = std::move(stream);
    if (icon.IsValid())
        self->m_Icon = icon::CIconContainer(icon);
    const int category = static_cast<int>(categoryId);
    self->m_pWorker = pz::async_call_control::Launch(pz::procedure<void>(
        [self, format, category] { self->Import(self->m_pStream, format, self->m_Icon, category); }));
    if (!self->m_pWorker)
        return pz::shared_ptr<CLandmarkImportSession>();
    return session;
}

CLandmarkStore::CLandmarkImportSession::~CLandmarkImportSession()
{
    if (m_pWorker) {
        m_bStopAsked.store(true, std::memory_order_release);
        m_pWorker->StopExecution();
        m_HandOverLock.StartSync();
        m_nState = eClosing;
        m_HandOver.SignalAll();
        m_HandOverLock.StopSync();
        m_pWorker->StopThread();
        // The thread gives up its own reference a few instructions after it published its end: waiting for that lets
        // the worker object go here, on the API thread, and not on the ending thread while the caller goes on.
        while (m_pWorker.use_count() > 1)
            std::this_thread::yield();
        m_pWorker.reset();
    }
    // Whatever the worker saw: an import that has not reported its end reports a cancel now (also when the worker had
    // ended and only its last batch was still to be stored).
    if (!m_bCompleted)
        m_Progress.NotifyComplete(-3, qor::String());
    pz::EmulTimer::CancelSingleShot(m_Progress.GetListener().getUid());
    pz::EmulTimer::CancelSingleShot(this);
    if (m_pBuffer)
        const_cast<qor::IDataBuffer*>(m_pBuffer)->Release();
}

void CLandmarkStore::CLandmarkImportSession::PostPublish(const icon::CIconContainer& icon, int categoryId, bool last)
{
    pz::EmulTimer::SingleShot(0,
        pz::EmulTimer::TSingleShotProc(
            pz::procedure<void>([this, icon, categoryId, last] { Publish(icon, categoryId, last); }), this),
        nullptr, __FILE__, __LINE__);
}

void CLandmarkStore::CLandmarkImportSession::Import(
    pz::shared_ptr<pz::Stream> stream, qor::ELandmarkFileFormat format, icon::CIconContainer icon, int categoryId)
{
    m_Progress.NotifyStart(true);
    m_nResult = 0;
    m_Batch.reserve(kBatchSize);
    geoparser::EFileType type = geoparser::KML;
    if (!DecoderType(format, type)) {
        m_nResult = -4;
    } else {
        geoparser::DecoderSettings settings;
        settings.m_readExtraData = true;
        settings.m_waypointsAsPoints = true;
        settings.m_trackPointsAsPoints = type == geoparser::GeoJSON;
        const pz::shared_ptr<geoparser::IGeographicFileDecoder> decoder =
            geoparser::IGeographicFileDecoder::CreateDecoder(
                geoparser::TDecodeCallback([this, &icon, categoryId](geoparser::EGenericType kind, void* item, int p) {
                    return OnItem(kind, item, p, icon, categoryId);
                }),
                type, settings);
        if ((!decoder || !stream || !decoder->Decode(*stream, nullptr)) && m_nResult == 0)
            m_nResult = -15;
        if (m_nResult == 0 && m_nLastProgress != 100)
            m_Progress.NotifyProgress(100);
    }
    PostPublish(icon, categoryId, true);
}

bool CLandmarkStore::CLandmarkImportSession::OnItem(
    geoparser::EGenericType kind, void* item, int progress, const icon::CIconContainer& icon, int categoryId)
{
    if (kind == geoparser::Description && item) {
        const geoparser::TDescription& d = *static_cast<const geoparser::TDescription*>(item);
        m_NextName = d.m_name;
        m_NextDescription = d.m_description;
    } else if (kind == geoparser::Point && item) {
        const geoparser::TCoordinate& c = static_cast<const geoparser::TPoint*>(item)->m_coordinate;
        TImportItem entry;
        const CCoordinates at = qorTranslations::pz2qor(c.m_position);
        const double altitude = c.m_extraData ? std::trunc(c.m_extraData->m_altitude) : 0.0;
        entry.m_Coordinates = CCoordinates(at.GetLatitude(), at.GetLongitude(), altitude);
        // Only the next point takes them.
        entry.m_Name = std::move(m_NextName);
        entry.m_Description = std::move(m_NextDescription);
        m_NextName.Empty();
        m_NextDescription.Empty();
        m_Batch.push_back(std::move(entry));
        if (m_Batch.size() >= kBatchSize) {
            // The wait is announced before the batch is posted: a Publish that runs at once still finds it and ends it.
            m_HandOverLock.StartSync();
            const bool wait = m_nState == eIdle;
            if (wait)
                m_nState = eWaiting;
            m_HandOverLock.StopSync();
            PostPublish(icon, categoryId, false);
            if (m_nResult < 0)
                return false;
            if (wait) {
                m_HandOverLock.StartSync();
                while (m_nState == eWaiting)
                    m_HandOver.Wait(m_HandOverLock);
                const bool failed = m_nResult != 0;
                m_HandOverLock.StopSync();
                if (failed)
                    return false;
            }
        }
    }
    if (StopAsked()) {
        m_nResult = -3;
        return false;
    }
    if (progress != m_nLastProgress) {
        m_nLastProgress = progress;
        m_Progress.NotifyProgress(progress);
    }
    return true;
}

void CLandmarkStore::CLandmarkImportSession::Publish(icon::CIconContainer icon, int categoryId, bool last)
{
    if (!m_Batch.empty()) {
        CLandmark landmark;
        if (icon.IsValid())
            landmark.SetIcon(icon);
        int result = m_pStore->StartFastUpdateMode();
        bool stored = false;
        if (result == 0) {
            stored = true;
            for (TImportItem& item : m_Batch) {
                landmark.ResetLandmarkStoreId();
                landmark.SetCoordinates(item.m_Coordinates);
                landmark.SetName(CString(item.m_Name));
                landmark.SetDescription(CString(item.m_Description));
                result = m_pStore->AddLandmark(landmark, categoryId);
                if (result != 0) {
                    stored = false;
                    break;
                }
            }
            if (stored)
                result = m_pStore->StopFastUpdateMode(false);
        }
        if (!stored) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                .LogA("<%s><%s> Insert failure !", "SDK", __func__);
            if (m_pStore->IsFastUpdateMode())
                m_pStore->StopFastUpdateMode(true);
        }
        // A failure stays: the worker stops at its next hand-over.
        if (m_nResult == 0 || result != 0)
            m_nResult = result;
        m_Batch.clear();
    }
    m_HandOverLock.StartSync();
    m_nState = eIdle;
    m_HandOver.SignalAll();
    m_HandOverLock.StopSync();
    if (last) {
        m_bCompleted = true;
        m_Progress.NotifyComplete(m_nResult, qor::String());
        // Usually the last reference: nothing of the session may be touched after this.
        m_pStore->m_pImportSession.reset();
    }
}

// ---- the store's side

int CLandmarkStore::StartImport(pz::shared_ptr<pz::Stream> stream, qor::ELandmarkFileFormat format,
    const qor::IIcon& icon, int categoryId, qor::Listener<qor::IProgressListener> listener,
    const qor::IDataBuffer* buffer)
{
    // -1: no category.
    if (categoryId != -1 && !IsGlobalCategory(categoryId) && !m_pStorage->ExistCategory(unsigned(categoryId)))
        return -11;
    m_pImportSession =
        CLandmarkImportSession::Produce(std::move(stream), format, icon, unsigned(categoryId), this, listener, buffer);
    return m_pImportSession ? 0 : -14;
}

int CLandmarkStore::ImportLandmarks(const qor::IDataBuffer& buffer, qor::ELandmarkFileFormat format,
    const qor::IIcon& icon, int categoryId, qor::Listener<qor::IProgressListener> listener)
{
    if (m_pImportSession)
        return -10;
    pz::shared_ptr<pz::BinMem> stream = pz::make_shared<pz::BinMem>();
    if (!stream)
        return -14;
    static_cast<const CDataBuffer&>(buffer).AttachTo(*stream);
    return StartImport(stream, format, icon, categoryId, listener, &buffer);
}

int CLandmarkStore::ImportLandmarks(const qor::IString& path, qor::ELandmarkFileFormat format, const qor::IIcon& icon,
    int categoryId, qor::Listener<qor::IProgressListener> listener)
{
    if (m_pImportSession)
        return -10;
    pz::shared_ptr<pz::BuffBinFile> stream = pz::make_shared<pz::BuffBinFile>();
    if (!stream)
        return -14;
    pz::StringW wide;
    wide.SetString(path.GetData(), static_cast<uint32>(path.GetLength()));
    if (!stream->Open(wide.GetString(), pz::BinFile::eRead))
        return -11;
    return StartImport(stream, format, icon, categoryId, listener, nullptr);
}

void CLandmarkStore::CancelImportLandmarks() { m_pImportSession.reset(); }

} // namespace qorImpl
