#pragma once
// Stand-in for the content store until it lands here: its catalog is empty and nothing is
// downloaded, so it lists no local content and has nothing to pause, resume or translate. Its
// owner replaces the bodies in this file.
#include <API/ContentStore.h>
#include <API/ContentStoreItem.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/ListImpl.h>

namespace qorImpl {

// An item of the store: until the catalog lands it only carries what it was assigned.
class CContentStoreItem : public qor::IContentStoreItem, public pzAlloc {
public:
    CContentStoreItem() = default;
    CContentStoreItem(const CContentStoreItem& other) : qor::IContentStoreItem(other) { Assign(other); }
    CContentStoreItem& operator=(const CContentStoreItem&) = delete;

    int Assign(const qor::IContentStoreItem& other) override
    {
        if (&other == this)
            return 0;
        m_bCompleted = other.IsCompleted();
        m_Name.Assign(other.GetName());
        m_FileName.Assign(other.GetFileName());
        m_Language.Assign(other.GetLanguage());
        m_Id = other.GetId();
        return 0;
    }
    void Release() override { delete this; }
    bool IsCompleted() const override { return m_bCompleted; }
    const qor::IString& GetName() const override { return m_Name; }
    const qor::IString& GetFileName() const override { return m_FileName; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    uint64_t GetId() const override { return m_Id; }

private:
    bool m_bCompleted = false;
    CString m_Name;
    CString m_FileName;
    CLanguage m_Language;
    uint64_t m_Id = 0;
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
    virtual void GetLocalContentList(int type, qor::IList<qor::IContentStoreItem>& out)
    {
        (void)type, (void)out;
    }
    // Translates the names of every completed item again.
    virtual void Retranslate() {}
    // Every open content catalog refreshes itself from the content service (none is open yet).
    virtual void RefreshContent() {}
};

} // namespace qorImpl
