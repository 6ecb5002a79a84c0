/*
 * Writes and reads a paged table file that finds image records by integer key through a multiway
 * search tree. WriteIconDb sorts the keys, lays out the headers, encodes the records to learn
 * their positions, lets Builder write the nodes that point at them, and appends the records behind
 * the node space. ReadIconDb finds the table through the directory, then walks the nodes in key
 * order and gives up at the first node or record that does not fit in the file. Positions count
 * from the start of the file.
 */
#include <IconDbWriter/IconDbWriter.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace icondbwriter {

namespace {

// The paged table container's fixed sizes: a node holds up to 15 keys and takes 186 bytes.
const size_t kMaxKeys = 15;
// A key count byte and a leaf flag byte, 15 pairs of key and record position, then 16 child
// positions: 2 + 120 + 64 = 186.
const size_t kNodeBytes = 2 + kMaxKeys * 8 + (kMaxKeys + 1) * 4;
const size_t kTableAt = 45;    // after "ASDB1", the count and the 36-byte directory entry
const size_t kExtraAt = 91;    // after the 46-byte version-2 table header
const size_t kNodesAt = 113;   // after the 22-byte extra header

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i) & 0xFF));
}
void Set32(std::string& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = char(v >> (8 * i) & 0xFF);
}
// Checks no bounds, so the caller must know that four bytes exist at that position. The unsigned
// char pointer keeps bytes from 0x80 up from being sign-extended.
uint32_t Get32(const std::string& b, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(b.data()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Keys a subtree of height h (1: a leaf) holds when full.
size_t Capacity(int h)
{
    // The result is 16 to the power h, less 1: 15 keys for height 1, 255 for 2, 4095 for 3.
    size_t c = 1;
    for (int i = 0; i < h; ++i)
        c *= kMaxKeys + 1;
    return c - 1;
}

struct Builder {
    const std::vector<const IconRecord*>& sorted;
    std::string& file;
    std::vector<uint32_t> recordAt;

    // Writes the subtree of sorted[from, from + n) of height h; its node's position.
    uint32_t Node(size_t from, size_t n, int h)
    {
        // The node's bytes are taken before its children are written, so the root lands at the
        // first node position and children follow their parent. A position is kept rather than a
        // pointer, as the string may move when it grows.
        const uint32_t at = uint32_t(file.size());
        file.append(kNodeBytes, '\0');
        std::vector<size_t> keys;
        std::vector<uint32_t> children;
        if (h == 1) {
            for (size_t i = 0; i < n; ++i)
                keys.push_back(from + i);
        } else {
            // As few children as hold the keys, filled evenly.
            const size_t below = Capacity(h - 1);
            // With h = 2 and n = 16, below is 15 and c is 32 / 16 = 2; one key stays here as the
            // separator and the other 15 split into 8 and 7. The minimum of 2 gives every inner
            // node at least one key.
            const size_t c = std::max<size_t>(2, (n + 1 + below) / (below + 1));
            const size_t inChildren = n - (c - 1);
            size_t next = from;
            for (size_t i = 0; i < c; ++i) {
                const size_t size = inChildren / c + (i < inChildren % c ? 1 : 0);
                children.push_back(Node(next, size, h - 1));
                next += size;
                if (i + 1 < c)
                    keys.push_back(next++);
            }
        }
        std::string node;
        node.push_back(char(keys.size()));
        node.push_back(char(h == 1 ? 1 : 0));
        for (size_t k : keys) {
            Put32(node, uint32_t(sorted[k]->key));
            Put32(node, recordAt[k]);
        }
        // Child positions follow directly after the keys in use, not after room for 15; ReadIconDb
        // computes their place the same way.
        for (uint32_t child : children)
            Put32(node, child);
        // As many bytes are replaced as are put in, so nothing behind the node moves and its
        // unused end stays zero.
        file.replace(at, node.size(), node);
        return at;
    }
};

} // namespace

int SniffImageType(const std::string& b)
{
    // The length is passed along because a signature may contain a zero byte, as the last one
    // does.
    auto starts = [&](const char* s, size_t n) { return b.size() >= n && std::memcmp(b.data(), s, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return 2;
    if (starts("\xFF\xD8\xFF", 3))
        return 1;
    if (starts("BM", 2))
        return 0;
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return 3;
    if (starts("\x0A\x00", 2))
        return 5;
    return -1;
}

std::string WriteIconRecord(const IconRecord& icon)
{
    // A 3-byte image of kind 0x15 takes 1 + 4 + 3 = 8 bytes; of kind 0x12 it also carries width
    // and height and takes 16.
    std::string out(1, char(icon.kind));
    if (icon.kind >> 4 == 1 && (icon.kind & 0x0F) != 5) {
        Put32(out, uint32_t(icon.width));
        Put32(out, uint32_t(icon.height));
    }
    Put32(out, uint32_t(icon.bytes.size()));
    return out + icon.bytes;
}

bool WriteIconDb(const std::string& path, const std::vector<IconRecord>& icons, std::string& error)
{
    std::vector<const IconRecord*> sorted;
    for (const IconRecord& icon : icons)
        sorted.push_back(&icon);
    // Keys sort as signed numbers, negative ones first. Equal keys end up side by side, which the
    // check below relies on, and a duplicate is refused before the file is opened.
    std::sort(sorted.begin(), sorted.end(), [](const IconRecord* a, const IconRecord* b) { return a->key < b->key; });
    for (size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->key == sorted[i - 1]->key) {
            error = "key " + std::to_string(sorted[i]->key) + " given twice";
            return false;
        }
    int height = 1;
    while (Capacity(height) < sorted.size())
        ++height;
    // Records come after all the nodes: a tree of this height has at most this many.
    size_t nodes = 1;
    for (size_t level = 1, width = 1; level < size_t(height); ++level)
        nodes += (width *= kMaxKeys + 1);

    std::string file("ASDB1");
    Put32(file, 1);
    const char16_t name[] = u"icons";
    for (size_t i = 0; i < 16; ++i) {
        const char16_t c = i < 5 ? name[i] : 0;
        file.push_back(char(c & 0xFF));
        file.push_back(char(c >> 8));
    }
    Put32(file, 0); // no further table
    file.append("ASBT2", 5);
    file.push_back('\0');
    const size_t rootField = file.size();
    Put32(file, 0); // root, set below
    Put32(file, 1); // unique keys
    Put32(file, 0); // no clusters
    Put32(file, 0); // no node pages: page nodes, next page node, page nodes left
    Put32(file, 0);
    Put32(file, 0);
    Put32(file, uint32_t(sorted.size())); // keys
    Put32(file, uint32_t(sorted.size())); // records
    Put32(file, 0);                       // free node head
    Put32(file, 0);                       // free record head
    file.append("pomret", 6);
    Put32(file, 1);
    Put32(file, 0);
    Put32(file, 0);
    Put32(file, 0);
    if (file.size() != kNodesAt) {
        error = "header layout";
        return false;
    }

    std::string tail;
    std::vector<uint32_t> recordAt;
    // Nodes hold record positions, so these must be fixed before any node is written; that is why
    // the node space is sized by its upper bound. 16 icons need height 2, for which 1 + 16 = 17
    // nodes are set aside though only 3 are used, and the records start at 113 + 17 * 186 = 3275.
    const size_t recordsAt = kNodesAt + nodes * kNodeBytes;
    for (const IconRecord* icon : sorted) {
        recordAt.push_back(uint32_t(recordsAt + tail.size()));
        tail += WriteIconRecord(*icon);
    }
    Builder b{sorted, file, recordAt};
    uint32_t root = 0;
    if (sorted.empty()) {
        root = uint32_t(file.size());
        file.append(kNodeBytes, '\0');
        file[root + 1] = 1; // an empty leaf
    } else {
        root = b.Node(0, sorted.size(), height);
    }
    Set32(file, rootField, root);
    // Zeros fill the unused node space, so that the tail lands where the positions in recordAt
    // already point.
    file.resize(recordsAt, '\0');
    file += tail;

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.write(file.data(), std::streamsize(file.size()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadIconDb(const std::string& path, std::vector<IconRecord>& icons, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = "cannot open " + path;
        return false;
    }
    // The directory: entries of 32 bytes of name and a link to the next, relative to the start.
    size_t entry = 9, tableAt = 0;
    // The limit of 64 entries ends the search when the links form a loop.
    for (int guard = 0; guard < 64 && entry + 36 <= b.size(); ++guard) {
        std::string name;
        for (size_t i = 0; i < 16 && b[entry + 2 * i]; ++i)
            name.push_back(b[entry + 2 * i]);
        if (name == "icons") {
            tableAt = entry + 36;
            break;
        }
        const uint32_t next = Get32(b, entry + 32);
        if (next == 0)
            break;
        entry = next;
    }
    if (b.compare(0, 5, "ASDB1") != 0 || tableAt == 0 || tableAt + 68 > b.size() ||
        b.compare(tableAt, 6, std::string("ASBT2\0", 6)) != 0) {
        error = path + " holds no icons table";
        return false;
    }
    // A nonzero cluster field makes the table header four bytes longer.
    const size_t extra = tableAt + 46 + (Get32(b, tableAt + 14) ? 4 : 0);
    if (b.compare(extra, 6, "pomret") != 0 || Get32(b, extra + 6) != 1) {
        error = path + ": not an icon table header";
        return false;
    }
    // Cleared only once the headers are accepted: an earlier failure leaves the caller's list as
    // it was, a damaged table leaves the records read so far.
    icons.clear();
    bool ok = true;
    std::function<void(uint32_t, int)> walk = [&](uint32_t at, int depth) {
        // The depth limit stops child links that lead back up the tree.
        if (!ok || depth > 32 || at + 2 > b.size()) {
            ok = false;
            return;
        }
        const size_t n = size_t(uint8_t(b[at]));
        const bool leaf = b[at + 1] & 1;
        if (n > kMaxKeys || at + 2 + n * 8 + (leaf ? 0 : (n + 1) * 4) > b.size()) {
            ok = false;
            return;
        }
        // Child i is walked before key i is read, which gives key order; the extra round at i = n
        // takes the last child, which has no key after it.
        for (size_t i = 0; i <= n && ok; ++i) {
            if (!leaf && n > 0)
                walk(Get32(b, at + 2 + n * 8 + i * 4), depth + 1);
            if (i == n)
                break;
            IconRecord icon;
            icon.key = int32_t(Get32(b, at + 2 + i * 8));
            const size_t r = Get32(b, at + 2 + i * 8 + 4) & 0x7FFFFFFFu;
            if (r + 5 > b.size()) {
                ok = false;
                return;
            }
            icon.kind = uint8_t(b[r]);
            const bool sized = icon.kind >> 4 == 1 && (icon.kind & 0x0F) != 5;
            size_t p = r + 1;
            if (sized) {
                if (p + 8 > b.size()) {
                    ok = false;
                    return;
                }
                icon.width = int32_t(Get32(b, p));
                icon.height = int32_t(Get32(b, p + 4));
                p += 8;
            }
            // The value size_t(-1) marks a length field that itself runs past the end.
            const size_t len = p + 4 <= b.size() ? Get32(b, p) : size_t(-1);
            if (len == size_t(-1) || p + 4 + len > b.size()) {
                ok = false;
                return;
            }
            icon.bytes = b.substr(p + 4, len);
            icons.push_back(std::move(icon));
        }
    };
    walk(Get32(b, tableAt + 6), 0);
    if (!ok) {
        error = "damaged table in " + path;
        return false;
    }
    return true;
}

} // namespace icondbwriter
