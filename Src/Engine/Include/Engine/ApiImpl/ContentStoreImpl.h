#pragma once
// Stand-in for the content store until it lands here: its catalog is empty and nothing is
// downloaded, so it lists no local content and has nothing to pause, resume or translate. Its
// owner replaces the bodies in this file.
#include <API/ContentStore.h>
#include <API/ContentStoreItem.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/Types.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>

namespace qorImpl {

// The update previews of the content types: which items have a newer version and how large each
// update is. Until the store lands here the lists are kept in memory only.
class CContentUpdatePreview {
public:
    struct TInfo {
        uint32 m_nItemId = 0;
        uint32 m_nVersion = 0;
        uint64 m_nSize = 0;
    };
    virtual ~CContentUpdatePreview() = default;
    // Replaces the list of the content type; false when it cannot be stored.
    virtual bool SaveUpdatePreview(uint32 contentType, const pz::vector<TInfo>& items)
    {
        pz::vector<TInfo>& kept = m_previews[contentType];
        kept = items;
        // Looked up by item id.
        std::sort(kept.begin(), kept.end(),
                  [](const TInfo& a, const TInfo& b) { return a.m_nItemId < b.m_nItemId; });
        return true;
    }
    virtual void ClearUpdatePreview(uint32 contentType) { m_previews.erase(contentType); }
    // The new version and the update size of an item; 0 when the preview does not list it.
    uint32 GetUpdateVer(uint32 contentType, uint32 itemId) const
    {
        const TInfo* info = Find(contentType, itemId);
        return info ? info->m_nVersion : 0;
    }
    uint64 GetUpdateSize(uint32 contentType, uint32 itemId) const
    {
        const TInfo* info = Find(contentType, itemId);
        return info ? info->m_nSize : 0;
    }

private:
    const TInfo* Find(uint32 contentType, uint32 itemId) const
    {
        const auto list = m_previews.find(contentType);
        if (list == m_previews.end())
            return nullptr;
        const auto it = std::lower_bound(list->second.begin(), list->second.end(), itemId,
                                         [](const TInfo& a, uint32 id) { return a.m_nItemId < id; });
        return it != list->second.end() && it->m_nItemId == itemId ? &*it : nullptr;
    }
    pz::map<uint32, pz::vector<TInfo>> m_previews;
};

// The update of one content type while it downloads.
class CContentUpdate {
public:
    virtual ~CContentUpdate() = default;
    // True while the update runs.
    virtual bool IsStarted() const { return false; }
};

// An item of the store: until the catalog lands it only carries what it was assigned.
class CContentStoreItem : public qor::IContentStoreItem, public pzAlloc {
public:
    CContentStoreItem() = default;
    CContentStoreItem(const CContentStoreItem& other) : qor::IContentStoreItem(other)
    {
        Assign(other);
        m_ContentParameters.Assign(other.m_ContentParameters);
    }
    CContentStoreItem& operator=(const CContentStoreItem&) = delete;

    int Assign(const qor::IContentStoreItem& other) override
    {
        if (&other == this)
            return 0;
        // A text refused its memory makes the item no copy: the first failure is the result.
        m_bCompleted = other.IsCompleted();
        int result = m_Name.Assign(other.GetName());
        result = FirstFailure(result, m_FileName.Assign(other.GetFileName()));
        result = FirstFailure(result, m_Language.Assign(other.GetLanguage()));
        m_Id = other.GetId();
        return result;
    }
    void Release() override { delete this; }
    bool IsCompleted() const override { return m_bCompleted; }
    const qor::IString& GetName() const override { return m_Name; }
    const qor::IString& GetFileName() const override { return m_FileName; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    uint64_t GetId() const override { return m_Id; }
    // The item's own parameters (a style's "Background-Color", say); the catalog fills them.
    const qor::IList<qor::IParameter>& GetContentParameters() const { return m_ContentParameters; }
    TParameterList& ContentParameters() { return m_ContentParameters; }

private:
    bool m_bCompleted = false;
    CString m_Name;
    CString m_FileName;
    CLanguage m_Language;
    uint64_t m_Id = 0;
    TParameterList m_ContentParameters;
};

// The lists of local content the store fills.
using TContentStoreItemList = CObjListImpl<qor::IContentStoreItem, CContentStoreItem, qor::ContentStoreItem>;

class CContentStore : public qor::IContentStore {
public:
    virtual ~CContentStore() = default;
    // Prepares the store; false on failure.
    virtual bool Init() { return true; }
    // Resumes the paused downloads when the content-download service comes online, pauses them
    // when it goes offline.
    virtual void ConnectionStatusUpdated(bool online) { (void)online; }
    // Appends the store's local items of a content type (4: voice bundles) to out.
    int GetLocalContentList(int type, qor::IList<qor::IContentStoreItem>& out) override
    {
        (void)type, (void)out;
        return 0;
    }
    // The path of the map style a view shows while none is set; empty while the store has none.
    virtual CString GetDefContentStylePath() const { return CString(); }
    // The file of the downloaded style of id; empty when the store has no such style.
    virtual CString GetContentStylePathById(long id) const { return (void)id, CString(); }
    // The item of the catalog with that id, kept by the store; null when there is none (the
    // catalog is empty here).
    virtual const CContentStoreItem* GetItemById(int64 id) const
    {
        (void)id;
        return nullptr;
    }
    // Translates the names of every completed item again.
    virtual void Retranslate() {}
    // Every open content catalog refreshes itself from the content service (none is open yet).
    virtual void RefreshContent() {}

    // The update of a content type, or null while none runs (none can yet).
    virtual CContentUpdate* GetContentUpdate(uint32 contentType) const
    {
        (void)contentType;
        return nullptr;
    }
    // The previews of the services list by content type, and the membership word of the services
    // whose refresh the application asked for (null when it asked for none).
    virtual void SetContentUpdatePreview(const pz::map<uint32, pz::vector<CContentUpdatePreview::TInfo>>& previews,
                                         const uint32* refreshRequests) const
    {
        (void)previews, (void)refreshRequests;
    }
    // The newest version of a content type that the online services offer; 0 while none is known.
    virtual void SetOnlineVersion(uint32 contentType, uint32 version) { m_onlineVersions[contentType] = version; }
    uint32 GetOnlineVersion(uint32 contentType) const
    {
        const auto it = m_onlineVersions.find(contentType);
        return it == m_onlineVersions.end() ? 0 : it->second;
    }
    virtual CContentUpdatePreview& UpdatePreview() { return m_updatePreview; }

private:
    pz::map<uint32, uint32> m_onlineVersions;
    CContentUpdatePreview m_updatePreview;
};

} // namespace qorImpl
