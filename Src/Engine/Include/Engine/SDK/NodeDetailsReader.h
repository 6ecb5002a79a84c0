#pragma once
// The reader of a node-details (or country-and-state) reply: it drives the online search reply
// decoder over the chunks as they arrive and hands out the first result record.
#include <DBReader/DBReaderTypes.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/LanguageCode.h>

namespace pz {
class BinMem;
class StructDecoder;
} // namespace pz

class CNodeDetailsReader {
public:
    static constexpr TAlgHints kDefaultHint = 4096;

    CNodeDetailsReader() = default;
    ~CNodeDetailsReader() { Reset(true); }
    CNodeDetailsReader(const CNodeDetailsReader&) = delete;
    CNodeDetailsReader& operator=(const CNodeDetailsReader&) = delete;

    // A chunk of the reply; no data marks its end (true, the decoder is released). False when
    // the decoder cannot be made or rejects the chunk (logged).
    bool Load(const unsigned char* data, unsigned int size);
    // The first result record into out; false for a null out, a reported error or no result.
    bool GetRequestedNodeDetails(TLocationData* out) const;
    TAlgErrors GetError() const { return m_Error; }
    TAlgHints GetHint() const { return m_Hint; }
    // Frees the results and the contour (the next load makes them again) and, when deleteDecoder,
    // the decoder; a kept decoder keeps them, emptied, as its targets. Error 0, hint 4096.
    void Reset(bool deleteDecoder);

private:
    pz::StructDecoder* m_pDecoder = nullptr; // the online search reply decoder
    pz::deque<TLocationData>* m_pResults = nullptr;
    TContour* m_pContour = nullptr;
    TAlgErrors m_Error = 0;
    TAlgHints m_Hint = kDefaultHint;
};

// The map reader's allocator of an offline detailed-node read: it answers from the search
// engine's arena, which keeps the memory.
class CNodeDetailsAllocator : public DBReader::IAllocator {
public:
    explicit CNodeDetailsAllocator(pz::BlockAllocMgr::PAllocator& arena) : m_Arena(arena) {}
    // Null when the arena cannot lend a block.
    void* Alloc(uint32 size) override { return m_Arena.Malloc(size); }

private:
    pz::BlockAllocMgr::PAllocator& m_Arena;
};

namespace http {

// The node-details body into out: fields 2, 3 (8), 4, 5, 12 to 16, 17 (twice valueB) and the
// language texts 20 and 21 when not empty. False on a write failure.
bool EncodeNodeDetails(uint32 mapVersion, const pz::Vec2<int>& position, uint8 value8, uint16 valueA, uint16 valueB,
                       uint32 value32A, uint32 value32B, const pz::TLanguageCode& interfaceLanguage,
                       const pz::TLanguageCode& mapLanguage, pz::shared_ptr<pz::BinMem> out);

} // namespace http
