// The landmark storage over its store file (stand-in bodies; filled next).
#include "LandmarkStorage.h"

CLandmarkStorage::CLandmarkStorage(qorImpl::TLmkStoreHeader& header) : m_Header(header) {}
CLandmarkStorage::~CLandmarkStorage() = default;
bool CLandmarkStorage::Init() { return false; }
bool CLandmarkStorage::Create(const char16_t*) { return false; }
bool CLandmarkStorage::Open(const char16_t*) { return false; }
void CLandmarkStorage::Clear() {}
int CLandmarkStorage::Recreate() { return -15; }
pz::StringW CLandmarkStorage::GetPath() const { return pz::StringW(); }
int CLandmarkStorage::UpdHeader() { return -1; }
void CLandmarkStorage::UpdateValidity(bool) {}
int CLandmarkStorage::AddLandmark(qorImpl::CLandmark&, int) { return -1; }
uint64 CLandmarkStorage::UpdLandmark(qorImpl::CLandmark&) { return static_cast<uint32>(-1); }
uint64 CLandmarkStorage::DelLandmark(unsigned int) { return static_cast<uint32>(-1); }
bool CLandmarkStorage::ExistLandmark(unsigned int) { return false; }
int CLandmarkStorage::ExistName(const char16_t*) { return -1; }
int CLandmarkStorage::GetLandmark(qorImpl::CLandmark&, int&, int) { return -1; }
int CLandmarkStorage::GetLandmarks(TLandmarkList&, int) { return -1; }
pz::shared_ptr<pz::SQLStatement> CLandmarkStorage::GetReadStatement(int) { return {}; }
bool CLandmarkStorage::ReadFullLmk(pz::SQLStatement&, qorImpl::CLandmark&, pz::Stream&) { return false; }
int CLandmarkStorage::GetLmkCount(int) { return 0; }
int CLandmarkStorage::AddCategory(qorImpl::CLandmarkCategory&) { return -1; }
int CLandmarkStorage::UpdCategory(const qorImpl::CLandmarkCategory&) { return -1; }
int CLandmarkStorage::DelCategory(unsigned int, bool, std::vector<int>*) { return -1; }
bool CLandmarkStorage::ExistCategory(unsigned int) { return false; }
int CLandmarkStorage::GetCategory(qorImpl::CLandmarkCategory&, int) { return -1; }
int CLandmarkStorage::GetCategories(TCategoryList&) { return -1; }
bool CLandmarkStorage::StartBulkMode() { return false; }
bool CLandmarkStorage::StopBulkMode(bool) { return false; }
void CLandmarkStorage::SetFastQueryMode(bool) {}
pz::SQLDatabase* CLandmarkStorage::GetDatabase() const { return m_pLmkTable ? m_pLmkTable->GetDatabase().get() : nullptr; }
const CLandmarkStorage::TTileCache& CLandmarkStorage::GetTileCache() const
{
    static const TTileCache empty;
    return m_pTileCache ? *m_pTileCache : empty;
}
pz::shared_ptr<TStorageTile> CLandmarkStorage::FindCachedTile(uint32) const { return {}; }
int CLandmarkStorage::TimeId(int64) { return -1; }
