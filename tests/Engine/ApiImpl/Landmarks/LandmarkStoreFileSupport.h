#pragma once
// Landmark store files for the storage's tests: a storage over a file of a temporary folder, the
// icon database it makes icons from, landmarks to store, and the sqlite3 shell and C API to write
// and read the file behind the storage's back.
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/EngineStatics.h"
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include "support/FakeSdkServices.h"

#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The tests' view of the storage's tile cache.
class CLandmarkStorageProbe {
public:
    static CLandmarkStorage::TTileCache& Cache(CLandmarkStorage& s) { return *s.m_pTileCache; }
    // A cached tile holding the given landmark ids (category 0), at its sorted place.
    static pz::shared_ptr<TStorageTile> Seed(CLandmarkStorage& s, uint32 tileId, std::initializer_list<int> ids)
    {
        pz::shared_ptr<TStorageTile> tile = pz::make_shared<TStorageTile>(tileId);
        for (int id : ids) {
            TLmkBaseData e;
            e.m_nId = id;
            tile->m_Landmarks.push_back(e);
        }
        bool found = false;
        const size_t at = s.CachePosition(tileId, found);
        Cache(s).insert(Cache(s).begin() + at, tile);
        return tile;
    }
};

namespace qortest {

// An SDK whose lists hold the engine's landmarks and categories, as the storage's list reads fill.
class StoreSdk : public FakeSdk {
public:
    using FakeSdk::Produce;
    int Produce(qor::ILandmark*& out) override { return out = new qorImpl::CLandmark(), 0; }
    int Produce(qor::ILandmarkCategory*& out) override { return out = new qorImpl::CLandmarkCategory(), 0; }
};

// The icon database holds the icons 5 and 6008 and no other.
class StoreIcons : public icon::Service {
public:
    StoreIcons() : icon::Service(&qorImpl::SDK::CreateIconFromIconUid) {}
    int HasIcon(int id) const override { return id == 5 || id == 6008 ? 0 : -11; }
};

// The schema of a store file as the storage creates it, for the shell.
inline const char* kStoreSchema =
    "CREATE TABLE HEAD(name TEXT NOT NULL,qt INTEGER NOT NULL,uid INTEGER NOT NULL,access INTEGER NOT NULL,"
    "valid INTEGER NOT NULL);"
    "CREATE TABLE LMK(id INTEGER PRIMARY KEY NOT NULL,tile INTEGER NOT NULL,name TEXT,desc TEXT,"
    "coord WGS_PT_INT NOT NULL,icon INTEGER,categ INTEGER,upd TIME_INT NOT NULL,body BLOB NOT NULL);"
    "CREATE INDEX LMK_1 ON LMK(tile);"
    "CREATE TABLE CTG(id INTEGER PRIMARY KEY NOT NULL,name TEXT UNIQUE NOT NULL,body BLOB NOT NULL);";

// Packs a position as the coord column holds it.
inline long long Packed(int x, int y) { return pz::SQLStatement::PParam::PackPoint(pz::Vec2<int>(x, y)); }

class StoreFileTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pSdk = std::make_unique<StoreSdk>();
        qor::SDKPtr = m_pSdk.get();
        m_Icons = std::make_unique<StoreIcons>();
        m_Registry = std::make_unique<ScopedRegistry>();
        m_Registry->Lend(m_Registry->m_pIconService, static_cast<icon::Service*>(m_Icons.get()));
        std::string tmpl = (std::filesystem::temp_directory_path() / "qor-lmk-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_Folder = tmpl;
        m_pHeader = std::make_unique<qorImpl::TLmkStoreHeader>();
        Header().m_nId = 0x08000123;
        Header().m_Name.Assign(u"Places", -1);
    }
    void TearDown() override
    {
        m_Storage.reset();
        m_pHeader.reset();
        m_Registry.reset();
        m_Icons.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
        m_pSdk->RunCleanups();
        qor::SDKPtr = nullptr;
        m_pSdk.reset();
        PlatformTest::TearDown();
    }

