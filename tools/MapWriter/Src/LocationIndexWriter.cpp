/*
 * Builds location tables in two forms, plus the text codes the classic one needs.
 * BuildIndexTextCodes must see the texts first, since EncodeClassicLocationTable gives up on a key
 * with a symbol that has no code. The classic form keeps entries in the order given, with a table
 * of offsets; the split form puts keys into a trie, lays out the payloads in key order and then
 * writes the nodes level by level. PutVarint also serves the entry list and gram index writers.
 */
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/IndexTextWriter.h>
#include <MapWriter/LocationIndexWriter.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace mapwriter {

void PutVarint(std::vector<uint8_t>& out, uint64_t value)
{
    while (value >= 0x80) {
        // The cast keeps the low seven bits and the mark that more follow: 300 gives 0xAC, 0x02.
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

namespace {

struct TCodeTree {
    std::vector<uint16_t> symbols;
    std::vector<uint16_t> links;
    std::vector<std::pair<uint16_t, std::string>> codes;
    // Has to be set before Build, which numbers the leaves from it.
    uint16_t inner = 0;

    // Inner nodes in preorder, so that every link leads forward; leaves follow the inner nodes.
    uint32_t Build(size_t lo, size_t hi, const std::string& path)
    {
        if (hi - lo == 1) {
            codes.push_back({symbols[lo], path});
            return uint32_t(inner + lo);
        }
        // The node takes its place before its children are built, and its links are distances from
        // itself. Three symbols give the links 2, 1, 2, 3 and the codes 0, 10 and 11.
        const uint32_t self = uint32_t(links.size() / 2);
        links.push_back(0);
        links.push_back(0);
        const size_t mid = lo + (hi - lo) / 2;
        const uint32_t left = Build(lo, mid, path + "0");
        const uint32_t right = Build(mid, hi, path + "1");
        links[2 * self] = uint16_t(left - self);
        links[2 * self + 1] = uint16_t(right - self);
        return self;
    }
};

} // namespace

TIndexTextCodes BuildIndexTextCodes(const std::vector<std::string>& texts)
{
    std::set<uint16_t> needed;
    for (const std::string& text : texts) {
        const std::string all = text + '\0';
        for (size_t i = 0; i < all.size(); i += 2) {
            const uint8_t low = uint8_t(all[i]);
            // The pairing has to match EncodeIndexText, or a key would meet a symbol without a
            // code.
            const uint8_t high = low == 0 || i + 1 >= all.size() ? 0 : uint8_t(all[i + 1]);
            needed.insert(uint16_t(low | high << 8));
            if (low == 0 || high == 0)
                break;
        }
    }
    // A text ends on the terminator symbol or on a symbol whose high byte is 0; a tree needs two
    // leaves at least, so that every symbol reads a bit.
    needed.insert(0);
    if (needed.size() < 2)
        needed.insert(0x0020);
    TCodeTree tree;
    tree.symbols.assign(needed.begin(), needed.end());
    tree.inner = uint16_t(tree.symbols.size() - 1);
    tree.Build(0, tree.symbols.size(), "");
    std::vector<uint16_t> values = tree.links;
    values.insert(values.end(), tree.symbols.begin(), tree.symbols.end());
    TIndexTextCodes out;
    out.table = EncodeHuffman(tree.inner, uint16_t(tree.symbols.size()), values);
    out.codes = tree.codes;
    return out;
}

TLocationTable EncodeClassicLocationTable(const TIndexTextCodes& codes, const std::vector<TClassicEntry>& entries,
                                          bool lengthPrefix)
{
    TLocationTable out;
    for (const TClassicEntry& e : entries) {
        const std::vector<uint8_t> code = EncodeIndexText(codes.codes, e.key);
        if (code.empty())
            return {};
        // Offsets are eight bytes, lowest first, and point at the length prefix where there is
        // one.
        const uint64_t offset = out.entryData.size();
        for (int b = 0; b < 8; ++b)
            out.baseTable.push_back(uint8_t(offset >> (8 * b)));
        if (lengthPrefix)
            PutVarint(out.entryData, code.size());
        out.entryData.insert(out.entryData.end(), code.begin(), code.end());
        out.entryData.insert(out.entryData.end(), e.payload.begin(), e.payload.end());
    }
    return out;
}

namespace {

struct TTrieNode {
    std::vector<uint8_t> own;
    std::map<char16_t, std::unique_ptr<TTrieNode>> children;
    uint64_t start = 0, end = 0;     // absolute range in the entry data
    uint64_t parentStart = 0;
    uint32_t level = 0;
    uint64_t offset = 0;             // within its level
};

// Lays a node's own payload before those of its children, so the range from start to end covers
// every key that begins with the node's key.
void PlaceEntries(TTrieNode& node, uint64_t parentStart, std::vector<uint8_t>& data)
{
    node.parentStart = parentStart;
    node.start = data.size();
    data.insert(data.end(), node.own.begin(), node.own.end());
    for (auto& child : node.children)
        PlaceEntries(*child.second, node.start, data);
    node.end = data.size();
}

void CollectLevels(TTrieNode& node, std::vector<std::vector<TTrieNode*>>& levels)
{
    if (levels.size() <= node.level)
        levels.resize(node.level + 1);
    // Depth-first visiting still fills each level in breadth order, so the children of one parent
    // stand together in the next level.
    levels[node.level].push_back(&node);
    for (auto& child : node.children) {
        child.second->level = node.level + 1;
        CollectLevels(*child.second, levels);
    }
}

} // namespace

TLocationTable EncodeSplitLocationTable(const std::vector<TSplitEntry>& entries)
{
    TTrieNode root;
    for (const TSplitEntry& e : entries) {
        TTrieNode* node = &root;
        for (char16_t unit : e.key) {
            std::unique_ptr<TTrieNode>& next = node->children[unit];
            if (!next)
                next.reset(new TTrieNode);
            node = next.get();
        }
        node->own.insert(node->own.end(), e.payload.begin(), e.payload.end());
    }
    TLocationTable out;
    PlaceEntries(root, 0, out.entryData);
    // Levels in breadth order, children of one parent by code; a level's bytes depend on the
    // child offsets of the next level, so levels are laid out from the deepest up.
    std::vector<std::vector<TTrieNode*>> levels;
    CollectLevels(root, levels);
    std::vector<std::vector<uint8_t>> bytes(levels.size());
    for (size_t l = levels.size(); l-- > 0;) {
        for (TTrieNode* node : levels[l]) {
            node->offset = bytes[l].size();
            std::vector<uint8_t>& b = bytes[l];
            // A node is its start, its child count, a code gap and an offset gap for each child,
            // and its end, with start and end counted from the parent's start. A single key "a"
            // with 3 bytes makes the root 0, 1, 0x61, 0, 3 and the child 0, 0, 3.
            PutVarint(b, node->start - node->parentStart);
            PutVarint(b, node->children.size());
            uint32_t code = 0;
            uint64_t offset = 0;
            for (auto& child : node->children) {
                PutVarint(b, uint32_t(child.first) - code);
                PutVarint(b, child.second->offset - offset);
                code = child.first;
                offset = child.second->offset;
            }
            PutVarint(b, node->end - node->parentStart);
        }
    }
    // The deepest level gets no size of its own; it takes what is left of the table.
    const uint32_t n = uint32_t(levels.size() - 1);
    PutVarint(out.baseTable, n);
    for (uint32_t l = 0; l < n; ++l)
        PutVarint(out.baseTable, bytes[l].size());
    for (const std::vector<uint8_t>& b : bytes)
        out.baseTable.insert(out.baseTable.end(), b.begin(), b.end());
    return out;
}

} // namespace mapwriter
