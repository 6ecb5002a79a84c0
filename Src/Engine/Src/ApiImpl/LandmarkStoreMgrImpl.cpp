#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace qorImpl {

namespace {

// Relative to an application path, with the separator of the landed folders.
constexpr const char16_t* kLandmarksFolder = u"Data/Landmarks/";
constexpr const char16_t* kStoreFilter = u"*.xlm";
constexpr const char16_t* kStoreExtension = u".xlm";

constexpr int kUserStoreType = 1;
constexpr int kNotifyStoreCreated = 6, kNotifyStoreRegistered = 7, kNotifyStoreRemoved = 8;

std::string Utf8(const char16_t* text) { return CString(text ? text : u"", -1).ConvertToString(0, -1); }

bool IsEmpty(const qor::IString* text) { return text == nullptr || text->GetData() == nullptr || !*text->GetData(); }

pz::StringW Text(const qor::IString& text)
{
    pz::StringW out;
    if (const char16_t* data = text.GetData())
        out.SetString(data);
    return out;
}

bool EndsWith(const pz::StringW& text, const char16_t* tail)
{
    const std::u16string t(tail);
    const uint32 length = text.GetLength();
    return length >= t.size() && std::u16string(text.GetString() + (length - t.size())) == t;
}

bool Contains(const char16_t* text, char16_t c)
{
    for (; text && *text; ++text)
        if (*text == c)
            return true;
    return false;
}

pz::StringW FilePath(const CLandmarkStoreBase& store)
{
    CString path;
    store.GetFilePath(path);
    return Text(path);
}

void LogError(const char* format, const char* function, const char16_t* path, int result)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(format, "SDK", function, Utf8(path).c_str(), result);
}

uint64 KeyOf(const qor::Listener<qor::ILandmarkStoreListener>& handle)
{
    return static_cast<uint64>(reinterpret_cast<uintptr_t>(handle.getUid()));
}

} // namespace

CLandmarkStoreMgr::~CLandmarkStoreMgr() = default;

bool CLandmarkStoreMgr::Init()
{
    DropRetired();
    pz::shared_ptr<pz::FolderData> listing;
    pz::FolderData::FindByDir(listing, kLandmarksFolder, kStoreFilter, false, false);
    if (!listing)
        return false;
    listing->Sort(pz::FolderData::SortNone, pz::FolderData::SortAscending, pz::FolderData::SortByName, false);
    pz::StringW writable;
    pz::System::GetAppResBasePath(writable, pz::System::eResResource, true);
    for (listing->MoveFirstFile(); const char16_t* found = listing->GetFile(); listing->MoveNextFile()) {
        pz::StringW path(found);
        if (pz::Files::ExtractFileType(path.GetString()).CompareNoCase(u"xlm") != 0)
            continue;
        if (pz::System::GetResBasePath(path.GetString()) != pz::System::eResResource && !writable.IsEmpty()) {
            // Kept in the writable folder from now on; a file already there is never replaced.
            const char16_t* relative = pz::System::GetRelativePath(path.GetString());
            pz::StringW moved(writable);
            pz::Files::MakePath(moved, relative);
            if (relative != nullptr && pz::Files::GetFileLength(moved.GetString()) == -1 &&
                pz::Files::MoveFile(path.GetString(), moved.GetString(), false))
                path = moved;
        }
        RegisterLandmarkStore(path.GetString(), nullptr);
    }
    (void)AddLandmarkStore(TStore(new CMapPoiLandmarkStore(unsigned(kMapPoisStoreId)),
                                  [](CLandmarkStoreBase* store) { delete store; }));
    return true;
}

