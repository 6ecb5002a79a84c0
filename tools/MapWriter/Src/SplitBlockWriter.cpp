/*
 * Encodes groups of hash indexes, one group per tile, as differences behind a byte length, and
 * appends finished blocks to a section. One walk over the groups serves both forms, because each
 * number goes through a lambda that picks the packed writer or plain variable-length bytes.
 */
#include <MapWriter/PForWriter.h>
#include <MapWriter/SplitBlockWriter.h>

namespace mapwriter {

namespace {

void Leb128(std::vector<uint8_t>& out, uint64_t v)
{
    // Zero still needs one byte, hence the test at the end; 300 becomes AC 02.
    do {
        uint8_t b = uint8_t(v & 0x7F);
        v >>= 7;
        if (v)
            b |= 0x80;
        out.push_back(b);
    } while (v);
}

} // namespace

std::vector<uint8_t> EncodeSplitBlock(const std::vector<TSplitBlockGroup>& groups, bool positions, bool compressed)
{
    std::vector<uint8_t> body;
    CPForWriter pfor(16, 8);
    auto number = [&](uint64_t v) {
        if (compressed)
            pfor.VarByte(v);
        else
            Leb128(body, v);
    };
    number(groups.size());
    uint32_t tile = 0;
    for (const TSplitBlockGroup& g : groups) {
        number(uint32_t(g.tileKey - tile));
        tile = g.tileKey;
        number(g.entries.size());
        // Ids restart for each tile while the tile difference runs on across groups: ids 3, 7, 12
        // are written as 3, 4, 5.
        uint32_t id = 0;
        for (const TSplitBlockEntry& e : g.entries) {
            number(uint32_t(e.hashIndex - id));
            id = e.hashIndex;
            if (!positions)
                continue;
            if (compressed)
                pfor.Value(e.position);
            else
                body.push_back(e.position);
        }
    }
    if (compressed) {
        if (!pfor.Ok())
            return {};
        body = pfor.Bytes();
    }
    std::vector<uint8_t> out;
    Leb128(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TSplitBlockRun AppendSplitBlocks(std::vector<uint8_t>& section, const std::vector<std::vector<uint8_t>>& blocks)
{
    TSplitBlockRun run;
    run.start = run.end = section.size();
    for (const std::vector<uint8_t>& b : blocks) {
        // The run's end is the start of the last block, not the end of the section: blocks of 4
        // and 6 bytes appended at 10 give start 10, end 14.
        run.end = section.size();
        section.insert(section.end(), b.begin(), b.end());
    }
    return run;
}

} // namespace mapwriter
