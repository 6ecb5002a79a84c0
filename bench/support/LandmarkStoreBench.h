#pragma once
// What the landmark store benchmarks share: the store file's schema and pragmas as a bare SQLite
// peer writes them, and the SDK and icon database the engine's side runs with.
#include "support/FakeSdk.h"

#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconService.h>

namespace qorbench {

// The storage's tables and index, and a HEAD row.
inline const char* const kLandmarkStoreSchema =
    "CREATE TABLE HEAD(name TEXT NOT NULL,qt INTEGER NOT NULL,uid INTEGER NOT NULL,access INTEGER NOT NULL,"
    "valid INTEGER NOT NULL);"
    "CREATE TABLE LMK(id INTEGER PRIMARY KEY NOT NULL,tile INTEGER NOT NULL,name TEXT,desc TEXT,"
    "coord WGS_PT_INT NOT NULL,icon INTEGER,categ INTEGER,upd TIME_INT NOT NULL,body BLOB NOT NULL);"
    " CREATE INDEX IF NOT EXISTS LMK_1 ON LMK(tile);"
    "CREATE TABLE CTG(id INTEGER PRIMARY KEY NOT NULL,name TEXT UNIQUE NOT NULL,body BLOB NOT NULL);"
    "INSERT INTO HEAD VALUES('peer', 5, -1, 0, 1);";
// The storage's connection settings.
inline const char* const kLandmarkStorePragmas =
    "PRAGMA foreign_keys = true; PRAGMA journal_mode = PERSIST; PRAGMA synchronous = ON;";

// An SDK whose landmark lists hold the engine's landmarks.
class StoreSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    int Produce(qor::ILandmark*& out) override { return out = new qorImpl::CLandmark(), 0; }
};
// The icon database holds the default landmark icon only.
class StoreIcons : public icon::Service {
public:
    StoreIcons() : icon::Service(&qorImpl::SDK::CreateIconFromIconUid) {}
    int HasIcon(int id) const override { return id == 6008 ? 0 : -11; }
};

} // namespace qorbench
