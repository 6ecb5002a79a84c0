// The map view's store locator: struct-codec requests to the online store locator service over
// POST, a blocking creation and background queries reported through progress listeners.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/GeographicArea.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/StoreLocatorListeners.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Utils/System.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace qorImpl {

namespace {

constexpr unsigned kStoreRequestBase = 0x10000000u;
constexpr unsigned kStoreQueryOffset = 0xFFF0u;
constexpr unsigned kStoreConfigOffset = 0x54u;
// Idle limit of the queries' transfers (seconds): they run in the background.
constexpr uint32 kStoreQueryTimeoutSeconds = 600;
constexpr double kUnitsPerDegree = 3200000.0;
// Creation's overall deadline, settable so that a short one can be seen to end a transfer.
std::atomic<uint32> g_storeCreationTimeout{CMapView::kStoreCreationTimeoutSeconds};
// The creation body's file window: store files are large, the body is written in few blocks.
constexpr unsigned long kBodyWindowBytes = 0xA00000;

unsigned StoreRequestType(int id, unsigned offset)
{
    return kStoreRequestBase | ((unsigned(id) + offset) & 0xFFFFu);
}

// The service's base URL and path; empty without one.
pz::StringA StoreServiceUrl(const char* path)
{
    COnlineServicesController* online = SDK::GetOnlineServices();
    const pz::shared_ptr<const pz::StringA> base =
        online ? online->GetServiceURL(pz::eStoreLocator, true) : pz::shared_ptr<const pz::StringA>();
    if (!base || base->IsEmpty())
        return pz::StringA();
    return pz::StringA::FormatString("%s%s", base->GetString(), path);
}

void PutVarInt(pz::BinMem& out, uint64 v)
{
    unsigned char bytes[10];
    unsigned n = 0;
    while (v >= 0x80) {
        bytes[n++] = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    bytes[n++] = static_cast<unsigned char>(v);
    out.Write(bytes, n);
}

// A length-prefixed UTF-8 text, as the blocks of texts carry each one.
void PutText(pz::BinMem& out, const qor::IString& text)
{
    const std::string utf8 = CString(text).ConvertToString(0, -1);
    PutVarInt(out, utf8.size());
    out.Write(utf8.data(), static_cast<unsigned long>(utf8.size()));
}

int ToUnits(double degrees)
{
    return CMapView::RoundHalfAway(degrees * kUnitsPerDegree);
}

// The area's smallest and largest longitude and latitude in map units.
pz::Envelope<int> AreaEnvelope(const qor::IRectangleGeographicArea& area)
{
    if (const auto* own = dynamic_cast<const CRectangleGeographicArea*>(&area))
        return own->ToMapEnvelope(true);
    CCoordinates topLeft, bottomRight;
    area.GetTopLeft(topLeft);
    area.GetBottomRight(bottomRight);
    return pz::Envelope<int>(ToUnits(topLeft.GetLongitude()), ToUnits(bottomRight.GetLatitude()),
                             ToUnits(bottomRight.GetLongitude()), ToUnits(topLeft.GetLatitude()), true);
}

bool EncodeArea(pz::StructEncoder& e, uint32 first, const qor::IRectangleGeographicArea& area)
{
    const pz::Envelope<int> box = AreaEnvelope(area);
    return e.encode(first, box.left) && e.encode(first + 1, box.top) && e.encode(first + 2, box.right) &&
           e.encode(first + 3, box.bottom);
}

// The area at index of the list; null beyond it.
const qor::IRectangleGeographicArea* RectangleAt(const qor::IList<qor::IRectangleGeographicArea>& areas, int index)
{
    return index < areas.GetCount() ? areas.GetItem(index) : nullptr;
}

pz::shared_ptr<pz::BinMem> NewBody()
{
    return pz::make_shared<pz::BinMem>(0);
}

// Posts body; the pool owns listener from then on when owned, and a refused owned one is deleted.
// timeout bounds the time without progress, or with strict the whole transfer.
bool PostStoreRequest(const pz::StringA& url, const pz::shared_ptr<pz::Stream>& body,
                      const pz::SafeHttpEngineObserver& observer, size_t tag, unsigned type, bool owned,
                      uint32 timeout, bool strict)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    if (pool == nullptr)
        return false;
    pool->RegisterRequestType(type);
    const pz::shared_ptr<TOffboardDataTransferStatistics> statistics = SDK::GetTransferStatistics();
    return pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(body), observer, type, tag, owned,
                             statistics.get(), timeout, 0, strict);
}

