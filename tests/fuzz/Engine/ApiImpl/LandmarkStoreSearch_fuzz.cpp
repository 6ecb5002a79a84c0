// A landmark store file the storage wrote, of tile level 5 or 12, whose LMK rows (tile, name,
// desc, coord, icon, categ) come from the input: both rectangle searches, the landmarks of one
// tile, the word search and a browse session ordered by distance with a name filter, paged to
// the end, may fail but never crash, leak or hang; what they return keeps their promises (inside
// the rectangle, tiles in walking order and a sorted cache, pages that add up to the count and
// positions that match the pages).
//
// Input: flags byte (bit 0: level 12, else 5; bit 1: descending), the rectangle (left, top,
// right, bottom: 4 bytes LE each), the row count (1 byte, at most 16), per row tile (4), coord (8),
// icon (4), categ (4), name and desc (each a varint length and bytes), then the name filter
// (varint length, bytes) and the words of the word search (the rest, split at spaces).
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorage.h"
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorageGrid.h"

#include "support/FakeSdk.h"
#include "support/FuzzPlatform.h"

#include <Platform/SQL/SQLDatabase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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
        if (n < size_t(bytes)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(p[i]) << (8 * i);
        p += bytes, n -= size_t(bytes);
        return v;
    }
    std::string Text()
    {
        uint64_t length = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!n) {
                ok = false;
                return std::string();
            }
            const uint8_t b = *p++;
            --n;
            length |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                break;
        }
        if (length > n) {
            ok = false;
            return std::string();
        }
        std::string text(reinterpret_cast<const char*>(p), size_t(length));
        p += length, n -= size_t(length);
        return text;
    }
};

// The template store of a level: one landmark whose body the input's rows share.
constexpr int kTemplateId = 1000000;
const std::string& Template(int level)
{
    static std::string paths[2];
    std::string& path = paths[level == 12];
    if (path.empty()) {
        const std::string file = qorfuzz::ScratchPath("search-template-" + std::to_string(level) + ".xlm");
        StoreSdk sdk;
        qor::SDKPtr = &sdk;
        {
            qorImpl::TLmkStoreHeader header;
            header.m_Name.Assign(u"fuzz", -1);
            header.m_nStorageTileLevel = level;
            CLandmarkStorage storage(header);
            if (storage.Create(qorfuzz::ToU16(file).c_str())) {
                qorImpl::CLandmark l;
                l.SetName(qorImpl::CString("template", -1));
                l.m_nLandmarkId = kTemplateId;
                storage.AddLandmark(l, -1);
            }
        }
        sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        std::filesystem::remove(file + "-journal");
        path = file;
    }
    return path;
}