int CLandmarkStoreMgr::CreateLandmarkStore(const qor::IString& name, int zoomLevel, const qor::IString* folder)
{
    DropRetired();
    const pz::StringW storeName = Text(name);
    // A "/" would lead the file out of its folder; CheckName refuses "\".
    if (!CLandmarkStoreBase::CheckName(storeName.GetString()) || Contains(storeName.GetString(), u'/'))
        return -15;
    if (ExistName(storeName.GetString()))
        return -5;
    pz::StringW path;
    if (!IsEmpty(folder)) {
        pz::StringW parent = Text(*folder);
        pz::Files::AppendSeparator(parent);
        pz::Files::CreateAllFolders(parent.GetString());
        path = Text(*folder);
    } else {
        pz::System::GetAppResBasePath(path, pz::System::eResResource, true);
        pz::Files::MakePath(path, kLandmarksFolder);
    }
    pz::Files::MakePath(path, storeName.GetString());
    if (!EndsWith(path, kStoreExtension))
        path.Append(kStoreExtension);
    while (pz::Files::GetFileLength(path.GetString()) != -1) {
        bool owned = false;
        for (const TStore& store : m_Stores)
            if (store->GetLandmarkStoreType() == kUserStoreType &&
                pz::Files::ComparePaths(FilePath(*store).GetString(), path.GetString()) == 0) {
                owned = true;
                break;
            }
        if (!owned)
            break; // a file no store owns becomes the new store's
        pz::Files::RemoveType(path);
        path.Append(u"_nocase");
        path.Append(kStoreExtension);
    }
    const bool create = pz::Files::GetFileLength(path.GetString()) == -1;
    std::pair<pz::shared_ptr<CLandmarkStore>, int> made =
        CLandmarkStore::Produce(path.GetString(), storeName.GetString(), zoomLevel);
    // The shared pointer's test looks at its count, not at the store.
    if (made.second != 0 || made.first.get() == nullptr)
        return made.second != 0 ? made.second : -14;
    int result = made.first->Init(create, nullptr);
    const int storeId = made.first->GetLandmarkStoreId();
    if (result >= 0)
        result = AddLandmarkStore(made.first);
    if (result < 0) {
        made.first.reset();
        LogError("<%s><%s> Error loading landmark store %s : err %d", PZ_FUNC_NAME, path.GetString(), result);
        if (create)
            pz::Files::DeleteFile(path.GetString());
        return result;
    }
    NotifyLandmarkStoreUpdated(storeId, kNotifyStoreCreated, 0);
    return storeId;
}

int CLandmarkStoreMgr::RegisterLandmarkStore(const qor::IString& name, const qor::IString& path)
{
    const pz::StringW storeName = Text(name);
    if (!storeName.IsEmpty() && ExistName(storeName.GetString()))
        return -5;
    const pz::StringW file = Text(path);
    const int result = RegisterLandmarkStore(file.GetString(), storeName.IsEmpty() ? nullptr : storeName.GetString());
    if (result > 0)
        NotifyLandmarkStoreUpdated(result, kNotifyStoreRegistered, 0);
    return result;
}

int CLandmarkStoreMgr::RegisterLandmarkStore(const char16_t* path, const char16_t* name)
{
    DropRetired();
    std::pair<pz::shared_ptr<CLandmarkStore>, int> made = CLandmarkStore::Produce(path, nullptr, -1);
    // The shared pointer's test looks at its count, not at the store.
    if (made.second != 0 || made.first.get() == nullptr)
        return made.second != 0 ? made.second : -14;
    int result = made.first->Init(false, name);
    if (result >= 0)
        result = AddLandmarkStore(made.first);
    if (result < 0) {
        LogError("<%s><%s> Error registering landmark store %s ( err %d )", PZ_FUNC_NAME, path, result);
        return result;
    }
    return made.first->GetLandmarkStoreId();
}

int CLandmarkStoreMgr::AddLandmarkStore(TStore store)
{
    if (store.get() == nullptr)
        return -14;
    DropRetired();
    const pz::StringW name = Text(store->GetLandmarkStoreName());
    if (ExistName(name.GetString()))
        return -5;
    const int id = store->GetLandmarkStoreId();
    TStore* at = LowerBound(id);
    if (at != m_Stores.end() && (*at)->GetLandmarkStoreId() == id)
        return -5;
    const size_t before = m_Stores.size();
    m_Stores.insert(at, std::move(store));
    return m_Stores.size() == before ? -14 : 0;
}

