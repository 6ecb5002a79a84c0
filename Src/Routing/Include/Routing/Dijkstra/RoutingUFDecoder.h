#pragma once
// Turns the shortcuts of a found path into their directed components. The direct decoder expands
// every time; the caching decoder remembers each directed shortcut it expanded, so that one path
// generation (and the next, until Init empties it) reads a shortcut's records once.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_hash_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Dijkstra/RoutingUFUtil.h>
#include <Routing/Dijkstra/RutSearchRecords.h>

#include <cstdint>

class CDBTools;

// A range of directed components: valid until the next call on the decoder that gave it.
struct TUFRange {
    const SEdgeDirID* m_begin = nullptr;
    const SEdgeDirID* m_end = nullptr;
    const SEdgeDirID* m_capacity = nullptr;

    const SEdgeDirID* begin() const { return m_begin; }
    const SEdgeDirID* end() const { return m_end; }
    uint32 size() const { return uint32(m_end - m_begin); }
};

class IRoutingUFDecoder : public pzAlloc {
public:
    virtual ~IRoutingUFDecoder() = default;
    // Sizes the decoder for a path of about expectedLinks entries; false when that memory cannot
    // be had (the caller then goes on with a direct decoder).
    virtual bool Init(unsigned expectedLinks) = 0;
    virtual bool IsInit() const = 0;
    // The directed components of the directed shortcut entered from prev, in travel order; null
    // on failure. Valid until the next call.
    virtual const TUFRange* DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut) = 0;
    // Percent of the expansions asked for that were answered from memory.
    virtual uint32 GetOptimizeRatio() const = 0;
    // Bytes held for remembered expansions.
    virtual uint32 GetMemSize() const = 0;
    // The tile level of shortcut links, the one entries of a path are compared with.
    virtual uint32 GetUFLevel() const = 0;

    // A new caching (cache true) or direct decoder over the toolbox (not owned), owned by the
    // caller; null when it cannot be allocated. One whose component buffer was refused is made
    // all the same (logged) and answers no expansion.
    static IRoutingUFDecoder* Create(CDBTools* tools, bool cache);
    // Sizes a decoder that is not yet sized for expectedLinks; when it cannot be, logs so and
    // replaces it (deleting the old one) by a direct decoder over tools. false when no decoder is
    // left (decoder is then null).
    static bool InitOrDirect(IRoutingUFDecoder*& decoder, CDBTools* tools, unsigned expectedLinks);
};

class CRoutingUFDirect : public IRoutingUFDecoder {
public:
    explicit CRoutingUFDirect(CDBTools* tools);
    bool Init(unsigned) override { return true; }
    bool IsInit() const override { return true; }
    const TUFRange* DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut) override;
    uint32 GetOptimizeRatio() const override { return 0; }
    uint32 GetMemSize() const override { return 0; }
    uint32 GetUFLevel() const override { return m_util.m_ufLevel; }

    CRoutingUFUtil m_util;
    TUFRange m_view;
};

class CRoutingUFCache : public IRoutingUFDecoder {
public:
    // Where a shortcut's components stand in m_cached.
    struct TUFData {
        uint32 m_first;
        uint32 m_count;
    };
    // Keyed by the directed shortcut id; all ones is the free-slot key.
    using TMap = pz::shash_map<uint64_t, TUFData, pz::_cache_hfnct<uint64_t>>;
    static constexpr uint64_t kEmptyKey = ~uint64_t(0);

    explicit CRoutingUFCache(CDBTools* tools);
    // Empties the cache and sizes it: 2 x expectedLinks slots (at least 101), a store of
    // 10 x expectedLinks components (at least 500).
    bool Init(unsigned expectedLinks) override;
    // Holds at least one stored component.
    bool IsInit() const override { return !m_cached.empty(); }
    const TUFRange* DecomposeUFLink(const SEdgeDirID& prev, const SEdgeDirID& shortcut) override;
    uint32 GetOptimizeRatio() const override;
    uint32 GetMemSize() const override;
    uint32 GetUFLevel() const override { return m_util.m_ufLevel; }

    static uint64_t Key(const SEdgeDirID& id) { return uint64_t(id.m_tileId) << 32 | id.m_linkDir; }

    CRoutingUFUtil m_util;
    // The components of every stored shortcut, back to back.
    pz::vector<SEdgeDirID> m_cached;
    TUFRange m_view;
    TMap m_map;
    uint32 m_expandCount = 0;
    uint32 m_hitCount = 0;

private:
    void ClearMap();
    bool RebuildMap(size_t buckets);
};
