// The storage's searches over the tile column: the landmarks of a rectangle, the tiles of a
// rectangle through the tile cache, the landmarks of one tile and the word search.
#include "LandmarkStorage.h"
#include "LandmarkStorageLog.h"
#include "LandmarkStorageGrid.h"


#include <algorithm>

namespace {

// One LIKE test of a word against both text columns.
constexpr const char* kWordTerm = "(name LIKE ? OR desc LIKE ?)";

// Whether the text is one character: one UTF-16 unit, or one surrogate pair.
bool IsOneCharacter(const char16_t* word)
{
    if (!word[0])
        return false;
    if (!word[1])
        return true;
    return word[0] >= 0xD800 && word[0] < 0xDC00 && word[1] >= 0xDC00 && word[1] < 0xE000 && !word[2];
}

// Joins the storage transaction when it is open (a bulk update, fast-query mode) and leaves it
// so; otherwise holds it from construction to destruction, so that several statements read one
// state of the file.
class CReadScope {
public:
    explicit CReadScope(pz::SQLTransaction* transaction)
        : m_pOwn(transaction && !transaction->IsActive() && transaction->Begin() ? transaction : nullptr)
    {
    }
    ~CReadScope()
    {
        if (m_pOwn)
            m_pOwn->End();
    }
    CReadScope(const CReadScope&) = delete;
    CReadScope& operator=(const CReadScope&) = delete;

private:
    pz::SQLTransaction* m_pOwn;
};

} // namespace

bool CLandmarkStorage::SearchInRect(const pz::Envelope<int>& rect, unsigned int categoryId, TLandmarkList& list)
{
    const qorImpl::TLmkGridRange range(rect, m_Header.m_nStorageTileLevel);
    if (rect.right == rect.left || rect.bottom == rect.top)
        return true;
    pz::SQLDatabase* db = GetDatabase();
    // Nothing of the rectangle inside the domain: there is no tile to ask for.
    if (range.IsEmpty() || !m_pLmkTable || !m_pRecord) {
        qorImpl::LogLandmarkStorageError(db, "SearchInRect");
        return false;
    }
    m_pRecord->m_pLandmarkList = &list;
    m_pRecord->m_nNumber = static_cast<unsigned int>(m_Header.m_nId);

    // The grid's ids ascend by row, then column, and one row's ids are contiguous: each row of the
    // rectangle is one range of the index, the mask bounds its columns. One range over all rows
    // would also walk every column outside the rectangle in between (at level 12 the rows of a
    // city span a whole country's width); rows spanning every column of the grid join into one.
    // A list of every id would outgrow SQLite's statement length on a large rectangle at level 12.
    const bool anyCategory = static_cast<int>(categoryId) == -2;
    pz::shared_ptr<pz::SQLStatement>& st = m_pRectRead[anyCategory ? 0 : 1];
    if (!st) {
        pz::StringA condition("tile BETWEEN ? AND ? AND (tile & ?) BETWEEN ? AND ?");
        if (!anyCategory)
            condition += " AND categ = ?";
        condition += " AND qor_pt_in_area( ?, ?, ?, ?, coord)";
        st = m_pLmkTable->CreateQueryStatement_(condition.GetPtr());
    }
    if (!st) {
        qorImpl::LogLandmarkStorageError(db, "SearchInRect");
        return false;
    }
    pz::SQLStatement::PParam params[10];
    unsigned count = 2;
    params[count++] = static_cast<int32>(range.ColumnMask());
    params[count++] = static_cast<int32>(range.m_Grid.left);
    params[count++] = static_cast<int32>(range.m_Grid.right - 1);
    if (!anyCategory)
        params[count++] = static_cast<int32>(categoryId);
    params[count++] = static_cast<int32>(rect.left);
    params[count++] = static_cast<int32>(rect.right);
    params[count++] = static_cast<int32>(rect.top);
    params[count++] = static_cast<int32>(rect.bottom);

    const uint32 level = static_cast<uint32>(m_Header.m_nStorageTileLevel);
    const int32 rowsPerRange = range.SpansEveryColumn() ? range.m_Grid.bottom - range.m_Grid.top : 1;
    const CReadScope read(m_pTransaction.get());
    for (int32 row = range.m_Grid.top; row < range.m_Grid.bottom; row += rowsPerRange) {
        const int32 last = std::min(row + rowsPerRange, range.m_Grid.bottom) - 1;
        params[0] = static_cast<int32>(qorImpl::TLmkGridRange::TileId(level, uint32(range.m_Grid.left), uint32(row)));
        params[1] = static_cast<int32>(qorImpl::TLmkGridRange::TileId(level, uint32(range.m_Grid.right - 1), uint32(last)));
        if (!st->Execute_(m_pRecord->Reader(&CLmkRecord::ReadAllLmks), params, count)) {
            qorImpl::LogLandmarkStorageError(db, "SearchInRect");
            return false;
        }
    }
    return true;
}

