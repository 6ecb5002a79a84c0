/*
 * Reads length-prefixed blocks from a section of the main index into a buffer the caller owns. A
 * block takes two reads: a short window at its start gives the size, and only after that size is
 * checked against the block's limit is the body fetched. Both reads go through one fill routine,
 * so the body overwrites the prefix in the same buffer. A failure is logged with the caller's
 * texts and function name, sets m_error on the engine and comes back as null or false.
 */
#include "SplitBlocks.h"

#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <algorithm>

#undef SEARCH_LOG
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace sindex {

// The arguments are cast at the log calls to match these specifiers, so a changed format needs its
// call changed too.
const TBlockTexts kSplitTexts = {"<%s><%s> Could not allocate main entry buffer of size %d",
                                 "<%s><%s> Failed to read main index for index type %u at offset %llu"};
const TBlockTexts kSingleItemTexts = {
    "<%s><%s> [Single Item] Could not allocate main entry buffer of size %d",
    "<%s><%s> [Single Item] Failed to read main index for index type %u at offset %llu"};

namespace {

void ReadFailed(CSSearchEngine& engine, uint32 section, uint64 offset, const TBlockTexts& texts, const char* function)
{
    SEARCH_LOG(pz::Log::eError, texts.m_read, "Search", function, unsigned(section), (unsigned long long)offset);
    engine.m_error = CSSearchEngine::kErrorMissing;
}

// The section's byte count; 0 when the current map has no such section.
uint64 SectionBytes(CSSearchEngine& engine, uint32 section)
{
    const DBReader::TLocationHead* head = engine.m_pMaps ? engine.m_pMaps->GetLocTile() : nullptr;
    return head && section < locindex::SectionCount(*head) ? locindex::SectionSize(*head, section) : 0;
}

// The prefix at offset: its value and its byte count.
bool Prefix(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64 offset, uint64& size,
            uint32& used, const TBlockTexts& texts, const char* function)
{
    const uint64 sectionBytes = SectionBytes(engine, section);
    // A missing map counts as 0 bytes and fails here, before FillBlockBuffer uses m_pMaps
    // unchecked.
    if (offset >= sectionBytes) {
        ReadFailed(engine, section, offset, texts, function);
        return false;
    }
    // The last block of a section may be shorter than a full prefix window.
    const size_t window = size_t(std::min<uint64>(kBlockPrefixBytes, sectionBytes - offset));
    // With 4 bytes left in the section the window is 4, not 10.
    const uint8* p = FillBlockBuffer(engine, buffer, section, offset, window, texts, function);
    if (!p)
        return false;
    TListCursor c(p, window);
    if (!c.Number(size)) {
        ReadFailed(engine, section, offset, texts, function);
        return false;
    }
    used = uint32(c.m_used);
    return true;
}

} // namespace

// The buffer grows but never shrinks, and the returned pointer is into it, so the next fill
// overwrites what it points at.
uint8* FillBlockBuffer(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64 offset, size_t size,
                       const TBlockTexts& texts, const char* function)
{
    if (buffer.size() < size && !buffer.set(size)) {
        SEARCH_LOG(pz::Log::eError, texts.m_alloc, "Search", function, int(size));
        engine.m_error = CSSearchEngine::kErrorMissing;
        return nullptr;
    }
    if (!engine.m_pMaps->ReadMainIndex(section, offset, size, buffer.data())) {
        ReadFailed(engine, section, offset, texts, function);
        return nullptr;
    }
    return buffer.data();
}

// The size is returned as stored; only ReadBlock checks it against the section's end.
bool ReadBlockSize(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64 offset, uint64& size,
                   const TBlockTexts& texts, const char* function)
{
    uint32 used = 0;
    return Prefix(engine, buffer, section, offset, size, used, texts, function);
}

const uint8* ReadBlock(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64& offset,
                       uint64 limit, uint64& bodySize, const TBlockTexts& texts, const char* function)
{
    uint64 size = 0;
    uint32 used = 0;
    if (!Prefix(engine, buffer, section, offset, size, used, texts, function))
        return nullptr;
    // BlockLimit puts no bound on a range's last block, so the section's end has to.
    limit = std::min(limit, SectionBytes(engine, section));
    const uint64 body = offset + used;
    // A 10-byte prefix can name 2^64 bytes: only a block that ends where it may is read.
    if (body > limit || size > limit - body) {
        ReadFailed(engine, section, offset, texts, function);
        return nullptr;
    }
    // An empty body has no bytes of its own to point at.
    static const uint8 kEmpty = 0;
    // Null means failure to the caller, so an empty block needs a real address.
    const uint8* p = &kEmpty;
    if (size) {
        p = FillBlockBuffer(engine, buffer, section, body, size_t(size), texts, function);
        if (!p)
            return nullptr;
    }
    // Moved only on success: a block at 100 with a 2-byte prefix and size 50 leaves offset at 152,
    // a failed one at 100.
    offset = body + size;
    bodySize = size;
    return p;
}

} // namespace sindex
