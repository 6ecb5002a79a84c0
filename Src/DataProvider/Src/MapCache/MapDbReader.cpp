#include "MapDbReader.h"

#include <DBReader/WorldMapFiles.h>
#include <DataProvider/Cache/MapCache.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstring>
#include <utility>

namespace dp {
namespace cache {

namespace mapdbreader_detail {

const char16_t kResourceFolder[] = u"Data\\Res";
const char16_t kWorldMapMask[] = u"WM_*.map";
const char16_t kTileStorageFolder[] = u"Data/Temporary/Tiles/";
const char kLanguage[] = "eng";

template <class... A> void Log(const char* function, int line, const char* format, A&&... args)
{
    pz::LogHelper(pz::Log::eError, __FILE__, line, "DataProvider")
        .LogA(format, "DataProvider", function, std::forward<A>(args)...);
}

pz::TLanguageCode English()
{
    pz::TLanguageCode code(kLanguage, pz::TLanguageCode::eNormalizeDefault);
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace mapdbreader_detail

CMapDbReader::CMapDbReader() : DBReader::CDBReader(this) {}

DBReader::TReaderCustomization CMapDbReader::GetCustomRead(DBReader::TDBAccessSlot slot)
{
    return DBReader::TReaderCustomization{slot, this, nullptr};
}

pz::TLanguageCode CMapDbReader::GetMapLanguage() const { return mapdbreader_detail::English(); }
pz::TLanguageCode CMapDbReader::GetInterfaceLanguage() const { return mapdbreader_detail::English(); }
bool CMapDbReader::GetCountryISOStr(char*, uint32) const { return false; }
bool CMapDbReader::GetCountryISOInt(uint32&, const char*) const { return false; }
bool CMapDbReader::GetCountryName(pz::StringW&, uint32) const { return false; }
const char16_t* CMapDbReader::GetString(uint32) const { return nullptr; }
uint32 CMapDbReader::GetMapPoiCategoriesCount() const { return 0; }
void CMapDbReader::AppendMapPoiCategoryName(pz::StringW&, uint32) const {}
uint32 CMapDbReader::GetMapPoiSubcategoriesCount(uint32) const { return 0; }
void CMapDbReader::AppendMapPoiSubcategoryName(pz::StringW&, uint32, uint32) const {}
bool CMapDbReader::LoadCountryNameTokens(const char*) { return false; }
uint32 CMapDbReader::GetLoadedCountriesCount() const { return 0; }
bool CMapDbReader::CheckPartialMatch(uint32, const pz::StringW&) const { return false; }
bool CMapDbReader::GetCountryIsoCode(pz::StringW&, uint32) const { return false; }

void* CMapDbReader::Alloc(uint32 size)
{
    // Summed in 64 bits: a size near 4 GB must not wrap to a small block.
    unsigned char* block = static_cast<unsigned char*>(pz::Platform::BlockAlloc((unsigned long)size + sizeof(uint32)));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof(uint32));
    return block + sizeof(uint32);
}

pz::shared_ptr<DBReader::CDBReader> CMapCache::InitDBReader()
{
    using namespace mapdbreader_detail;
    pz::shared_ptr<CMapDbReader> reader = pz::make_shared<CMapDbReader>();
    if (!reader)
        return pz::shared_ptr<DBReader::CDBReader>();

    pz::shared_ptr<pz::FolderData> listing;
    if (!pz::FolderData::FindByDir(listing, kResourceFolder, kWorldMapMask, false, false) || !listing ||
        listing->files.empty()) {
        Log(PZ_FUNC_NAME, __LINE__, "<%s><%s> World map resource not found!");
        PZ_ASSERT(false);
    }
    // The start-up order of the engine's own reader, so that both open the same (newest) map.
    pz::vector<const pz::FolderData::PFileInfo*> ordered;
    bool created = false;
    if (listing && DBReader::OrderWorldMaps(*listing, false, ordered))
        for (const pz::FolderData::PFileInfo* file : ordered)
            if ((created = reader->Create(file->path.GetString(), this)))
                break;
    if (!created) {
        Log(PZ_FUNC_NAME, __LINE__, "<%s><%s> Init world map error");
        PZ_ASSERT(false);
        return pz::shared_ptr<DBReader::CDBReader>();
    }

    pz::StringW path;
    pz::Platform::GetPlatformData()->m_pSystem->GetAppPathName(pz::System::ePathData, path);
    pz::Files::MakePath(path, kTileStorageFolder);
    pz::Files::CreateAllFolders(path.GetString());
    if (pz::Files::GetFileLength(path.GetString()) == -1) {
        Log(PZ_FUNC_NAME, __LINE__, "<%s><%s> Cannot find %s", path);
        return pz::shared_ptr<DBReader::CDBReader>();
    }
    if (!reader->Open(path.GetString())) {
        Log(PZ_FUNC_NAME, __LINE__, "<%s><%s> Cannot open cache at: %s", path);
        return pz::shared_ptr<DBReader::CDBReader>();
    }
    DBReader::RegisterDBReaderSingleton(reader);
    return reader;
}

} // namespace cache
} // namespace dp