// Encodes a query's body (the id, then what fields adds) and posts it, the pool owning observer
// from then on: 0; -14 when the body could not be encoded, -21 when the pool refuses it (observer
// is deleted on both).
template <class TFields>
int PostQuery(const pz::StringA& url, int id, pz::HttpEngineObserver* observer, unsigned type, TFields fields)
{
    const pz::shared_ptr<pz::BinMem> body = NewBody();
    bool encoded = body != nullptr;
    if (encoded) {
        pz::StructEncoder e{pz::shared_ptr<pz::Stream>(body)};
        encoded = e.begin() && e.encode(1, unsigned(id)) && fields(e) && e.end();
    }
    if (!encoded) {
        delete observer;
        return -14;
    }
    body->SeekStart();
    if (!PostStoreRequest(url, pz::shared_ptr<pz::Stream>(body), pz::SafeHttpEngineObserver(observer),
                          reinterpret_cast<size_t>(observer), type, true, kStoreQueryTimeoutSeconds, false)) {
        delete observer;
        return -21;
    }
    return 0;
}

// A new file of our own for a creation body, made exclusively in the data storage folder so that
// no file of the user's is emptied or overwritten; removed by its owner after the request.
class CScratchBodyFile {
public:
    CScratchBodyFile()
    {
        pz::StringW folder;
        if (pz::System::GetAppResBasePath(folder, pz::System::eResData, true) == pz::System::eResNone)
            return;
        pz::Files::ConvertGenericToHostPath(folder);
        std::string pattern = CString(folder.GetPtr(), int(folder.GetLength())).ConvertToString(0, -1);
        if (!pattern.empty() && pattern.back() != '/')
            pattern += '/';
        pattern += "storelocator-XXXXXX.mem";
        const int fd = ::mkstemps(&pattern[0], 4);
        if (fd < 0)
            return;
        ::close(fd);
        m_path = pattern;
        const CString wide(m_path.c_str(), int(m_path.size()));
        m_file = pz::make_shared<pz::BuffBinFile>();
        if (!m_file || !m_file->Open(wide.GetData(), pz::BinFile::eReadWrite, kBodyWindowBytes))
            m_file.reset();
    }
    ~CScratchBodyFile()
    {
        if (m_file)
            m_file->Close();
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    CScratchBodyFile(const CScratchBodyFile&) = delete;
    CScratchBodyFile& operator=(const CScratchBodyFile&) = delete;
    const pz::shared_ptr<pz::BuffBinFile>& File() const { return m_file; }

private:
    std::string m_path;
    pz::shared_ptr<pz::BuffBinFile> m_file;
};

} // namespace

void CMapView::SetStoreCreationTimeout(uint32_t seconds)
{
    g_storeCreationTimeout.store(seconds != 0 ? seconds : kStoreCreationTimeoutSeconds);
}

std::pair<int, qor::String> CMapView::CreateStoreLocator(int id, const qor::String& filePath)
{
    const pz::StringA url = StoreServiceUrl("/storelocator/generate");
    if (url.IsEmpty())
        return {-25, qor::String()};
    const qor::IString* path = filePath.getConst();
    pz::BinFile source;
    if (path == nullptr || path->GetData() == nullptr || !source.Open(path->GetData(), pz::BinFile::eRead))
        return {-15, qor::String()};
    CScratchBodyFile scratch;
    const pz::shared_ptr<pz::BuffBinFile>& body = scratch.File();
    if (!body)
        return {-14, qor::String()};
    {
        pz::StructEncoder e{pz::shared_ptr<pz::Stream>(body)};
        if (!e.begin() || !e.encode(1, source) || !e.encode(2, unsigned(id)) || !e.end())
            return {-14, qor::String()};
    }
    source.Close();
    if (!body->Flush() || !body->SeekStart())
        return {-14, qor::String()};
    const pz::shared_ptr<CStoreCreationListener> listener = pz::make_shared<CStoreCreationListener>();
    if (!listener)
        return {-14, qor::String()};
    const pz::SafeHttpEngineObserver observer{pz::shared_ptr<pz::HttpEngineObserver>(listener)};
    if (!PostStoreRequest(url, pz::shared_ptr<pz::Stream>(body), observer, reinterpret_cast<size_t>(listener.get()),
                          StoreRequestType(id, kStoreQueryOffset), false, g_storeCreationTimeout.load(), true))
        return {-21, qor::String()};
    const int code = listener->Wait();
    return {code, ReplyText(listener->Message())};
}

