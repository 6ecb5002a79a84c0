// The pipeline state: how a state gets its map query toolbox and its four records.
#include <Routing/Module/RouteStateVector.h>

#include <DBTools/DBTools.h>
#include <DBTools/MapReader.h>
#include <DBTools/MapReaderCustomization.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypointData.h>

namespace {

// The world map a state opens itself when nobody hands it a toolbox.
constexpr char16_t kWorldMapPattern[] = u"WM_*.map";

pz::StringW JoinedPath(std::initializer_list<const char16_t*> parts, pz::StringW path = pz::StringW())
{
    for (const char16_t* part : parts)
        pz::Files::MakePath(path, part);
    return path;
}

// A toolbox over the process-wide reader, read through a customization of our own.
pz::shared_ptr<CDBTools> CustomizationTools()
{
    pz::shared_ptr<DBReader::CMapReaderCustomization> customization =
        pz::make_shared<DBReader::CMapReaderCustomization>(DBReader::eDBAccessDefault,
                                                            pz::shared_ptr<DBReader::CDBReader>());
    if (!customization)
        return pz::shared_ptr<CDBTools>();
    customization->Init(0);
    return CDBTools::CreateInstance(customization);
}

// The first world map of the resource folder opened by the state's own reader; null without a
// map or when it does not open.
pz::shared_ptr<CDBTools> WorldMapTools(TRouteStateVector& state)
{
    pz::StringW base;
    pz::System::GetAppResBasePath(base, pz::System::eResData, true);
    const pz::StringW tiles = JoinedPath({u"Data", u"Temporary", u"Tiles"}, base);
    const pz::StringW resources = JoinedPath({u"Data", u"Res"});

    pz::shared_ptr<pz::FolderData> listing;
    if (!pz::FolderData::FindByDir(listing, resources.GetString(), kWorldMapPattern, false, false) || !listing ||
        listing->files.empty())
        return pz::shared_ptr<CDBTools>();
    listing->Sort(pz::FolderData::SortNone, pz::FolderData::SortDescending, pz::FolderData::SortByName, false);
    listing->MoveFirstFile();
    const char16_t* mapFile = listing->GetFile();
    if (!mapFile)
        return pz::shared_ptr<CDBTools>();

    state.m_pMapReader = pz::make_shared<DBReader::CMapReader>();
    if (!state.m_pMapReader ||
        !state.m_pMapReader->Init(mapFile, tiles.GetString(), resources.GetString()))
        return pz::shared_ptr<CDBTools>();
    return CDBTools::CreateInstance(DBReader::eDBAccessDefault,
                                    pz::shared_ptr<DBReader::CDBReader>(state.m_pMapReader));
}

} // namespace

pz::shared_ptr<TRouteStateVector> TRouteStateVector::Produce(pz::shared_ptr<CDBTools> tools,
                                                             const IRoutingParameters* parameters)
{
    pz::shared_ptr<TRouteStateVector> state = pz::make_shared<TRouteStateVector>();
    if (!state)
        return state;
    state->m_pDBTools = tools;
    if (!state->m_pDBTools)
        state->m_pDBTools = CustomizationTools();
    if (!state->m_pDBTools)
        state->m_pDBTools = WorldMapTools(*state);
    if (!state->m_pDBTools)
        return pz::shared_ptr<TRouteStateVector>();

    state->m_pPreferences = pz::make_shared<CRoutePreferencesData>(parameters);
    state->m_pWaypoints = pz::make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = pz::make_shared<CRouteCollectionData>();
    state->m_pProgress = pz::make_shared<CRouteProgressData>();
    if (!state->m_pPreferences || !state->m_pWaypoints || !state->m_pRouteCollection || !state->m_pProgress)
        return pz::shared_ptr<TRouteStateVector>();
    state->m_state = kStateReady;
    return state;
}

TRouteStateVector::TRouteStateVector() = default;

TRouteStateVector::~TRouteStateVector()
{
    // The many-to-many result may refer to the reader and the records: it goes first, then the
    // reader before the toolbox that reads through it.
    DeleteManyToManyResult();
    m_pMapReader.reset();
    m_pDBTools.reset();
    m_pProgress.reset();
    m_pRouteCollection.reset();
    m_pWaypoints.reset();
    m_pPreferences.reset();
}

CRouteCollectionData* TRouteStateVector::GetRouteCollection() const
{
    return static_cast<CRouteCollectionData*>(m_pRouteCollection.get());
}

CRouteProgressData* TRouteStateVector::GetProgress() const { return static_cast<CRouteProgressData*>(m_pProgress.get()); }

TAlgErrors TRouteStateVector::GetError() const
{
    const CRouteCollectionData* collection = GetRouteCollection();
    return collection ? collection->m_error : kErrNoCollection;
}

void TRouteStateVector::SetError(TAlgErrors error)
{
    if (CRouteCollectionData* collection = GetRouteCollection())
        collection->m_error = error;
}