bool CLandmarkStorage::SearchInRect(const pz::Envelope<int>& rect, TTileCallback onTile)
{
    const qorImpl::TLmkGridRange range(rect, m_Header.m_nStorageTileLevel);
    bool result = true;
    if (rect.right != rect.left && rect.bottom != rect.top && !range.IsEmpty()) {
        if (!m_pTileCache || !m_pRecord || !m_pTileRead)
            return false;
        TTileCache& cache = *m_pTileCache;
        // One read transaction over every tile read.
        const CReadScope read(m_pTransaction.get());
        const uint32 level = static_cast<uint32>(m_Header.m_nStorageTileLevel);
        for (int32 row = range.m_Grid.top; result && row < range.m_Grid.bottom; ++row) {
            for (int32 column = range.m_Grid.left; column < range.m_Grid.right; ++column) {
                const uint32 tileId = qorImpl::TLmkGridRange::TileId(level, uint32(column), uint32(row));
                bool found = false;
                const size_t at = CachePosition(tileId, found);
                if (!found) {
                    // The cache grows as tiles arrive (the vector's own doubling), never by the
                    // whole grid at once.
                    pz::shared_ptr<TStorageTile> tile = pz::make_shared<TStorageTile>(tileId);
                    const size_t before = cache.size();
                    if (tile)
                        cache.insert(cache.begin() + at, tile);
                    if (!tile || cache.size() == before) {
                        result = false;
                        break;
                    }
                    m_pRecord->m_pTileList = &tile->m_Landmarks;
                    const bool read =
                        m_pTileRead->Execute(m_pRecord->Reader(&CLmkRecord::ReadPartialLmk), static_cast<int32>(tileId));
                    m_pRecord->m_pTileList = nullptr;
                    if (!read) {
                        cache.erase(cache.begin() + at);
                        result = false;
                        break;
                    }
                }
                if (!onTile(cache[at])) {
                    result = false;
                    break;
                }
            }
        }
        if (!result)
            return false;
    }
    if (m_pTileCache) {
        TTileCache& cache = *m_pTileCache;
        cache.erase(std::remove_if(cache.begin(), cache.end(),
                                   [](const pz::shared_ptr<TStorageTile>& tile) { return tile.use_count() == 1; }),
                    cache.end());
    }
    return true;
}

bool CLandmarkStorage::GetTileLmks(unsigned int tileId, TSearchCallback onRow)
{
    if (!m_pTileSearchRead || !m_pRecord)
        return false;
    m_pRecord->m_SearchCallback = onRow;
    return m_pTileSearchRead->Execute(m_pRecord->Reader(&CLmkRecord::ReadSearchLmk), static_cast<int32>(tileId));
}

bool CLandmarkStorage::SearchText(const pz::deque<const char16_t*>& words, TSearchCallback onRow)
{
    if (words.empty() || !m_pRecord)
        return false;
    pz::SQLDatabase* db = GetDatabase();
    if (!db)
        return false;
    m_pRecord->m_SearchCallback = onRow;

    // One letter: the texts begin with it; else every word somewhere in either text. The patterns
    // travel as parameters; '%' and '_' inside a word keep their LIKE meaning.
    const bool prefix = words.size() == 1 && words[0] && IsOneCharacter(words[0]);
    // The empty texts leave the search data's name and description empty for every row.
    pz::StringA sql("SELECT id, coord, '', '' FROM LMK WHERE ");
    pz::vector<pz::SQLStatement::PParam> params;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i)
            sql += " AND ";
        sql += kWordTerm;
        pz::StringA pattern;
        if (!prefix)
            pattern += "%";
        if (words[i])
            pattern += words[i];
        pattern += "%";
        params.push_back(pz::SQLStatement::PParam(pattern));
        params.push_back(pz::SQLStatement::PParam(pattern));
    }
    sql += ";";
    if (params.size() != 2 * words.size())
        return false;
    pz::shared_ptr<pz::SQLStatement> st = db->CreateStatement(sql.GetPtr());
    if (!st)
        return false;
    return st->Execute_(m_pRecord->Reader(&CLmkRecord::ReadSearchLmk), params.data(),
                        static_cast<unsigned>(params.size()));
}