int CMapView::QueryStoreLocator(int id, const qor::IList<qor::IRectangleGeographicArea>& areas,
                                qor::StoreLocationList result, qor::Listener<qor::IProgressListener> listener, int value,
                                const qor::IList<qor::IString>& strings, bool flag)
{
    const pz::StringA url = StoreServiceUrl("/storelocator/query");
    if (url.IsEmpty())
        return -25;
    // The body needs a first area, and the answer a list to go to.
    const qor::IRectangleGeographicArea* first = RectangleAt(areas, 0);
    if (!result || first == nullptr)
        return -15;
    const qor::IRectangleGeographicArea* second = RectangleAt(areas, 1);
    CancelQueryStoreLocator(id);
    auto* observer = new CStoreAreasListener(result, listener);
    if (observer == nullptr)
        return -14;
    SafeProgressListener(listener).NotifyStart(false);
    result->locations.clear();
    return PostQuery(url, id, observer, StoreRequestType(id, kStoreQueryOffset), [&](pz::StructEncoder& e) {
        if (!EncodeArea(e, 2, *first) || !e.encode(6, unsigned(flag ? 1 : 0)) || !e.encode(7, value))
            return false;
        if (strings.GetCount() > 0) {
            pz::BinMem block(0);
            for (int i = 0; i < strings.GetCount(); ++i)
                if (const qor::IString* text = strings.GetItem(i))
                    PutText(block, *text);
            if (!e.encode(8, block))
                return false;
        }
        return second == nullptr || EncodeArea(e, 9, *second);
    });
}

int CMapView::QueryStoreLocator(int id, qor::StoreLocationList result, qor::Listener<qor::IProgressListener> listener)
{
    const pz::StringA url = StoreServiceUrl("/storelocator/query_info");
    if (url.IsEmpty())
        return -25;
    if (!result)
        return -15;
    auto* observer = new CStoreInfoListener(result, listener);
    if (observer == nullptr)
        return -14;
    SafeProgressListener(listener).NotifyStart(false);
    return PostQuery(url, id, observer, StoreRequestType(id, kStoreQueryOffset), [&](pz::StructEncoder& e) {
        if (result->locations.empty())
            return true;
        pz::BinMem ids(0), texts(0);
        for (const qor::StoreLocation& location : result->locations) {
            PutVarInt(ids, uint64(location.identifier));
            if (const qor::IString* text = location.text.getConst())
                PutText(texts, *text);
            else
                PutVarInt(texts, 0);
        }
        return e.encode(4, ids) && e.encode(5, texts);
    });
}

int CMapView::QueryStoreLocatorConfiguration(int id, qor::StoreLocationConfigurationPtr configuration,
                                             qor::Listener<qor::IProgressListener> listener)
{
    const pz::StringA url = StoreServiceUrl("/storelocator/query_config");
    if (url.IsEmpty())
        return -25;
    if (!configuration)
        return -15;
    auto* observer = new CStoreConfigListener(configuration, listener);
    if (observer == nullptr)
        return -14;
    SafeProgressListener(listener).NotifyStart(false);
    return PostQuery(url, id, observer, StoreRequestType(id, kStoreConfigOffset),
                     [](pz::StructEncoder&) { return true; });
}

void CMapView::CancelQueryStoreLocator(int id)
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(StoreRequestType(id, kStoreQueryOffset), false, 0, true, true);
}

} // namespace qorImpl
