/*
 * Holds the tiles of one level as rows sorted by column, and merges and searches them. A tile with
 * points is a boundary piece, and one without points stands for a tile wholly inside, so a failed
 * copy must never leave an empty piece behind. For that reason lists are reserved up front and
 * sizes are compared after each copy. The merges come in a copying and a moving form built from
 * one template, and both keep the column order on which FindTile's binary search relies.
 */
#include <QTreeTools/QTPolygonTilerResult.h>

#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <utility>

namespace qttools {

namespace qtresult {

// Appends copies of from's tiles to to; false, to as it was, when a list or a piece cannot be had
// (a failed piece copy would read as a tile wholly inside).
bool AppendCopies(const pz::vector<CQTClientTile>& from, pz::vector<CQTClientTile>& to)
{
    const size_t before = to.size();
    to.reserve(before + from.size());
    // With the room secured here, the push_backs below cannot fail; only the copy of a piece's
    // points still can.
    if (to.capacity() < before + from.size())
        return false;
    for (const CQTClientTile& tile : from) {
        to.push_back(tile);
        if (to.back().m_polygon.size() != tile.m_polygon.size()) {
            while (to.size() > before)
                to.pop_back();
            return false;
        }
    }
    return true;
}

// The tile returned with false carries just the column asked for, so callers must test the flag
// before using it.
TQTFoundTile NotFound(int x)
{
    return TQTFoundTile(false, CQTClientTile(x));
}

} // namespace qtresult

// No points is a success and leaves the tile as it is. After a false the polygon is empty, so the
// caller has to drop the tile, as AddTile does.
bool CQTClientTile::SetPolygon(const pz::Vec2<int>* points, int count)
{
    if (count <= 0)
        return true;
    m_polygon.assign(points, points + count);
    if (m_polygon.size() == size_t(count))
        return true;
    m_polygon.clear();
    return false;
}

// Measures the piece only. A wholly covered tile has no points to measure, which is why the group
// parser sorts those out first.
double CQTClientTile::Area() const
{
    return pz::Geometry2D<int>::PolygonArea(m_polygon.data(), unsigned(m_polygon.size()));
}

// Appends without looking at the order, so x must not be less than the row's last column;
// InsertTile handles the other case. On failure the row is as it was.
bool CQTPolygonTileLine::AddTile(int x, const pz::Vec2<int>* points, int count)
{
    const size_t before = m_tiles.size();
    m_tiles.push_back(CQTClientTile(x));
    if (m_tiles.size() == before)
        return false;
    if (m_tiles.back().SetPolygon(points, count))
        return true;
    m_tiles.pop_back();
    return false;
}

// Merges two sorted rows, with this row's tiles first where columns are equal: 2, 7 with 5, 7
// gives 2, 5, 7, 7. Without copy the other row ends up empty. All memory is obtained before the
// first tile is moved, so a false leaves both rows unchanged.
template <bool copy> bool CQTPolygonTileLine::Merge(CQTPolygonTileLine& other)
{
    if (other.m_tiles.empty())
        return true;
    pz::vector<CQTClientTile>& theirs = other.m_tiles;
    // Rows are mostly filled from west to east: then the merge is an append.
    if (&other != this && (m_tiles.empty() || theirs.front().m_x >= m_tiles.back().m_x)) {
        if (copy)
            return qtresult::AppendCopies(theirs, m_tiles);
        m_tiles.reserve(m_tiles.size() + theirs.size());
        if (m_tiles.capacity() < m_tiles.size() + theirs.size())
            return false;
        for (CQTClientTile& tile : theirs)
            m_tiles.push_back(std::move(tile));
        theirs.clear();
        return true;
    }
    // In the copying form the other row must stay intact, so copies are made first and the loop
    // below moves from those.
    pz::vector<CQTClientTile> copies;
    if (copy && !qtresult::AppendCopies(theirs, copies))
        return false;
    pz::vector<CQTClientTile>& source = copy ? copies : theirs;
    pz::vector<CQTClientTile> merged;
    merged.reserve(m_tiles.size() + source.size());
    if (merged.capacity() < m_tiles.size() + source.size())
        return false;
    size_t i = 0, j = 0;
    while (i < m_tiles.size() && j < source.size()) {
        // The strict comparison is what puts this row's tile first when the columns are equal.
        if (source[j].m_x < m_tiles[i].m_x)
            merged.push_back(std::move(source[j++]));
        else
            merged.push_back(std::move(m_tiles[i++]));
    }
    while (i < m_tiles.size())
        merged.push_back(std::move(m_tiles[i++]));
    while (j < source.size())
        merged.push_back(std::move(source[j++]));
    m_tiles.swap(merged);
    if (!copy)
        theirs.clear();
    return true;
}

bool CQTPolygonTileLine::MergeWith(const CQTPolygonTileLine& other)
{
    // The cast is sound because the copying form only reads from the other row.
    return Merge<true>(const_cast<CQTPolygonTileLine&>(other));
}

bool CQTPolygonTileLine::MergeFrom(CQTPolygonTileLine&& other)
{
    return &other == this || Merge<false>(other);
}

TQTFoundTile CQTPolygonTileLine::FindTile(int x) const
{
    // This range test also ensures that the search below stops at a tile and not at the end, so
    // its answer can be dereferenced.
    if (m_tiles.empty() || m_tiles.front().m_x > x || m_tiles.back().m_x < x)
        return qtresult::NotFound(x);
    const CQTClientTile* at = std::lower_bound(m_tiles.begin(), m_tiles.end(), x,
                                               [](const CQTClientTile& t, int column) { return t.m_x < column; });
    // Where a column occurs more than once, this is the first of its tiles.
    if (at->m_x == x)
        return TQTFoundTile(true, *at);
    // Between two boundary tiles: inside exactly when the western one keeps no mark.
    if (at != m_tiles.begin() && at[-1].m_type == eTileNone)
        return TQTFoundTile(true, CQTClientTile(x));
    return qtresult::NotFound(x);
}

// Tiles mostly come row by row, so the last row is remembered and found again without a search.
// Null means that a new row got no memory.
CQTPolygonTileLine* CQTPolygonTilerResult::_GetInsertLine(int y)
{
    if (m_currentLine && m_currentLine->m_y == y)
        return m_currentLine;
    auto it = m_lines.lower_bound(y);
    if (it == m_lines.end() || it->first != y) {
        it = m_lines.insert_unique(it, pz::pair<const int, CQTPolygonTileLine>(y, CQTPolygonTileLine()));
        if (!it._M_node)
            return nullptr;
    }
    // Set for a row that was found as well, since GetTileLine can create one without its y, and
    // the shortcut above compares this field.
    it->second.m_y = y;
    m_currentLine = &it->second;
    return m_currentLine;
}

bool CQTPolygonTilerResult::AddTile(int y, int x, const pz::Vec2<int>* points, int count)
{
    CQTPolygonTileLine* line = _GetInsertLine(y);
    return line && line->AddTile(x, points, count);
}

// Returns a copy. Asking for a row that does not exist adds an empty one, so this cannot be const;
// FindTile searches without adding.
CQTPolygonTileLine CQTPolygonTilerResult::GetTileLine(int y)
{
    return m_lines[y];
}

// Results of different levels are refused before anything is changed. A row that fails does not
// stop the others, so a false after that means a partly merged result.
template <bool copy> bool CQTPolygonTilerResult::Merge(CQTPolygonTilerResult& other)
{
    if (other.m_level != m_level)
        return false;
    bool ok = true;
    for (auto line = other.m_lines.begin(); line != other.m_lines.end(); ++line) {
        auto at = m_lines.lower_bound(line->first);
        if (at != m_lines.end() && at->first == line->first) {
            ok &= copy ? at->second.MergeWith(line->second) : at->second.MergeFrom(std::move(line->second));
            continue;
        }
        // A row found only in the other result is built apart and inserted once it has its tiles,
        // so a failed copy adds no row.
        CQTPolygonTileLine made;
        made.m_y = line->second.m_y;
        if (copy ? !qtresult::AppendCopies(line->second.m_tiles, made.m_tiles) : !made.MergeFrom(std::move(line->second))) {
            ok = false;
            continue;
        }
        // The lower bound found above serves as the position, which saves a second search.
        auto inserted = m_lines.insert_unique(at, pz::pair<const int, CQTPolygonTileLine>(line->first, std::move(made)));
        ok &= inserted._M_node != nullptr;
    }
    return ok;
}

bool CQTPolygonTilerResult::MergeWith(const CQTPolygonTilerResult& other)
{
    return Merge<true>(const_cast<CQTPolygonTilerResult&>(other));
}

bool CQTPolygonTilerResult::MergeFrom(CQTPolygonTilerResult&& other)
{
    return &other == this || Merge<false>(other);
}

TQTFoundTile CQTPolygonTilerResult::FindTile(int y, int x) const
{
    auto line = m_lines.find(y);
    if (line == m_lines.end())
        return qtresult::NotFound(x);
    return line->second.FindTile(x);
}

} // namespace qttools
