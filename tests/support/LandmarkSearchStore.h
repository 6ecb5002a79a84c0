#pragma once
// A landmark storage over a new store file of a chosen tile level in a temporary folder, with the
// engine's landmarks made by the SDK, a trace of the statements its connection runs and a capture
// of the log; for the storage's searches and browse sessions.
#include "support/CaptureLog.h"
#include "support/EngineLandmark.h"
#include "support/SqlFixture.h"
#include "../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include <Engine/ApiImpl/CString.h>

#include <gtest/gtest.h>

#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace qortest {

class LandmarkSearchStoreTest : public SqlTest {
protected:
    static constexpr int kStoreId = 0x08000123;

    // Makes the store file of the level; the trace sees its connection from the first pragma.
    void MakeStore(int level)
    {
        qor::SDKPtr = &m_Sdk;
        m_pTrace = std::make_unique<ScopedSqlTrace>();
        m_pHeader = std::make_unique<qorImpl::TLmkStoreHeader>();
        m_pHeader->m_nId = kStoreId;
        m_pHeader->m_Name.Assign(u"Places", -1);
        m_pHeader->m_nStorageTileLevel = level;
        m_pStorage = std::make_unique<CLandmarkStorage>(*m_pHeader);
        ASSERT_TRUE(m_pStorage->Create(WFile("places.xlm").c_str()));
    }
    void TearDown() override
    {
        m_pStorage.reset();
        m_pHeader.reset(); // its name lives on the platform's heap
        m_pTrace.reset();
        m_Sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        SqlTest::TearDown();
    }

    // Adds a landmark with its own id (so that tests know it) at a position in engine units.
    int Add(int id, pz::Vec2<int> position, int category = -1, const char16_t* name = u"", const char16_t* desc = u"")
    {
        qorImpl::CLandmark lm;
        lm.m_nLandmarkId = id;
        lm.SetName(qorImpl::CString(name, -1));
        lm.SetDescription(qorImpl::CString(desc, -1));
        lm.SetPosition(position);
        return m_pStorage->AddLandmark(lm, category);
    }
    // Runs SQL on the storage's own connection (temporary tables are only seen there).
    bool Exec(const std::string& sql) { return m_pStorage->GetDatabase()->Execute(sql.c_str()); }
    // The first column of every row of a query on the storage's connection, as text (NULL empty).
    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_pStorage->GetDatabase()->GetHandle(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return {"<" + std::string(sqlite3_errmsg(m_pStorage->GetDatabase()->GetHandle())) + ">"};
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(st, 0);
            out.push_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(st);
        return out;
    }
    // Statements traced since the last ClearTrace() that contain needle.
    std::vector<std::string> Traced(const std::string& needle) const
    {
        std::vector<std::string> out;
        for (const std::string& t : m_pTrace->texts())
            if (t.find(needle) != std::string::npos)
                out.push_back(t);
        return out;
    }
    void ClearTrace() { m_pTrace->Clear(); }

    EngineLandmarkSdk m_Sdk;
    std::unique_ptr<qorImpl::TLmkStoreHeader> m_pHeader;
    std::unique_ptr<ScopedSqlTrace> m_pTrace;
    std::unique_ptr<CLandmarkStorage> m_pStorage;
};

// The ids of a landmark list, in list order.
inline std::vector<int> LandmarkIds(const CLandmarkStorage::TLandmarkList& list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetItem(i)->GetLandmarkId());
    return ids;
}

} // namespace qortest
