/*
 * Codes UTF-16 text as bits, with a prefix tree chosen by the one or two characters before each
 * symbol. BuildOtmDictionary counts which symbols follow which characters, and OtmContextFor makes
 * a Huffman tree of each count table. EncodeOtmText then writes each symbol's path through the
 * tree that Select picks. Keys and contexts are parallel lists, and entry 0, under key 0, is the
 * fallback that the coder turns to when a tree lacks a symbol.
 */
#include <MapWriter/MapBytes.h>
#include <MapWriter/OtmWriter.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <queue>
#include <tuple>

namespace mapwriter {

namespace {

constexpr uint16_t kNoContext = 0xFFFA;
constexpr uint16_t kEscape = 0xFFFB;
constexpr uint16_t kEnd = 0xFFFC;

using TPath = std::vector<bool>;
using TPaths = std::map<uint16_t, TPath>;

// Puts a single character in the high half, and a pair with the older one high and the newer one
// low. For "ab" ending at b, the single key is 0x00620000 and the pair key 0x00610062. A pair
// needs newer >= 1.
uint32_t Key(const std::u16string& text, size_t newer, bool pair)
{
    auto half = [](char16_t c) { return c == kNoContext ? 0u : uint32_t(c); };
    return pair ? half(text[newer - 1]) << 16 | half(text[newer]) : half(text[newer]) << 16;
}

// The paths to every symbol of a stored tree.
TPaths PathsOf(const TOtmContext& context)
{
    TPaths paths;
    // A lone symbol has an empty path: it takes no bits at all.
    if (context.h <= 1) {
        if (!context.tree.empty())
            paths[context.tree[0]] = {};
        return paths;
    }
    // A tree of h leaves has h - 1 inner nodes of two links each, so the cells before this index
    // are links and those from it on are symbols.
    const size_t links = 2 * size_t(context.h) - 2;
    std::vector<std::pair<size_t, TPath>> todo = {{0, {}}};
    while (!todo.empty()) {
        auto [at, path] = todo.back();
        todo.pop_back();
        if (at >= links) {
            if (at < context.tree.size() && !paths.count(context.tree[at]))
                paths[context.tree[at]] = path;
            continue;
        }
        // Bit 1 is pushed first so that bit 0 is taken off the stack first; a symbol stored twice
        // keeps the path found first.
        for (int bit = 1; bit >= 0; --bit) {
            TPath next = path;
            next.push_back(bit != 0);
            // Depth-bounded so that a damaged tree written on purpose cannot loop here.
            if (next.size() <= context.h && at + size_t(bit) < context.tree.size())
                todo.push_back({context.tree[at + size_t(bit)], next});
        }
    }
    return paths;
}

// The context the reader chooses for text[k], k >= 1.
size_t Select(const TOtmDictionaryDesc& d, const std::u16string& text, size_t k)
{
    auto find = [&d](uint32_t key) {
        const auto at = std::find(d.keys.begin(), d.keys.end(), key);
        return at == d.keys.end() ? -1 : int(at - d.keys.begin());
    };
    // The pair context is tried only after the single one is found, so a pair key whose newer
    // character has no key of its own is never used.
    const int one = find(Key(text, k - 1, false));
    if (one < 0)
        return 0;
    if (k < 2)
        return size_t(one);
    const int two = find(Key(text, k - 1, true));
    return size_t(two >= 0 ? two : one);
}

} // namespace

// Knows only the escape (path 0) and the end (path 1). Every character costs 1 + 16 bits, so "ab"
// takes 1 + 17 + 17 + 1 = 36 bits with the leading dictionary bit.
TOtmDictionaryDesc TrivialOtmDictionary()
{
    TOtmDictionaryDesc d;
    d.keys = {0};
    d.contexts = {TOtmContext{2, {2, 3, kEscape, kEnd}}};
    return d;
}

TOtmContext OtmContextFor(const std::vector<std::pair<uint16_t, uint64_t>>& weightedSymbols)
{
    TOtmContext out;
    const size_t h = weightedSymbols.size();
    out.h = uint16_t(h);
    if (h == 0)
        return out;
    if (h == 1) {
        out.tree = {weightedSymbols[0].first};
        return out;
    }
    struct TNode {
        int left = -1, right = -1;
    };
    std::vector<TNode> nodes(h);
    using TEntry = std::tuple<uint64_t, size_t>;
    // Entries compare by weight, then by node number, so equal weights always merge in the same
    // order and the same input gives the same tree.
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> queue;
    for (size_t i = 0; i < h; ++i)
        queue.push({weightedSymbols[i].second, i});
    while (queue.size() > 1) {
        const TEntry a = queue.top();
        queue.pop();
        const TEntry b = queue.top();
        queue.pop();
        // The lighter node goes left, which is bit 0. Each merge appends its node, so the last one
        // is the root.
        nodes.push_back({int(std::get<1>(a)), int(std::get<1>(b))});
        queue.push({std::get<0>(a) + std::get<0>(b), nodes.size() - 1});
    }
    // Inner nodes breadth first from the root, each at the pair 2 * (its rank); leaves after them.
    out.tree.assign(3 * h - 2, 0);
    std::vector<size_t> inner = {nodes.size() - 1};
    std::map<size_t, size_t> rank = {{nodes.size() - 1, 0}};
    size_t leaves = 0;
    // For A, B, C weighing 5, 2, 1, C and B merge first, then that node with A. The tree becomes
    // {2, 4, 5, 6, A, C, B}: A has path 1, C has 00 and B has 01.
    for (size_t i = 0; i < inner.size(); ++i) {
        const TNode& node = nodes[inner[i]];
        const int children[2] = {node.left, node.right};
        for (int b = 0; b < 2; ++b) {
            const size_t child = size_t(children[b]);
            size_t position;
            if (child >= h) {
                rank[child] = inner.size();
                position = 2 * inner.size();
                inner.push_back(child);
            } else {
                position = 2 * h - 2 + leaves++;
                out.tree[position] = weightedSymbols[child].first;
            }
            out.tree[2 * i + size_t(b)] = uint16_t(position);
        }
    }
    return out;
}

TOtmDictionaryDesc BuildOtmDictionary(const std::vector<std::u16string>& texts, bool pairs, uint32_t minCount)
{
    std::map<uint32_t, std::map<uint16_t, uint64_t>> stats;
    // Creating key 0 here makes the fallback exist even without texts, and the map's key order
    // puts it first, as context 0. The reference stays valid while other keys are added.
    std::map<uint16_t, uint64_t>& zero = stats[0];
    for (const std::u16string& text : texts) {
        // The end mark is counted like a character, so it gets a path in the trees where texts
        // ended.
        const std::u16string coded = text + char16_t(kEnd);
        for (size_t k = 0; k < coded.size(); ++k) {
            ++zero[coded[k]];
            if (k >= 1)
                ++stats[Key(coded, k - 1, false)][coded[k]];
            if (pairs && k >= 2)
                ++stats[Key(coded, k - 1, true)][coded[k]];
        }
    }
    TOtmDictionaryDesc d;
    for (auto& [key, symbols] : stats) {
        uint64_t total = 0;
        for (const auto& s : symbols)
            total += s.second;
        // Rare contexts are dropped and their symbols coded by a shorter context or the fallback;
        // key 0 stays whatever its total.
        if (key != 0 && total < minCount)
            continue;
        std::vector<std::pair<uint16_t, uint64_t>> weighted(symbols.begin(), symbols.end());
        // Each tree gets an escape of the least weight, without which a symbol it lacks could not
        // be coded.
        weighted.push_back({kEscape, 1});
        d.keys.push_back(key);
        d.contexts.push_back(OtmContextFor(weighted));
    }
    return d;
}

// Neither the number of contexts nor the length of a tree is written. There must be one context
// per key, and each tree must hold the 3 * h - 2 cells that follow from its h (none for 0).
std::vector<uint8_t> EncodeOtmDictionary(const TOtmDictionaryDesc& dictionary)
{
    CMapBytes out;
    out.U32(uint32_t(dictionary.keys.size()));
    for (uint32_t key : dictionary.keys)
        out.U32(key);
    for (const TOtmContext& context : dictionary.contexts) {
        out.U16(context.h);
        for (uint16_t v : context.tree)
            out.U16(v);
    }
    return out.Bytes();
}

std::vector<uint8_t> EncodeOtmSection(const TOtmDictionaryDesc& first, const TOtmDictionaryDesc& second)
{
    std::vector<uint8_t> out = EncodeOtmDictionary(first);
    const std::vector<uint8_t> more = EncodeOtmDictionary(second);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Texts holding the escape or end code are refused before a bit is written. A tree that lacks both
// the symbol and an escape is found only midway, so after that failure out already holds part of
// the text.
bool EncodeOtmText(CBitWriter& out, const TOtmDictionaryDesc& dictionary, bool dictionaryBit, const std::u16string& text)
{
    if (dictionary.contexts.empty() || text.find(char16_t(kEscape)) != std::u16string::npos ||
        text.find(char16_t(kEnd)) != std::u16string::npos)
        return false;
    std::map<size_t, TPaths> cache;
    auto paths = [&](size_t c) -> const TPaths& {
        auto at = cache.find(c);
        return at != cache.end() ? at->second : cache.emplace(c, PathsOf(dictionary.contexts[c])).first->second;
    };
    auto write = [&out](const TPath& path) {
        for (bool bit : path)
            out.Bit(bit);
    };
    out.Bit(dictionaryBit);
    const std::u16string coded = text + char16_t(kEnd);
    for (size_t k = 0; k < coded.size(); ++k) {
        const uint16_t symbol = coded[k];
        size_t c = k == 0 ? 0 : Select(dictionary, coded, k);
        // Runs at most twice. A symbol missing from its own context costs that tree's escape and
        // is tried again in context 0; missing there too, it follows context 0's escape as 16 raw
        // bits.
        for (;;) {
            const TPaths& p = paths(c);
            auto found = p.find(symbol);
            if (found != p.end()) {
                write(found->second);
                break;
            }
            auto escape = p.find(kEscape);
            if (escape == p.end())
                return false;
            write(escape->second);
            if (c == 0) {
                out.Bits(symbol, 16);
                break;
            }
            c = 0;
        }
    }
    return out.Ok();
}

} // namespace mapwriter