int CLandmarkStoreMgr::RemoveLandmarkStore(int storeId)
{
    DropRetired();
    const TStore* entry = GetLandmarkStoreInfo(storeId);
    if (entry == nullptr)
        return -11;
    if (GetLandmarkStoreTypeFromId(storeId) != kUserStoreType)
        return -7;
    if ((*entry)->GetUseCount() != 0)
        return -10;
    const CLandmarkStoreBase* store = entry->get();
    const pz::StringW path = FilePath(*store);
    // The views' collections look the store up while they let go of it.
    CMapView::RemoveLmsFromAllViews(static_cast<unsigned>(storeId));
    // Found again: the views may have changed the registry.
    TStore* still = LowerBound(storeId);
    if (still != m_Stores.end() && still->get() == store)
        EraseStore(still);
    NotifyLandmarkStoreUpdated(storeId, kNotifyStoreRemoved, 0);
    pz::Files::DeleteFile(path.GetString());
    return 0;
}

bool CLandmarkStoreMgr::UnregisterLandmarkStore(qor::ILandmarkStore* store)
{
    if (store == nullptr)
        return false;
    DropRetired();
    const int storeId = store->GetLandmarkStoreId();
    const TStore* entry = GetLandmarkStoreInfo(storeId);
    if (entry == nullptr)
        return false;
    const CLandmarkStoreBase* registered = entry->get();
    NotifyLandmarkStoreUpdated(storeId, kNotifyStoreRemoved, 0);
    // A listener may have removed it meanwhile.
    TStore* still = LowerBound(storeId);
    if (still != m_Stores.end() && still->get() == registered)
        EraseStore(still);
    return true;
}

CLandmarkStoreBase* CLandmarkStoreMgr::GetLandmarkStore(int storeId)
{
    const TStore* entry = GetLandmarkStoreInfo(storeId);
    if (entry == nullptr)
        return nullptr;
    (*entry)->IncUseCount();
    return entry->get();
}

void CLandmarkStoreMgr::ReleaseLandmarkStore(qor::ILandmarkStore* store)
{
    // The store's Release lowers the count only while it is above 0.
    if (store != nullptr)
        (void)store->Release();
}

int CLandmarkStoreMgr::GetId(int index) const
{
    if (index < 0 || index >= Count())
        return -11;
    return m_Stores[size_t(index)]->GetLandmarkStoreId();
}

const qor::IString* CLandmarkStoreMgr::GetName(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_Stores[size_t(index)]->GetLandmarkStoreName();
}

CLandmarkStoreBase* CLandmarkStoreMgr::ExistName(const char16_t* name) const
{
    const char16_t* wanted = name ? name : u"";
    for (const TStore& store : m_Stores) {
        const char16_t* have = store->GetLandmarkStoreName().GetData();
        if (std::u16string(have ? have : u"") == wanted)
            return store.get();
    }
    return nullptr;
}

CLandmarkStoreMgr::TStore* CLandmarkStoreMgr::LowerBound(int storeId)
{
    return std::lower_bound(m_Stores.begin(), m_Stores.end(), storeId,
                            [](const TStore& store, int id) { return store->GetLandmarkStoreId() < id; });
}

const CLandmarkStoreMgr::TStore* CLandmarkStoreMgr::GetLandmarkStoreInfo(int storeId) const
{
    TStore* at = const_cast<CLandmarkStoreMgr*>(this)->LowerBound(storeId);
    return at != m_Stores.end() && (*at)->GetLandmarkStoreId() == storeId ? at : nullptr;
}

void CLandmarkStoreMgr::EraseStore(TStore* entry)
{
    if (m_nWalkDepth != 0) {
        // The store may be the one whose change is being told: it lives until its operation is over.
        const size_t before = m_Retired.size();
        m_Retired.push_back(*entry);
        if (m_Retired.size() == before)
            return; // without memory it stays registered rather than be freed under its caller
    }
    m_Stores.erase(entry);
}

void CLandmarkStoreMgr::DropRetired()
{
    if (m_nWalkDepth == 0)
        m_Retired.clear();
}

// ---- listeners

CLandmarkStoreMgr::TListenerEntry* CLandmarkStoreMgr::ListenerAt(uint64 key)
{
    TListenerEntry* at = std::lower_bound(m_Listeners.begin(), m_Listeners.end(), key,
                                          [](const TListenerEntry& entry, uint64 k) { return entry.key < k; });
    return at != m_Listeners.end() && at->key == key ? at : nullptr;
}

