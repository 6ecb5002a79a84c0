/*
 * Gives store tests a fixture that can create or open stores and observe what they report. The
 * manager and the provider append plain text lines to the same journal, so a test can check the
 * order of events across both. SetUp lends the manager and the categories to the registry before
 * any store is made. Stores made through the fixture stay in its list until TearDown, which
 * empties that list before the base class tears down.
 */
#pragma once
// A user landmark store over a file of the test's folder, with a store manager that records every notification, generic
// categories the test chooses and a symbols provider that records the tiles it is asked to redraw, all in one journal.
#include "LandmarkStoreFileSupport.h"

#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <QTreeTools/QTreeDef.h>

#include <string>
#include <vector>

namespace qorImpl {
// The tests attach a symbols provider to a store.
class CLandmarkStoreProbe {
public:
    static void Attach(CLandmarkStore& store, pz::shared_ptr<CLandmarkStore::CLmkSymbolsDataProvider> provider)
    {
        store.m_pDataProvider = std::move(provider);
    }
};
} // namespace qorImpl

namespace qortest {

using Journal = std::vector<std::string>;

class NotedManager : public qorImpl::CLandmarkStoreMgr {
public:
    explicit NotedManager(Journal* journal) : m_journal(journal) {}
    void NotifyLandmarkStoreUpdated(int storeId, int kind, int id) override
    {
        m_journal->push_back("notify " + std::to_string(kind) + " " + std::to_string(id));
        m_storeIds.push_back(storeId);
    }
    // Ids 4 and 9 with kind 2 give "notify list 2 [4 9]"; an empty list and one whose get() is
    // null both give "[]".
    void NotifyLandmarkStoreUpdated(int storeId, int kind, const qor::List<int>& ids) override
    {
        std::string line = "notify list " + std::to_string(kind) + " [";
        qor::List<int> copy = ids;
        if (const qor::IList<int>* list = copy.get())
            for (int i = 0; i < list->GetCount(); ++i)
                line += (i ? " " : "") + std::to_string(*list->GetItem(i));
        m_journal->push_back(line + "]");
        m_storeIds.push_back(storeId);
    }
    bool HasNotificationTarget() const override { return m_listeners; }
    bool m_listeners = true;
    // Both overloads add one entry per call, so entry i belongs to the i-th notification. The
    // journal lines leave the store id out.
    std::vector<int> m_storeIds;

private:
    // Not owned: the journal must outlive this object.
    Journal* m_journal;
};

class NotedProvider : public qorImpl::CLandmarkStore::CLmkSymbolsDataProvider {
public:
    explicit NotedProvider(Journal* journal) : m_journal(journal) {}
    void RefreshTile(uint32 tileId, bool now) override
    {
        m_journal->push_back("refresh " + std::to_string(tileId) + (now ? " now" : ""));
    }
    void FlushData() override { m_journal->push_back("flush"); }

private:
    Journal* m_journal;
};

// Generic categories with ids 3 ("Food") and 7 ("Fuel").
class TwoGenericCategories : public qorImpl::CGenericCategoriesMapping {
public:
    // Items come from the SDK: filled once it exists.
    void Fill()
    {
        // Each call appends, so a second call would leave every id in the list twice.
        for (const auto& c : {std::make_pair(3, "Food"), std::make_pair(7, "Fuel")}) {
            qorImpl::CLandmarkCategory* item = static_cast<qorImpl::CLandmarkCategory*>(m_list.AppendItem());
            item->m_nId = c.first;
            item->SetName(qorImpl::CString(c.second, -1));
            item->m_nLandmarkStoreId = 0x40000000;
        }
    }
    const qor::IList<qor::ILandmarkCategory>* GetCategories() override { return &m_list; }
    const qor::ILandmarkCategory* GetCategory(int id) override
    {
        for (int i = 0; i < m_list.GetCount(); ++i)
            if (m_list.GetItem(i)->GetId() == id)
                return m_list.GetItem(i);
        return nullptr;
    }
    CLandmarkStorage::TCategoryList m_list;
};

class LandmarkStoreTest : public StoreFileTest {
protected:
    void SetUp() override
    {
        StoreFileTest::SetUp();
        m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&m_Manager));
        m_Registry->Lend(
            m_Registry->m_pGenericCategories, static_cast<qorImpl::CGenericCategoriesMapping*>(&m_Categories));
        m_Categories.Fill();
    }
    void TearDown() override
    {
        // The stores go first, while the manager and categories lent to the registry still exist;
        // the category items go before the base class tears down.
        m_Stores.clear();
        m_Categories.m_list.RemoveAll();
        StoreFileTest::TearDown();
    }
    // A store made and initialised; null when either step fails.
    qorImpl::CLandmarkStore* Store(
        const char16_t* name = u"Trips", int zoom = -1, bool create = true, const std::string& file = "store.lmk")
    {
        const std::u16string path = WFile(file);
        // The name goes to Produce when creating and to Init when opening; the other call gets
        // null.
        auto made = qorImpl::CLandmarkStore::Produce(path.c_str(), create ? name : nullptr, zoom);
        // The error code is tested first, so made.first is dereferenced only after Produce has
        // succeeded.
        if (made.second != 0 || made.first->Init(create, create ? nullptr : name) != 0)
            return nullptr;
        // This entry keeps the store alive; the raw pointer returned is good until TearDown clears
        // the list.
        m_Stores.push_back(made.first);
        return made.first.get();
    }
    void Attach(qorImpl::CLandmarkStore& store)
    {
        qorImpl::CLandmarkStoreProbe::Attach(store, pz::make_shared<NotedProvider>(&m_Journal));
    }
    static uint32 TileOf(const qorImpl::CLandmark& l, int level)
    {
        return qttools::CQTOps::m_QTDefs.GetTileId(l.GetPosition(), level);
    }

    // Declared ahead of the manager, which takes its address, and so destroyed after it.
    Journal m_Journal;
    NotedManager m_Manager{&m_Journal};
    TwoGenericCategories m_Categories;
    std::vector<pz::shared_ptr<qorImpl::CLandmarkStore>> m_Stores;
};

} // namespace qortest
