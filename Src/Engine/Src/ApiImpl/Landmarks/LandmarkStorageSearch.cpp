// The storage's searches over the tile column and its tile cache (stand-ins until they land).
#include "LandmarkStorage.h"

bool CLandmarkStorage::SearchInRect(const pz::Envelope<int>& rect, unsigned int categoryId, TLandmarkList& list)
{
    (void)rect, (void)categoryId, (void)list;
    return false;
}

bool CLandmarkStorage::SearchInRect(const pz::Envelope<int>& rect, TTileCallback onTile)
{
    (void)rect, (void)onTile;
    return false;
}

bool CLandmarkStorage::GetTileLmks(unsigned int tileId, TSearchCallback onRow)
{
    (void)tileId, (void)onRow;
    return false;
}

bool CLandmarkStorage::SearchText(const pz::deque<const char16_t*>& words, TSearchCallback onRow)
{
    (void)words, (void)onRow;
    return false;
}
