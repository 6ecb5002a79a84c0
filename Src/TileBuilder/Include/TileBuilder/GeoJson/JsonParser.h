#pragma once
// tb::TJsonParser: a small streaming pull parser for JSON text. It reads its input in blocks
// through a read function, builds a tree of TJsonEntity values and hands back each value the moment
// it is complete (scalars when read, arrays and hashes when closed), so that a caller can act on a
// document while it is still being read. Syntax errors are recorded in the parser, never logged;
// only allocation failures are logged.
#include <Platform/Types.h>

#include <cstddef>

namespace pz {
class Stream;
}

namespace tb {

// One numbering for value types (0..6), separator codes (0, 1, 7, 8) and container states (7..11).
enum JsonVal : uint32 {
    JsonHash = 0,            // hash; separator: opening brace
    JsonArray = 1,           // array; separator: opening bracket
    JsonNumber = 2,
    JsonString = 3,
    JsonTrue = 4,
    JsonFalse = 5,
    JsonNull = 6,            // also the placeholder that unlinking leaves in a hash slot
    JsonAfterValue = 7,      // separator: comma; state: a comma or the closing bracket may follow
    JsonAfterKey = 8,        // separator: colon; state: a colon must follow
    JsonArrayWantsValue = 9, // after the opening bracket or a comma
    JsonHashWantsKey = 10,   // after the opening brace or a comma
    JsonHashWantsValue = 11  // after a colon
};

struct TJsonParser;

// One value of the tree, on the platform heap.
struct TJsonEntity {
    uint32 type;           // JsonVal 0..6
    char* text;            // string: decoded UTF-8; number: its source text; owned (a short
                           // one inside the entity's own block); else null
    double number;         // number: text read with "." as the decimal point
    uint64 count;          // string, number: bytes of text; array: elements; hash: pairs
    uint32 state;          // JsonVal 7..11 while the container is open, 0 once closed
    TJsonEntity** elements; // array: in input order (lists grow by 32 entries)
    TJsonEntity** keys;     // hash: key entities in input order
    TJsonEntity** values;   // hash: parallel to keys; null until the value has been read
    TJsonEntity* parent;    // containing array or hash; null at top level and after unlinking
    TJsonParser* parser;    // whose tree holds the entity; null after unlinking
};

struct TJsonParser {
    const char* error_text; // last syntax error, or null
    int32 error_count;
    int32 line_number;      // from 1, raised by every line feed consumed
    void* source;           // what reader reads
    char* buffer;           // kJsonBufferSize bytes
    int32 filled;           // bytes in buffer
    int32 position;         // next unread byte; the buffered input is used up at filled
    TJsonEntity* container; // innermost open array or hash
    TJsonEntity* root;      // the last top-level value started, owned with its subtree
    int (*reader)(TJsonParser*, char* buffer, size_t capacity); // bytes placed; 0 or less ends the input
};

constexpr int32 kJsonBufferSize = 10000;

extern "C" {

// A parser over the caller's read function; null (and a logged line) when out of memory.
TJsonParser* JsonStart(int (*reader)(TJsonParser*, char*, size_t), void* source);
// A parser over a stream, which must outlive it.
TJsonParser* JsonStartFile(pz::Stream* stream);
// A parser over a zero-terminated text, read in place: it must outlive the reads.
TJsonParser* JsonStartString(const char* text);

// The next completed value, or null (end of input, a syntax error, out of memory). A value stays
// valid until the next read that begins outside every container, unless unlinked first.
TJsonEntity* JsonRead(TJsonParser* parser);
// The next completed top-level value, or null.
TJsonEntity* JsonReadTree(TJsonParser* parser);
// As JsonRead; separator, when not null, is called with the separator code after each opening
// brace or bracket, comma and colon has been taken.
TJsonEntity* JsonReadSeparators(TJsonParser* parser, void (*separator)(int code, TJsonParser*, void* user),
                                void* user);

// The value of the first string key equal to key, or null (no hash, no such key, value pending).
TJsonEntity* JsonGetHash(TJsonEntity* hash, const char* key);
// True for numbers, strings, true and false.
bool IsJsonEntitySimple(const TJsonEntity* entity);

// Unlinks the entity from its container and parser: the caller owns it from now on.
void JsonFree(TJsonEntity* entity);
// Unlinks and frees the entity with its subtree; null is ignored.
void JsonCleanup(TJsonEntity* entity);
// Frees the parser's root, its buffer, the blocks of freed values that it kept for its next
// values, and the parser.
void JsonEnd(TJsonParser* parser);

} // extern "C"

} // namespace tb