int CLandmarkStoreMgr::AddListener(qor::Listener<qor::ILandmarkStoreListener> listener)
{
    if (listener.isEmpty())
        return 0;
    const uint64 key = KeyOf(listener);
    if (key == 0)
        return 0;
    if (TListenerEntry* entry = ListenerAt(key)) {
        if (entry->removed) {
            // Back before the walk that removed it ended: a new entry in its place.
            entry->handle = std::move(listener);
            entry->since = m_nSerial;
            entry->removed = false;
        }
        return 0;
    }
    TListenerEntry entry;
    entry.handle = std::move(listener);
    entry.key = key;
    entry.since = m_nSerial;
    TListenerEntry* at = std::lower_bound(m_Listeners.begin(), m_Listeners.end(), key,
                                          [](const TListenerEntry& e, uint64 k) { return e.key < k; });
    const size_t before = m_Listeners.size();
    m_Listeners.insert(at, std::move(entry));
    return m_Listeners.size() == before ? -14 : 0;
}

void CLandmarkStoreMgr::RemoveListener(qor::Listener<qor::ILandmarkStoreListener> listener)
{
    TListenerEntry* entry = ListenerAt(KeyOf(listener));
    if (entry == nullptr || entry->removed)
        return;
    // A walk may be inside this very listener: its handle stays until the walk has ended.
    if (m_nWalkDepth != 0)
        entry->removed = true;
    else
        m_Listeners.erase(entry);
}

bool CLandmarkStoreMgr::HasNotificationTarget() const
{
    for (const TListenerEntry& entry : m_Listeners)
        if (!entry.removed && entry.handle.getRawPointer() != nullptr)
            return true;
    return false;
}

void CLandmarkStoreMgr::Notify(int storeId, int id, const qor::List<int>* ids, TCall call)
{
    const uint64 serial = ++m_nSerial;
    ++m_nWalkDepth;
    // Walked by key, not by position: entries added meanwhile move the others. Each entry found is
    // the first past the last key called.
    uint64 last = 0;
    for (;;) {
        TListenerEntry* entry = std::upper_bound(m_Listeners.begin(), m_Listeners.end(), last,
                                                 [](uint64 k, const TListenerEntry& e) { return k < e.key; });
        if (entry == m_Listeners.end())
            break;
        last = entry->key;
        if (entry->removed || entry->since >= serial)
            continue;
        std::shared_ptr<qor::ILandmarkStoreListener> hold;
        if (qor::ILandmarkStoreListener* listener = entry->handle.getLockedPointer(hold))
            call(*listener, storeId, id, ids);
    }
    if (--m_nWalkDepth != 0)
        return;
    m_Listeners.erase(std::remove_if(m_Listeners.begin(), m_Listeners.end(),
                                     [](const TListenerEntry& entry) { return entry.removed; }),
                      m_Listeners.end());
}

void CLandmarkStoreMgr::NotifyLandmarkStoreUpdated(int storeId, int kind, int id)
{
    using L = qor::ILandmarkStoreListener;
    static const TCall kCalls[] = {
        [](L& l, int s, int i, const qor::List<int>*) { l.onLandmarkCreated(s, i); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onLandmarkUpdated(s, i); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onLandmarkRemoved(s, i); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onCategoryCreated(s, i); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onCategoryUpdated(s, i); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onCategoryRemoved(s, i); },
        [](L& l, int s, int, const qor::List<int>*) { l.onLandmarkStoreCreated(s); },
        [](L& l, int s, int, const qor::List<int>*) { l.onLandmarkStoreRegistered(s); },
        [](L& l, int s, int, const qor::List<int>*) { l.onLandmarkStoreRemoved(static_cast<unsigned>(s)); },
        [](L& l, int s, int i, const qor::List<int>*) { l.onBrowseSessionInvalidated(s, i); },
    };
    if (kind >= 0 && kind < int(sizeof kCalls / sizeof kCalls[0]))
        Notify(storeId, id, nullptr, kCalls[kind]);
}

void CLandmarkStoreMgr::NotifyLandmarkStoreUpdated(int storeId, int kind, const qor::List<int>& ids)
{
    using L = qor::ILandmarkStoreListener;
    if (kind == 1)
        Notify(storeId, 0, &ids, [](L& l, int s, int, const qor::List<int>* i) { l.onLandmarksUpdated(s, *i); });
    else if (kind == 2)
        Notify(storeId, 0, &ids, [](L& l, int s, int, const qor::List<int>* i) { l.onLandmarksRemoved(s, *i); });
}

} // namespace qorImpl
