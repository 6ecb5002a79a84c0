// A landmark store file the storage wrote, with its header row's values and one landmark row's
// tile, position, icon, category and body replaced from the input: opening, reading that
// landmark and all of them and deleting a category may fail but never crash, leak or hang, and a
// store that opened keeps its landmark count in step with the rows it reads.
//
// Input: flags byte (bit 0: drop CTG, bit 1: delete the category with its landmarks), HEAD name
// (varint length, bytes), qt, uid, access, valid (each 4 bytes LE), the row's tile (4), coord (8),
// icon (4), categ (4), then its body (the rest).
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"

#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"

#include <Platform/SQL/SQLDatabase.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Lists of the engine's own landmarks and categories, as the storage's list reads fill.
class StoreSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    int Produce(qor::ILandmark*& out) override { return out = new qorImpl::CLandmark(), 0; }
    int Produce(qor::ILandmarkCategory*& out) override { return out = new qorImpl::CLandmarkCategory(), 0; }
};

struct Reader {
    const uint8_t* p;
    size_t n;
    bool ok = true;
    uint64_t Le(int bytes)
    {
        uint64_t v = 0;
        if (n < static_cast<size_t>(bytes)) {
            ok = false;
            return 0;
        }
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(p[i]) << (8 * i);
        p += bytes, n -= static_cast<size_t>(bytes);
        return v;
    }
    uint64_t Varint()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64 && n; shift += 7) {
            const uint8_t b = *p++;
            --n;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        ok = false;
        return 0;
    }
};

// The template store: two landmarks, categories of row ids 3 and 7 (the second holds a landmark).
const std::string& Template()
{
    static const std::string path = [] {
        const std::string file = qorfuzz::ScratchPath("template.lmk");
        StoreSdk sdk;
        qor::SDKPtr = &sdk;
        {
            qorImpl::TLmkStoreHeader header;
            header.m_Name.Assign(u"fuzz", -1);
            CLandmarkStorage storage(header);
            if (storage.Create(qorfuzz::ToU16(file).c_str())) {
                for (int i = 0; i < 2; ++i) {
                    qorImpl::CLandmark l;
                    l.SetName(qorImpl::CString(i ? "second" : "first", -1));
                    l.SetCoordinates(qorImpl::CCoordinates(10.0 * i, 20.0, 0.0));
                    l.m_nLandmarkId = i + 1;
                    storage.AddLandmark(l, i ? 10007 : -1);
                }
                storage.GetDatabase()->Execute("INSERT INTO CTG VALUES(3, 'three', X'00FFFFFFFF');"
                                               "INSERT INTO CTG VALUES(7, 'seven', X'00FFFFFFFF');");
            }
        }
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        std::filesystem::remove(file + "-journal");
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    qorfuzz::StartPlatform();
    const std::string& source = Template();
    Reader in{data + 1, size - 1};
    const uint8_t flags = data[0];
    const uint64_t nameLength = in.Varint();
    if (!in.ok || nameLength > in.n)
        return 0;
    const std::string name(reinterpret_cast<const char*>(in.p), static_cast<size_t>(nameLength));
    in.p += nameLength, in.n -= static_cast<size_t>(nameLength);
    const int32_t qt = static_cast<int32_t>(in.Le(4)), uid = static_cast<int32_t>(in.Le(4)),
                  access = static_cast<int32_t>(in.Le(4)), valid = static_cast<int32_t>(in.Le(4)),
                  tile = static_cast<int32_t>(in.Le(4));
    const int64_t coord = static_cast<int64_t>(in.Le(8));
    const int32_t icon = static_cast<int32_t>(in.Le(4)), categ = static_cast<int32_t>(in.Le(4));
    if (!in.ok)
        return 0;

    const std::string file = qorfuzz::ScratchPath("store.lmk");
    std::filesystem::remove(file + "-journal");
    std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
    {
        pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(qorfuzz::ToU16(file).c_str());
        if (!db)
            return 0;
        pz::shared_ptr<pz::SQLStatement> head =
            db->CreateStatement("UPDATE HEAD SET name = ?1, qt = ?2, uid = ?3, access = ?4, valid = ?5");
        pz::shared_ptr<pz::SQLStatement> row =
            db->CreateStatement("UPDATE LMK SET tile = ?1, coord = ?2, icon = ?3, categ = ?4, body = ?5 WHERE id = 1");
        const pz::SQLStatement::PParam values[] = {tile, static_cast<long long>(coord), icon, categ,
                                                   pz::SQLStatement::PParam(in.p, static_cast<uint32>(in.n))};
        if (!head || !row || !head->Execute(name.c_str(), qt, uid, access, valid) ||
            !row->Execute_(pz::SQLStatement::TRowCallback(), values, 5))
            return 0;
        if (flags & 1)
            db->Execute("DROP TABLE CTG;");
    }

    StoreSdk sdk;
    qor::SDKPtr = &sdk;
    {
        qorImpl::TLmkStoreHeader header;
        CLandmarkStorage storage(header);
        if (storage.Open(qorfuzz::ToU16(file).c_str())) {
            qorImpl::CLandmark landmark;
            int category = 0;
            storage.GetLandmark(landmark, category, 1);
            CLandmarkStorage::TLandmarkList list;
            if (storage.GetLandmarks(list, -2) == 0)
                qorfuzz::Check(list.GetCount() == storage.GetLmkCount(-2));
            std::vector<int> removed;
            const int before = storage.GetLmkCount(-2);
            if (storage.DelCategory(static_cast<unsigned>(categ), (flags & 2) != 0, &removed) == 0)
                qorfuzz::Check(storage.GetLmkCount(-2) >= 0 && storage.GetLmkCount(-2) <= before);
        }
    }
    sdk.RunCleanups();
    qor::SDKPtr = nullptr;
    return 0;
}
