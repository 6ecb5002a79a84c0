// Trimming a generic tiles cache: a request in four phases (plan, select the least recently used
// tiles, delete them, move the last pages down into free ones) that may span many calls, each
// bounded by a time budget; at the end the run of free pages at the end of the file is cut off.
#include "GenericTilesCacheGate.h"
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/DateTime/Time.h>
#include <Platform/SQL/SQLStatement.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <vector>

namespace dp {
namespace cache {

using gtc_detail::GateRead;
using gtc_detail::kMB;

namespace {

// Pages below which a cache is too small to be worth trimming.
constexpr int64 kMinPagesLeft = 1024;
// Pages a single trim removes at most.
constexpr int64 kMaxTrimPages = 10000;
// The deepest level a stored tile id may have.
constexpr uint32 kMaxTileLevel = 17;

// The trim's time budget is spent running time: a steady clock, which a test clock set on the
// timers (and so on pz::Time) does not stop, nor a change of the wall clock move.
int64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a page trailer's owner id can name a tile at all: the info tile, or a marker bit and
// a level the cache stores.
bool IsTileIdPlausible(uint64 tileId)
{
    if (tileId == 1)
        return true;
    const uint32 level = qttools::TTileIdOps64::GetLevel64(tileId);
    return level != qttools::TTileIdOps64::InvalidLevel && level <= kMaxTileLevel;
}

} // namespace

void CGenericTilesCacheImpl::TTrimData::PauseChron()
{
    m_chron.Stop();
    m_phaseMs += m_chron.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds);
    ++m_phaseSteps;
    m_chron.Reset();
}

void CGenericTilesCacheImpl::TTrimData::StopChron(const pz::StringW& name)
{
    PauseChron();
    if (m_phase < 4)
        m_phaseTotalMs[m_phase] = m_phaseMs;
    GTC_LOG(eInfo, "<%s><%s> Cache trim storage phase %u took %.2f ms ( %u steps ) on %s", m_phase, m_phaseMs,
            static_cast<unsigned>(m_phaseSteps), name);
    m_phaseMs = 0;
    m_phaseSteps = 0;
}

uint64 CGenericTilesCacheImpl::TrailingFreeRun(uint64 storageEnd, int64 pageSize, int64& candidate) const
{
    int64 position = static_cast<int64>(storageEnd);
    for (auto it = m_freePages.end(); it != m_freePages.begin();) {
        --it;
        if (*it != position - pageSize)
            break;
        position = *it;
    }
    candidate = position - pageSize;
    return storageEnd - static_cast<uint64>(position);
}

pz::pair<bool, unsigned long> CGenericTilesCacheImpl::TrimStorage(double fraction, uint32 budgetMs, bool drop, bool limit)
{
    const pz::pair<bool, unsigned long> outOfTime(false, 0);
    if (!IsOpen())
        return pz::pair<bool, unsigned long>(true, 0);
    const int64 entry = NowMs();
    const auto budgetSpent = [&] { return budgetMs != 0 && NowMs() - entry >= static_cast<int64>(budgetMs); };
    TTrimData& trim = m_trim;
    // A drop on another thread rewrites these under the exclusive gate.
    int64 pageSize = 0;
    TCacheParams::TGetLevel getLevel = nullptr;
    pz::StringW name;
    {
        GateRead gate(m_gate);
        pageSize = m_params.m_pageSize;
        getLevel = m_params.m_getLevel;
        name = m_name;
    }

    if (trim.m_phase == 0) {
        trim.m_phase = 1;
        trim.m_relocatedPages = 0;
        std::fill(std::begin(trim.m_phaseTotalMs), std::end(trim.m_phaseTotalMs), 0.0);
        const int64 storageEnd = static_cast<int64>(m_storageEnd.load());
        trim.m_trimSize = static_cast<int64>(static_cast<double>(storageEnd) * fraction);
        // Signed: a fraction above 1 must not wrap into a huge remainder.
        if (storageEnd - trim.m_trimSize < pageSize * kMinPagesLeft) {
            trim.m_trimSize = 0;
            return pz::pair<bool, unsigned long>(true, 0);
        }
        trim.m_trimSize = pageSize * ((trim.m_trimSize - 1) / pageSize + 1);
        if (limit && trim.m_trimSize >= pageSize * kMaxTrimPages) {
            const unsigned requested = static_cast<unsigned>(trim.m_trimSize / pageSize);
            if (drop) {
                GTC_LOG(eInfo, "<%s><%s> Trim operation requested %u pages VS max allowed %u : drop cache", requested,
                        static_cast<unsigned>(kMaxTrimPages));
                const uint64 before = m_storageEnd.load();
                if (!DropCache())
                    GTC_LOG(eError, "<%s><%s> Failed to drop cache");
                const uint64 after = m_storageEnd.load();
                return pz::pair<bool, unsigned long>(true, before > after ? static_cast<unsigned long>(before - after) : 0);
            }
            GTC_LOG(eInfo, "<%s><%s> Trim operation requested %u pages - limit to max allowed %u", requested,
                    static_cast<unsigned>(kMaxTrimPages));
            trim.m_trimSize = pageSize * kMaxTrimPages;
        }
    }

    if (trim.m_phase == 1) {
        int64 wanted = trim.m_trimSize / pageSize;
        {
            pz::ThreadSyncLock lock(m_freePagesSync);
            wanted -= static_cast<int64>(m_freePages.size());
        }
        if (wanted <= 0) {
            GTC_LOG(eWarning, "<%s><%s> Already enough free pages for data %s, switch to relocate phase", name);
            trim.m_phase = 3;
        } else {
            trim.m_chron.Start();
            CommitCacheToStorage(true);
            const uint32 page = static_cast<uint32>(pageSize);
            auto select = [&](pz::SQLStatement& st) {
                if (wanted == 0)
                    return true;
                unsigned long zoneId = 0;
                pz::BinMem blob;
                pz::SQLStatement::TRow<unsigned long&, pz::BinMem&> row(zoneId, blob);
                if (!row.Bind(st))
                    return false;
                // The info tile's zone and the zone of the first levels stay.
                const uint32 level = getLevel ? getLevel(zoneId) : qttools::TTileIdOps64::GetLevel64(zoneId);
                if (zoneId == 1 || level == 0)
                    return true;
                TZoneTilesAccess entries;
                if (!DecodeTilesBlob(blob, entries))
                    return false;
                // Least recently used first; times compare as signed values.
                const auto later = [](const TTileAccess& a, const TTileAccess& b) {
                    return a.m_accessTime.load() < b.m_accessTime.load();
                };
                std::make_heap(entries.begin(), entries.end(), later);
                std::sort_heap(entries.begin(), entries.end(), later);
                for (const TTileAccess& e : entries) {
                    if (!e.m_size)
                        continue;
                    trim.m_tilesToDelete.push_back(e.m_tileId);
                    const int64 pages = GetTilePagesCount(e.m_size, page);
                    if (pages >= wanted) {
                        wanted = 0;
                        break;
                    }
                    wanted -= pages;
                }
                return true;
            };
            const char kSelect[] = "SELECT zone_id,tiles FROM Zones WHERE storage_pages > 0 ORDER BY accessed_timestamp";
            bool ok = false;
            {
                GateRead gate(m_gate);
                pz::shared_ptr<pz::SQLStatement> query = m_db ? m_db->CreateStatement(kSelect) : nullptr;
                ok = query && query->Execute(pz::SQLStatement::TRowCallback(select));
                if (!ok)
                    GTC_LOG(eError, "<%s><%s> could not run \"select for delete\" query ( sql %s ) for data %s.",
                            m_db ? m_db->GetLastErrorStr() : "", name);
            }
            if (!ok) {
                trim.m_chron.Reset();
                return pz::pair<bool, unsigned long>(true, 0);
            }
            trim.StopChron(name);
            trim.m_phase = 2;
        }
        if (budgetSpent())
            return outOfTime;
    }

    if (trim.m_phase == 2) {
        trim.m_chron.Start();
        while (!trim.m_tilesToDelete.empty()) {
            if (!DelCachedTile(trim.m_tilesToDelete.front()))
                ++trim.m_orphanTiles;
            trim.m_tilesToDelete.erase(trim.m_tilesToDelete.begin());
            if (budgetSpent()) {
                trim.PauseChron();
                return outOfTime;
            }
        }
        trim.StopChron(name);
        trim.m_phase = 3;
    }

    // Phase 3: relocate.
    if (!trim.m_chron.IsStarted())
        trim.m_chron.Start();
    std::vector<unsigned char> first(static_cast<std::size_t>(pageSize));
    std::vector<unsigned char> again(static_cast<std::size_t>(pageSize));
    {
        pz::ThreadSyncLock lock(m_freePagesSync);
        const int64 freeBytes = static_cast<int64>(m_freePages.size()) * pageSize;
        if (freeBytes < trim.m_trimSize) {
            GTC_LOG(eInfo, "<%s><%s> Adjust trim size from %.2f to %.2f", static_cast<double>(trim.m_trimSize) / kMB,
                    static_cast<double>(freeBytes) / kMB);
            trim.m_trimSize = freeBytes;
        }
    }
    uint64 lastRun = ~uint64(0);
    for (;;) {
        // The old pages of the tiles moved so far become free once their new entries are
        // committed: only then can they join the run at the end.
        if (HasHeldPages())
            CommitCacheToStorage(true);
        int64 candidate = 0;
        uint64 run = 0;
        {
            pz::ThreadSyncLock lock(m_freePagesSync);
            run = TrailingFreeRun(m_storageEnd.load(), pageSize, candidate);
        }
        // The pages start after the header: below it there is nothing left to move.
        if (candidate < static_cast<int64>(kHeaderSize)) {
            GTC_LOG(eInfo, "<%s><%s> Relocate step processed all pages in storage %s", name);
            break;
        }
        if (static_cast<int64>(run) >= trim.m_trimSize)
            break;
        // A pass that did not lengthen the free run at the end (pages that cannot be read, or
        // rewritten each time, or a copy that could only be appended) would repeat for ever: a run
        // that shrinks and grows back never ends either.
        if (lastRun != ~uint64(0) && run <= lastRun)
            break;
        lastRun = run;
        int64 needed = (trim.m_trimSize - static_cast<int64>(run)) / pageSize;
        if (needed == 0)
            break;
        while (candidate >= static_cast<int64>(kHeaderSize) && needed > 0) {
            bool isFree = false;
            // A write under way may have taken the page and not yet written its trailer, and may
            // end before the page is judged: the page is an orphan only if no write was under way
            // before its last reading and no page was allocated from then until it is listed.
            uint32 inFlight = 0;
            uint64 allocations = 0;
            const auto noteWrites = [&] {
                inFlight = m_writesInFlight.load();
                allocations = m_allocations;
            };
            {
                pz::ThreadSyncLock lock(m_freePagesSync);
                // A held page is free as soon as the next commit has run.
                isFree = std::binary_search(m_freePages.begin(), m_freePages.end(), candidate) ||
                         IsHeldPageLocked(candidate);
                noteWrites();
            }
            bool orphan = false;
            if (isFree) {
                --needed;
            } else if (!ReadPage(candidate, static_cast<uint32>(pageSize), first.data())) {
                needed /= 2;
            } else {
                uint64 tileId = 0;
                std::memcpy(&tileId, first.data() + pageSize - 16, 8);
                if (!IsTileIdPlausible(tileId)) {
                    orphan = true;
                } else {
                    int64 watch = candidate;
                    bool zoneFull = false;
                    const uint32 moved = RelCachedTile(tileId, watch, &zoneFull);
                    if (moved > 0 && watch == 0) {
                        needed = moved >= needed ? 0 : needed - moved;
                        trim.m_relocatedPages += moved;
                    } else if (zoneFull) {
                        // The tile's zone could not be looked at: the page may well be its own.
                        needed /= 2;
                    } else {
                        {
                            // The relocation may have written: the reading below is the last.
                            pz::ThreadSyncLock lock(m_freePagesSync);
                            noteWrites();
                        }
                        if (!ReadPage(candidate, static_cast<uint32>(pageSize), again.data()) || first != again)
                            needed /= 2;
                        else
                            orphan = true;
                    }
                }
            }
            if (orphan) {
                pz::ThreadSyncLock lock(m_freePagesSync);
                if (inFlight == 0 && m_allocations == allocations && !IsHeldPageLocked(candidate)) {
                    ++trim.m_orphanPages;
                    auto at = std::lower_bound(m_freePages.begin(), m_freePages.end(), candidate);
                    if (at == m_freePages.end() || *at != candidate)
                        m_freePages.insert(at, candidate);
                }
                needed /= 2;
            }
            candidate -= pageSize;
            if (budgetSpent()) {
                // What this call moved is committed before it returns: a close without commit
                // (or a crash) before the next call must find every tile where its row says.
                if (HasHeldPages())
                    CommitCacheToStorage(true);
                trim.PauseChron();
                return outOfTime;
            }
        }
    }

    trim.StopChron(name);
    if (trim.m_orphanPages || trim.m_orphanTiles)
        GTC_LOG(eError, "<%s><%s> %u orphan pages & %u orphan tile found in storage %s", trim.m_orphanPages,
                trim.m_orphanTiles, name);
    CommitCacheToStorage(true);
    uint64 cut = 0;
    {
        GateRead gate(m_gate);
        pz::ThreadSyncLock zones(m_zonesSync);
        std::size_t freeLeft = 0;
        uint64 before = 0;
        uint64 end = 0;
        {
            // Pages are allocated at the end only under this lock: what lies past the run now
            // is free, and a page taken later lies past the lowered end.
            pz::ThreadSyncLock lock(m_freePagesSync);
            int64 candidate = 0;
            // One reading of the end: the run is measured from it and the new end is cut from it.
            before = m_storageEnd.load();
            cut = TrailingFreeRun(before, pageSize, candidate);
            m_freePages.erase(m_freePages.end() - static_cast<long>(cut / static_cast<uint64>(pageSize)),
                              m_freePages.end());
            end = before - cut;
            if ((end - kHeaderSize) % static_cast<uint64>(pageSize))
                end = kHeaderSize + (end - kHeaderSize) / static_cast<uint64>(pageSize) * static_cast<uint64>(pageSize);
            m_storageEnd.store(end);
            freeLeft = m_freePages.size();
        }
        bool truncated = false;
        {
            pz::ThreadSyncLock lock(m_storageSync);
            GTC_LOG(eInfo, "<%s><%s> Requested: %.2f MB Trimmed: %.2f MB, %u free pages: %.2f MB for data %s",
                    static_cast<double>(trim.m_trimSize) / kMB, static_cast<double>(cut) / kMB,
                    static_cast<unsigned>(freeLeft), static_cast<double>(freeLeft) * static_cast<double>(pageSize) / kMB,
                    name);
            // The end as it stands now: a page appended since belongs to its writer.
            truncated = m_storage->SetSize(static_cast<long>(m_storageEnd.load()));
        }
        if (!truncated && end != before) {
            GTC_LOG(eError, "<%s><%s> Could not cut the storage of %s to %.2f MB", name, static_cast<double>(end) / kMB);
            // The cut pages stay in the file: they are free pages again, unless a write has taken
            // the lowered end meanwhile (then they lie beyond it and are appended again later).
            pz::ThreadSyncLock lock(m_freePagesSync);
            if (m_storageEnd.compare_exchange_strong(end, before)) {
                for (uint64 page = before - cut; page < before; page += static_cast<uint64>(pageSize))
                    m_freePages.push_back(static_cast<int64>(page));
            }
        }
        WriteStorageToc(false);
        const uint32 now = Now();
        m_lastTrim.store(now);
        if (!m_db || !m_db->ExecuteV("update Version set last_trim=%u", now))
            GTC_LOG(eError, "<%s><%s> Error updating last trim stamp: %s", m_db ? m_db->GetLastErrorStr() : "");
    }
    trim.m_tilesToDelete.clear();
    trim.m_trimSize = 0;
    trim.m_phase = 0;
    trim.m_phaseMs = 0;
    trim.m_phaseSteps = 0;
    trim.m_orphanPages = 0;
    trim.m_orphanTiles = 0;
    return pz::pair<bool, unsigned long>(true, static_cast<unsigned long>(cut));
}

} // namespace cache
} // namespace dp