std::u16string U16(const std::string& utf8) { return qorfuzz::ToU16(utf8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 18 || size > 16384)
        return 0;
    qorfuzz::StartPlatform();
    const uint8_t flags = data[0];
    const int level = flags & 1 ? 12 : 5;
    Reader in{data + 1, size - 1};
    pz::Envelope<int> rect;
    rect.left = int32_t(in.Le(4));
    rect.top = int32_t(in.Le(4));
    rect.right = int32_t(in.Le(4));
    rect.bottom = int32_t(in.Le(4));
    const unsigned rows = unsigned(in.Le(1)) % 17;
    struct Row {
        int32_t tile, icon, categ;
        int64_t coord;
        std::string name, desc;
    };
    std::vector<Row> table;
    for (unsigned i = 0; i < rows && in.ok; ++i) {
        Row r;
        r.tile = int32_t(in.Le(4));
        r.coord = int64_t(in.Le(8));
        r.icon = int32_t(in.Le(4));
        r.categ = int32_t(in.Le(4));
        r.name = in.Text();
        r.desc = in.Text();
        table.push_back(r);
    }
    const std::string filter = in.Text();
    if (!in.ok)
        return 0;
    std::vector<std::u16string> words;
    {
        std::string rest(reinterpret_cast<const char*>(in.p), in.n), word;
        for (size_t i = 0; i <= rest.size() && words.size() < 8; ++i) {
            if (i == rest.size() || rest[i] == ' ') {
                if (!word.empty())
                    words.push_back(U16(word));
                word.clear();
            } else {
                word += rest[i];
            }
        }
    }

    const std::string file = qorfuzz::ScratchPath("search-store.xlm");
    std::filesystem::remove(file + "-journal");
    std::filesystem::copy_file(Template(level), file, std::filesystem::copy_options::overwrite_existing);
    {
        pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(qorfuzz::ToU16(file).c_str());
        if (!db)
            return 0;
        pz::shared_ptr<pz::SQLStatement> insert =
            db->CreateStatement("INSERT INTO LMK SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, upd, body FROM LMK WHERE id = ?8");
        if (!insert)
            return 0;
        for (size_t i = 0; i < table.size(); ++i) {
            const Row& r = table[i];
            insert->Execute(int32_t(i + 1), r.tile, r.name.c_str(), r.desc.c_str(), static_cast<long long>(r.coord),
                            r.icon, r.categ, int32_t(kTemplateId));
        }
        db->Execute("DELETE FROM LMK WHERE id = 1000000;");
    }

    StoreSdk sdk;
    qor::SDKPtr = &sdk;
    {
        qorImpl::TLmkStoreHeader header;
        CLandmarkStorage storage(header);
        if (storage.Open(qorfuzz::ToU16(file).c_str())) {
            // Every landmark found lies in the half-open rectangle.
            for (int category : {-2, table.empty() ? -1 : table[0].categ}) {
                CLandmarkStorage::TLandmarkList list;
                if (storage.SearchInRect(rect, uint32_t(category), list))
                    for (int i = 0; i < list.GetCount(); ++i) {
                        const pz::Vec2<int>& p = static_cast<const qorImpl::CLandmark*>(list.GetItem(i))->GetPosition();
                        qorfuzz::Check(p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom);
                    }
            }
            // The tile form on rectangles of a few thousand tiles: walking order, every other
            // tile kept, then a sorted cache of exactly the kept tiles.
            const qorImpl::TLmkGridRange range(rect, level);
            if (range.TileCount() <= 4096) {
                std::vector<pz::shared_ptr<TStorageTile>> kept;
                uint32_t last = 0;
                size_t calls = 0;
                storage.SearchInRect(rect, CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                         qorfuzz::Check(calls == 0 || t->m_nTileId > last);
                                         last = t->m_nTileId;
                                         if (calls++ % 2 == 0)
                                             kept.push_back(t);
                                         return true;
                                     }));
                storage.SearchInRect(pz::Envelope<int>(), CLandmarkStorage::TTileCallback([](pz::shared_ptr<TStorageTile>) {
                                         qorfuzz::Check(false);
                                         return true;
                                     }));
                const CLandmarkStorage::TTileCache& cache = storage.GetTileCache();
                qorfuzz::Check(cache.size() == kept.size());
                for (size_t i = 0; i < cache.size(); ++i)
                    qorfuzz::Check(cache[i].get() == kept[i].get());
            }
            if (!table.empty())
                storage.GetTileLmks(uint32_t(table[0].tile),
                                    CLandmarkStorage::TSearchCallback([](const TLmkSearchData&) { return false; }));
            pz::deque<const char16_t*> wordList;
            for (const std::u16string& w : words)
                wordList.push_back(w.c_str());
            storage.SearchText(wordList, CLandmarkStorage::TSearchCallback([](const TLmkSearchData&) { return true; }));

            // A distance order from the rectangle's corner with the filter, paged to the end.
            qor::LandmarkBrowseSessionSettings settings;
            settings.ordering = 2;
            settings.descending = (flags & 2) != 0;
            settings.nameFilter = qor::String(filter.c_str());
            settings.referencePosition = qor::Coordinates(std::fmod(rect.top / 3200000.0, 90.0),
                                                          std::fmod(rect.left / 3200000.0, 180.0));
            const int session =
                storage.RegisterBrowseSession(7, settings, pz::function<void, unsigned int>([](unsigned) {}));
            if (session > 0) {
                const int count = storage.GetBrowseSessionLmkCount(unsigned(session));
                qorfuzz::Check(count >= 0 && size_t(count) <= table.size());
                CLandmarkStorage::TLandmarkList all;
                bool whole = true;
                for (unsigned start = 0; start < unsigned(count) + 7; start += 7)
                    whole = storage.GetBrowseSessionLandmarks(unsigned(session), start, start + 7, all) == 0 && whole;
                if (whole) {
                    qorfuzz::Check(all.GetCount() == count);
                    for (int i = 0; i < all.GetCount(); ++i)
                        qorfuzz::Check(storage.GetBrowseSessionLandmarkPos(unsigned(session),
                                                                           all.GetItem(i)->GetLandmarkId()) == i);
                }
                storage.UnregisterBrowseSession(unsigned(session));
            }
        }
    }
    sdk.RunCleanups();
    qor::SDKPtr = nullptr;
    return 0;
}
