#pragma once
// The one-time filling of a combo sub-tile's item list, shared by the overlay and the
// foreign-database tiles. Readers take no lock: they read the count, which is stored only after
// the list is whole and never changes again.
#include "OutlinePieces.h"

#include <Platform/STL/stl_vector.h>

#include <atomic>
#include <mutex>

namespace dp {

// Runs make(items) once the list is still empty under the lock; make may leave it empty, so a
// later call tries again.
template <class TItems, class Make>
void FillItemsOnce(std::mutex& sync, TItems& items, std::atomic<uint32>& count, Make make)
{
    if (count.load(std::memory_order_acquire) != 0)
        return;
    std::lock_guard<std::mutex> lock(sync);
    if (!items.empty())
        return;
    make(items);
    count.store(uint32(items.size()), std::memory_order_release);
}

// Appends item when it is not null.
template <class TItems, class TItem>
void AppendItem(TItems& items, const TItem& item)
{
    if (item)
        items.push_back(item);
}

// The outline pieces of an object: whole(), when one piece holds every vertex, or part(first,
// count) for each piece of more than one vertex.
template <class Whole, class Part>
void ForEachOutlinePiece(const pz::vector<TOutlinePoint>& points, const pz::Envelope<int>& tile,
                         const TOutlineRules& rules, Whole whole, Part part)
{
    pz::vector<TOutlinePiece> pieces;
    FindOutlinePieces(points.empty() ? nullptr : &points[0], uint32(points.size()), tile, rules, pieces);
    for (const TOutlinePiece& piece : pieces) {
        if (piece.count == points.size())
            whole();
        else
            part(piece.first, piece.count);
    }
}

} // namespace dp