    std::string File(const std::string& name = "store.lmk") const { return m_Folder + "/" + name; }
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    std::u16string WFile(const std::string& name = "store.lmk") const { return Wide(File(name)); }

    // A new storage over a new file at the tile level.
    CLandmarkStorage& NewStore(int level = 5, const std::string& name = "store.lmk")
    {
        Header().m_nStorageTileLevel = level;
        m_Storage = std::make_unique<CLandmarkStorage>(Header());
        EXPECT_TRUE(m_Storage->Create(WFile(name).c_str()));
        return *m_Storage;
    }
    // A new storage over an existing file; null when it does not open.
    CLandmarkStorage* OpenStore(const std::string& name = "store.lmk")
    {
        m_Storage = std::make_unique<CLandmarkStorage>(Header());
        if (!m_Storage->Open(WFile(name).c_str()))
            m_Storage.reset();
        return m_Storage.get();
    }

    static qorImpl::CLandmark Landmark(const char* name, double lat, double lon)
    {
        qorImpl::CLandmark l;
        l.SetName(qorImpl::CString(name, -1));
        l.SetCoordinates(qorImpl::CCoordinates(lat, lon, 0.0));
        return l;
    }
    static qorImpl::CLandmarkCategory Category(const char* name)
    {
        qorImpl::CLandmarkCategory c;
        c.SetName(qorImpl::CString(name, -1));
        return c;
    }
    static std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
    // The landmark's body as the shell's blob literal takes it.
    static std::string BodyHex(const qorImpl::CLandmark& l)
    {
        pz::BinMem mem;
        EXPECT_TRUE(l.WriteBody(mem));
        std::string hex;
        char b[3];
        for (long i = 0; i < mem.GetSize(); ++i) {
            std::snprintf(b, sizeof b, "%02X", mem.GetBuffer()[i]);
            hex += b;
        }
        return hex;
    }

    // Runs the sqlite3 shell over the file with script; its output.
    std::string Shell(const std::string& script, const std::string& name = "store.lmk") const
    {
        const std::string scriptFile = m_Folder + "/script.sql";
        if (FILE* f = std::fopen(scriptFile.c_str(), "w")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        const std::string command = "sqlite3 '" + File(name) + "' < '" + scriptFile + "' 2>&1";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    }
    // The rows of a query on a connection of the test's own, columns joined by '|'.
    std::vector<std::string> Rows(const std::string& sql, const std::string& name = "store.lmk") const
    {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(File(name).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW) {
                    std::string row;
                    for (int c = 0; c < sqlite3_column_count(st); ++c) {
                        const unsigned char* t = sqlite3_column_text(st, c);
                        row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
                    }
                    rows.push_back(row);
                }
            else
                rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    std::string Value(const std::string& sql, const std::string& name = "store.lmk") const
    {
        const std::vector<std::string> rows = Rows(sql, name);
        return rows.empty() ? "<none>" : rows.front();
    }
    // The same query on the storage's own connection (inside its open transaction).
    static std::string Inside(CLandmarkStorage& s, const std::string& sql)
    {
        pz::SQLDatabase::TRows rows;
        if (!s.GetDatabase() || !s.GetDatabase()->ExecuteV(sql.c_str(), &rows) || rows.empty() || rows.front().empty())
            return "<none>";
        return rows.front().front().GetPtr();
    }

    std::unique_ptr<StoreSdk> m_pSdk;
    std::unique_ptr<StoreIcons> m_Icons;
    std::unique_ptr<ScopedRegistry> m_Registry;
    std::string m_Folder;
    // The store's header; its texts are the platform's, so it goes before the platform.
    qorImpl::TLmkStoreHeader& Header() { return *m_pHeader; }
    std::unique_ptr<qorImpl::TLmkStoreHeader> m_pHeader;
    std::unique_ptr<CLandmarkStorage> m_Storage;
};

} // namespace qortest
