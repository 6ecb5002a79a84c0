// The imagery sources of a style as external tile services, and the download limit, on the data
// provider controller's data location.
#include <Sphere/MainController.h>
#include <Sphere/StyleContainer.h>

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Threads/ThreadSync.h>

namespace {

// The generic online tiles service, under which every style source registers.
constexpr unsigned int kGenericTilesService = 11;
// Satellite sources take fixed source ids whatever their entry's key.
constexpr unsigned int kSatelliteSource = 2;
constexpr unsigned int kSatelliteWgsSource = 3;

// Style component ids of a source record.
constexpr long kRecordChild = 2;
constexpr long kFieldUrl = 34;
constexpr long kFieldSecondUrl = 35;
constexpr long kFieldTiling = 36;
constexpr long kFieldHighRes = 38;
constexpr long kFieldType = 40;

pz::ThreadSync& TemplateSync()
{
    static pz::ThreadSync sync;
    return sync;
}

pz::StringW& SatelliteTemplate()
{
    static pz::StringW url;
    return url;
}

// Absent text counts as empty.
pz::StringW TextOf(IStyleContainer const& record, long id)
{
    pz::StringW text;
    record.GetStringValue(id, text);
    return text;
}

bool Is(pz::StringW const& text, const char16_t* what) { return text.Compare(what) == 0; }

} // namespace

MainController::TSourcesFromStyle& MainController::SourcesFromStyleProc()
{
    static TSourcesFromStyle proc = nullptr;
    return proc;
}

void MainController::SetDefaultSatelliteTemplate(pz::StringW const& url)
{
    pz::ThreadSyncLock lock(TemplateSync());
    // The setting outlives the platform's heap, which an empty setting gives its block back to
    // while it is there: an assignment would keep the block until after the heap is gone.
    if (!url.IsEmpty())
        SatelliteTemplate() = url;
    else if (wchar* block = SatelliteTemplate().Detach())
        pz::HeapFree(block);
}

pz::StringW MainController::GetDefaultSatelliteTemplate()
{
    pz::ThreadSyncLock lock(TemplateSync());
    return SatelliteTemplate();
}

void MainController::SetSourcesFromStyle(IStyleContainer* sources)
{
    if (TSourcesFromStyle proc = SourcesFromStyleProc()) {
        proc(sources);
        return;
    }
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    SetSourcesFromStyle(controller.get(), sources);
}

void MainController::SetSourcesFromStyle(dp::CDataProviderController* controller, IStyleContainer* sources)
{
    dp::CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    if (!sources || !location)
        return;
    const pz::StringW satelliteTemplate = GetDefaultSatelliteTemplate();
    for (auto const& entry : sources->GetStyleContainers()) {
        IStyleContainer* record = entry.second ? entry.second->GetStyleAtId(kRecordChild) : nullptr;
        pz::StringW type;
        if (!record || !record->GetStringValue(kFieldType, type))
            continue;
        if (Is(type, u"wmts")) {
            const pz::StringW tiling = TextOf(*record, kFieldTiling);
            const dp::TForeignQtree qtree = Is(tiling, u"WebMercator") ? dp::eForeignQtreeWebMercator
                                            : Is(tiling, u"Wgs2x1")    ? dp::eForeignQtreeWgs2x1
                                                                       : dp::eForeignQtreeNone;
            bool highRes = true;
            record->GetBoolValue(kFieldHighRes, highRes);
            location->AddExternalServiceUrl(kGenericTilesService, static_cast<unsigned int>(entry.first),
                                            TextOf(*record, kFieldUrl), TextOf(*record, kFieldSecondUrl), qtree,
                                            highRes);
        } else if (Is(type, u"satelliteExternal") || Is(type, u"satelliteExternalWGS")) {
            const bool wgs = Is(type, u"satelliteExternalWGS");
            pz::StringW url = TextOf(*record, kFieldUrl);
            url += u"/{Z}/{Y}/{X}";
            location->AddExternalServiceUrl(kGenericTilesService, wgs ? kSatelliteWgsSource : kSatelliteSource, url,
                                            satelliteTemplate,
                                            wgs ? dp::eForeignQtreeWgs2x1 : dp::eForeignQtreeWebMercator, true);
        }
    }
}

void MainController::SetMaximumDownload(int count)
{
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    SetMaximumDownload(controller.get(), count);
}

void MainController::SetMaximumDownload(dp::CDataProviderController* controller, int count)
{
    if (dp::CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr)
        location->SetMaximumDownload(count);
}
