#include <TileBuilder/GeoJson/JsonParser.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/HexText.h>
#include <Platform/Strings/StrOps.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tb {

// The text of a token that spans a refill of the buffer or holds escapes, kept by the parser and
// reused from token to token; a value's text is copied out of it once, when the value is made.
struct string {
    char* chars;
    size_t length;
    size_t capacity;
    bool failed; // the text could not grow: nothing more is written into it
};

int Next(TJsonParser* parser);
int Peep(TJsonParser* parser);
TJsonEntity* AddEntity(TJsonParser* parser, uint32 type, const char* bytes, uint64 length, char* block = nullptr);
void InitEntity(TJsonEntity* entity, uint32 type, TJsonEntity* parent, TJsonParser* parser);
void string_init(string* s);
void string_append(string* s, char c);
void string_append_bytes(string* s, const char* bytes, size_t n);
void string_free(string* s);
void json_disconnect_parser(TJsonEntity* entity);
int ParseFile(TJsonParser* parser, char* buffer, size_t capacity);
int ReadString(TJsonParser* parser, char* buffer, size_t capacity);

// A named type: spelt out, the function pointer would hide the reporting function's name from
// the log line's prefix.
using TJsonReader = int (*)(TJsonParser*, char*, size_t);

namespace {

constexpr size_t kStringStep = 500;
constexpr uint64 kListStep = 32;
// A text of up to this many bytes lives in its entity's own block, after the entity: numbers,
// keys and short names, so that such a value takes one block and not two.
constexpr size_t kInlineText = 47;
constexpr unsigned long kEntityBlock = sizeof(TJsonEntity) + kInlineText + 1;
// Entity blocks and 32-entry lists freed while their parser reads are kept for its next values,
// up to these counts (about 150 KB and 280 KB): enough for a member of an outer array nested some
// hundred levels deep; the rest goes back to the heap. A token's text that needed more than
// kKeptText bytes is given back after the token.
constexpr uint32 kSpareEntities = 1024;
constexpr uint32 kSpareLists = 1024;
constexpr size_t kKeptText = 64 * 1024;

#define JSON_LOG_ERROR(...) pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder").LogA(__VA_ARGS__)

void* Alloc(unsigned long bytes) { return pz::MemMgr::Instance()->Malloc(bytes); }

// A parser with what it keeps to read without a heap block per token. The public part comes
// first: the parser handed out is the start of its store.
struct TParserStore {
    TJsonParser parser;
    string text;                // the token's text while it spans a refill or holds escapes
    TJsonEntity* spareEntities; // linked through parent
    void* spareLists;           // linked through their first slot
    uint32 spareEntityCount;
    uint32 spareListCount;
};
static_assert(std::is_standard_layout<TParserStore>::value, "a parser pointer must be its store's");

TParserStore* Store(TJsonParser* parser) { return reinterpret_cast<TParserStore*>(parser); }

char* InlineText(TJsonEntity* entity) { return reinterpret_cast<char*>(entity + 1); }

// A container has no text: the first byte of its text room marks that one of its lists has grown
// past 32 entries, so that freeing knows, without asking the heap, which lists the parser may keep.
char& ListsGrown(TJsonEntity* container) { return *InlineText(container); }

} // namespace

// The functions that log an allocation failure live outside the anonymous namespace, so that the
// log line names them plainly ("<tb::NewEntity>").
static TJsonEntity* NewEntity(uint32 type, TJsonEntity* parent, TJsonParser* parser)
{
    auto* entity = static_cast<TJsonEntity*>(Alloc(kEntityBlock));
    if (!entity) {
        JSON_LOG_ERROR("<%s> Out of memory while trying to create json read object.", PZ_FUNC_NAME);
        return nullptr;
    }
    InitEntity(entity, type, parent, parser);
    ListsGrown(entity) = 0;
    return entity;
}

static char* NewText(const char* bytes, size_t length)
{
    auto* text = static_cast<char*>(Alloc(static_cast<unsigned long>(length + 1)));
    if (!text) {
        JSON_LOG_ERROR("<%s> Out of memory\n", PZ_FUNC_NAME);
        return nullptr;
    }
    std::memcpy(text, bytes, length);
    text[length] = 0;
    return text;
}

// Room for n more bytes of the text; false (logged, and nothing more is written) when it cannot grow.
static bool string_reserve(string* s, size_t n)
{
    if (s->failed)
        return false;
    if (n <= s->capacity - s->length)
        return true;
    size_t wanted = s->capacity ? s->capacity : kStringStep;
    while (wanted - s->length < n) {
        if (wanted > ULONG_MAX / 2) {
            JSON_LOG_ERROR("<%s> String size overflowed\n", PZ_FUNC_NAME);
            s->failed = true;
            return false;
        }
        wanted *= 2;
    }
    void* grown = pz::MemMgr::Instance()->Realloc(s->chars, static_cast<unsigned long>(wanted));
    if (!grown) {
        JSON_LOG_ERROR("<%s> Out of memory\n", PZ_FUNC_NAME);
        s->failed = true;
        return false;
    }
    s->chars = static_cast<char*>(grown);
    s->capacity = wanted;
    return true;
}

namespace {

bool IsContainer(const TJsonEntity* entity) { return entity->type == JsonArray || entity->type == JsonHash; }

// A value taken from the blocks its parser keeps, or else from the heap.
TJsonEntity* TakeEntity(TJsonParser* parser, uint32 type, TJsonEntity* parent)
{
    TParserStore* store = Store(parser);
    TJsonEntity* entity = store->spareEntities;
    if (!entity)
        return NewEntity(type, parent, parser);
    // The next one is fetched while this one is filled: a kept block has mostly left the cache.
    store->spareEntities = entity->parent;
    __builtin_prefetch(store->spareEntities, 1);
    --store->spareEntityCount;
    InitEntity(entity, type, parent, parser);
    ListsGrown(entity) = 0;
    return entity;
}

// A list of 32 entries is kept by the store, when there is one and it has room.
void FreeList(TParserStore* store, TJsonEntity** list)
{
    if (store && store->spareListCount < kSpareLists) {
        std::memcpy(list, &store->spareLists, sizeof(void*));
        store->spareLists = list;
        ++store->spareListCount;
        return;
    }
    pz::HeapFree(list);
}

// Frees the entity's own blocks, not its members. While the entity belongs to a parser, its
// parser keeps them for the next values.
void FreeOne(TJsonEntity* entity)
{
    if (entity->text && entity->text != InlineText(entity))
        pz::HeapFree(entity->text);
    TParserStore* store = entity->parser ? Store(entity->parser) : nullptr;
    if (IsContainer(entity)) {
        TParserStore* listStore = ListsGrown(entity) ? nullptr : store;
        for (TJsonEntity** list : {entity->elements, entity->keys, entity->values}) {
            if (list)
                FreeList(listStore, list);
        }
    }
    if (store && store->spareEntityCount < kSpareEntities) {
        entity->parent = store->spareEntities;
        store->spareEntities = entity;
        ++store->spareEntityCount;
        return;
    }
    pz::HeapFree(entity);
}

void FreeSpares(TParserStore* store)
{
    while (TJsonEntity* entity = store->spareEntities) {
        store->spareEntities = entity->parent;
        pz::HeapFree(entity);
    }
    while (void* list = store->spareLists) {
        std::memcpy(&store->spareLists, list, sizeof(void*));
        pz::HeapFree(list);
    }
    store->spareEntityCount = 0;
    store->spareListCount = 0;
}

void RecordError(TJsonParser* parser, const char* text)
{
    ++parser->error_count;
    parser->error_text = text;
}

} // namespace

// Makes room for one more entry in a list of count entries: the lists grow by 32 at a time.
static bool GrowList(TJsonEntity*** list, uint64 count, const char* overflowText)
{
    if (count % kListStep != 0)
        return true;
    if (count > ULONG_MAX / sizeof(TJsonEntity*) - kListStep) {
        JSON_LOG_ERROR(overflowText, PZ_FUNC_NAME);
        return false;
    }
    void* grown = pz::MemMgr::Instance()->Realloc(*list, static_cast<unsigned long>((count + kListStep) * sizeof(TJsonEntity*)));
    if (!grown) {
        JSON_LOG_ERROR("<%s> Out of memory\n", PZ_FUNC_NAME);
        return false;
    }
    *list = static_cast<TJsonEntity**>(grown);
    return true;
}

namespace {

// Room for one more entry in a list of count entries: the first 32 in a list the parser keeps,
// when it has one.
inline bool HasRoom(TParserStore* store, TJsonEntity* container, TJsonEntity*** list, const char* overflowText)
{
    const uint64 count = container->count;
    if (count % kListStep != 0)
        return true;
    if (count == 0 && !*list && store->spareLists) {
        void* spare = store->spareLists;
        std::memcpy(&store->spareLists, spare, sizeof(void*));
        __builtin_prefetch(store->spareLists, 1);
        --store->spareListCount;
        *list = static_cast<TJsonEntity**>(spare);
        return true;
    }
    if (count)
        ListsGrown(container) = 1;
    return GrowList(list, count, overflowText);
}

// Members of an array or hash in input order, a hash as key 0, value 0, key 1 ...; null slots included.
uint64 MemberSlots(const TJsonEntity* entity)
{
    if (entity->type == JsonArray)
        return entity->count;
    return entity->type == JsonHash ? entity->count * 2 : 0;
}

TJsonEntity* MemberAt(const TJsonEntity* entity, uint64 slot)
{
    if (entity->type == JsonArray)
        return entity->elements[slot];
    return slot % 2 == 0 ? entity->keys[slot / 2] : entity->values[slot / 2];
}

bool IsNullValue(const TJsonEntity* entity) { return entity && entity->type == JsonNull; }

// Removes the entity from its parent's lists: an array closes the gap, a hash slot takes a new null
// value and a pair of two null values goes.
void DetachFromParent(TJsonEntity* entity)
{
    TJsonEntity* parent = entity->parent;
    if (!parent)
        return;
    // From the end: a caller that frees members as they come frees the last one. Each entity is
    // linked once, so the search finds the same slot either way.
    if (parent->type == JsonArray) {
        for (uint64 i = parent->count; i-- > 0;) {
            if (parent->elements[i] != entity)
                continue;
            std::memmove(parent->elements + i, parent->elements + i + 1, (parent->count - i - 1) * sizeof(TJsonEntity*));
            --parent->count;
            break;
        }
    } else if (parent->type == JsonHash) {
        for (uint64 i = parent->count; i-- > 0;) {
            TJsonEntity** slot = parent->keys[i] == entity ? &parent->keys[i]
                                 : parent->values[i] == entity ? &parent->values[i]
                                                               : nullptr;
            if (!slot)
                continue;
            *slot = NewEntity(JsonNull, parent, parent->parser);
            // A pair whose value is still to come keeps its place: the value fills the last slot.
            const bool pending = i + 1 == parent->count &&
                                 (parent->state == JsonAfterKey || parent->state == JsonHashWantsValue);
            const bool keyGone = !parent->keys[i] || IsNullValue(parent->keys[i]);
            const bool valueGone = !parent->values[i] || IsNullValue(parent->values[i]);
            if (!pending && keyGone && valueGone) {
                if (parent->keys[i])
                    FreeOne(parent->keys[i]);
                if (parent->values[i])
                    FreeOne(parent->values[i]);
                const size_t later = static_cast<size_t>(parent->count - i - 1) * sizeof(TJsonEntity*);
                std::memmove(parent->keys + i, parent->keys + i + 1, later);
                std::memmove(parent->values + i, parent->values + i + 1, later);
                --parent->count;
            }
            break;
        }
    }
    entity->parent = nullptr;
}

// A caller may unlink or free a container that is still open (a document dropped after an error):
// the parser then goes on in the container's former parent, never in memory it no longer holds.
// A closed container has state 0, so that the walk up the open ones is skipped for it.
void LeaveIfOpen(TJsonEntity* entity)
{
    TJsonParser* parser = entity->parser;
    if (!parser || !IsContainer(entity) || entity->state == 0)
        return;
    for (const TJsonEntity* open = parser->container; open; open = open->parent) {
        if (open == entity) {
            parser->container = entity->parent;
            return;
        }
    }
}

// A stack of entities on the platform heap.
struct TWorkList {
    TJsonEntity** items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    ~TWorkList() { pz::HeapFree(items); }
    bool Push(TJsonEntity* entity)
    {
        if (count == capacity) {
            const size_t grown = capacity ? capacity * 2 : 64;
            if (grown > ULONG_MAX / sizeof(TJsonEntity*))
                return false;
            void* block = pz::MemMgr::Instance()->Realloc(items, static_cast<unsigned long>(grown * sizeof(TJsonEntity*)));
            if (!block)
                return false;
            items = static_cast<TJsonEntity**>(block);
            capacity = grown;
        }
        items[count++] = entity;
        return true;
    }
};

// The walk without a work list: back up through parent, finding the way on by searching the
// parent's members (quadratic in the width, for when the heap refuses the work list).
void DisconnectByParents(TJsonEntity* top)
{
    TJsonEntity* node = top;
    node->parser = nullptr;
    for (;;) {
        TJsonEntity* next = nullptr;
        for (uint64 slot = 0; slot < MemberSlots(node) && !next; ++slot)
            next = MemberAt(node, slot);
        while (!next && node != top) {
            TJsonEntity* parent = node->parent;
            uint64 slot = 0;
            while (slot < MemberSlots(parent) && MemberAt(parent, slot) != node)
                ++slot;
            for (++slot; slot < MemberSlots(parent) && !next; ++slot)
                next = MemberAt(parent, slot);
            node = parent;
        }
        if (!next)
            return;
        node = next;
        node->parser = nullptr;
    }
}

// The digit's value, or -1 for any other byte and the end of input.
int HexValue(int c)
{
    const int lower = c | 0x20;
    const bool hex = (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'f');
    return hex ? pz::Hex2Dec(char(c)) : -1;
}

void AppendUtf8(string* s, uint32 code)
{
    char bytes[4];
    size_t n;
    if (code < 0x80) {
        bytes[0] = char(code);
        n = 1;
    } else if (code < 0x800) {
        bytes[0] = char(0xC0 | (code >> 6));
        bytes[1] = char(0x80 | (code & 0x3F));
        n = 2;
    } else if (code <= 0xFFFF) {
        bytes[0] = char(0xE0 | (code >> 12));
        bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[2] = char(0x80 | (code & 0x3F));
        n = 3;
    } else {
        bytes[0] = char(0xF0 | (code >> 18));
        bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
        bytes[2] = char(0x80 | ((code >> 6) & 0x3F));
        bytes[3] = char(0x80 | (code & 0x3F));
        n = 4;
    }
    string_append_bytes(s, bytes, n);
}

// A surrogate half on its own is no character: its three-byte form would be invalid UTF-8 in the
// texts passed on, so it becomes the replacement character.
constexpr uint32 kReplacement = 0xFFFD;

void FlushHeld(string* s, uint32& held)
{
    if (held) {
        AppendUtf8(s, kReplacement);
        held = 0;
    }
}

// Ready for the next token: empty, and a long block given back.
void string_rewind(string* s)
{
    if (s->capacity > kKeptText)
        string_free(s);
    s->length = 0;
    s->failed = false;
}

// A text that outgrew what the parser keeps, and so would be given back after its token, becomes
// its value's own block instead of being copied: trimmed to its length and terminated. Null (the
// text unchanged) for a shorter one or when the heap refuses.
char* string_release(string* s)
{
    if (s->capacity <= kKeptText)
        return nullptr;
    auto* block = static_cast<char*>(pz::MemMgr::Instance()->Realloc(s->chars, static_cast<unsigned long>(s->length + 1)));
    if (!block)
        return nullptr;
    block[s->length] = 0;
    s->chars = nullptr;
    s->capacity = 0;
    return block;
}

TJsonEntity* Fail(TJsonParser* parser, string* s, const char* text)
{
    RecordError(parser, text);
    string_rewind(s);
    return nullptr;
}

// Refills the used-up buffer through the reader: its first byte, or -1 at the end of input.
int Refill(TJsonParser* parser)
{
    const int placed = parser->reader(parser, parser->buffer, kJsonBufferSize);
    parser->position = 0;
    parser->filled = placed > 0 ? (placed < kJsonBufferSize ? placed : kJsonBufferSize) : 0;
    return parser->filled ? static_cast<unsigned char>(parser->buffer[0]) : -1;
}

inline int PeepByte(TJsonParser* parser)
{
    if (parser->position < parser->filled)
        return static_cast<unsigned char>(parser->buffer[parser->position]);
    return Refill(parser);
}

inline int NextByte(TJsonParser* parser)
{
    const int c = PeepByte(parser);
    if (c >= 0) {
        ++parser->position;
        if (c == '\n')
            ++parser->line_number;
    }
    return c;
}

// The end of the bytes from p on that a string takes as they are: up to a double quote, a
// backslash or end. The line feeds among them are added to lines; those after the end are not,
// they are counted when they are taken.
const char* PlainRunEnd(const char* p, const char* end, int32& lines)
{
    int32 feeds = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, never reading past end.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i feed = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stops = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash))));
        unsigned feeds16 = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)));
        const unsigned at = stops ? unsigned(__builtin_ctz(stops)) : 16;
        if (at < 16)
            feeds16 &= (1u << at) - 1;
        // Line feeds are rare in texts: one step per feed is cheaper than a population count
        // that the base instruction set lacks.
        for (; feeds16; feeds16 &= feeds16 - 1)
            ++feeds;
        if (stops) {
            lines += feeds;
            return p + at;
        }
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '"' || c == '\\')
            break;
        feeds += c == '\n';
    }
    lines += feeds;
    return p;
}

// After the opening double quote. A string that closes in the buffer without an escape is copied
// from there into its value; any other is collected in the parser's text first.
TJsonEntity* ReadStringValue(TJsonParser* parser)
{
    string* s = &Store(parser)->text;
    bool collected = false; // the bytes so far are in s
    uint32 held = 0;        // a high surrogate waiting for its low half
    for (;;) {
        const char* start = parser->buffer + parser->position;
        const char* end = parser->buffer + parser->filled;
        const char* stop = PlainRunEnd(start, end, parser->line_number);
        parser->position = int32(stop - parser->buffer);
        if (stop != start)
            FlushHeld(s, held);
        if (stop == end) {
            // The string goes on in the next block, if there is one.
            string_append_bytes(s, start, size_t(stop - start));
            collected = true;
            if (PeepByte(parser) < 0)
                return Fail(parser, s, "String without closing quote mark");
            continue;
        }
        ++parser->position; // the double quote or the backslash
        if (*stop == '"') {
            if (!collected)
                return AddEntity(parser, JsonString, start, uint64(stop - start));
            string_append_bytes(s, start, size_t(stop - start));
            FlushHeld(s, held);
            break;
        }
        string_append_bytes(s, start, size_t(stop - start));
        collected = true;
        const int c = NextByte(parser);
        if (c == 'u') {
            uint32 code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = HexValue(NextByte(parser));
                if (digit < 0)
                    return Fail(parser, s, "Invalid \\u hex character");
                code = code * 16 + uint32(digit);
            }
            if (held && code >= 0xDC00 && code <= 0xDFFF) {
                AppendUtf8(s, 0x10000 + ((held - 0xD800) << 10) + (code - 0xDC00));
                held = 0;
                continue;
            }
            FlushHeld(s, held);
            if (code >= 0xD800 && code <= 0xDBFF)
                held = code;
            else
                AppendUtf8(s, code >= 0xDC00 && code <= 0xDFFF ? kReplacement : code);
            continue;
        }
        char plain;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case ' ':
            plain = char(c);
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        default:
            return Fail(parser, s, "Found backslash followed by unknown character");
        }
        FlushHeld(s, held);
        string_append(s, plain);
    }
    TJsonEntity* text = nullptr;
    if (!s->failed) {
        const size_t length = s->length;
        char* block = string_release(s);
        text = AddEntity(parser, JsonString, block ? block : s->chars ? s->chars : "", length, block);
    }
    string_rewind(s);
    return text;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

void TakeDigits(TJsonParser* parser, string* s)
{
    while (IsDigit(PeepByte(parser)))
        string_append(s, char(NextByte(parser)));
}

const char* SkipDigits(const char* p, const char* end)
{
    while (p < end && IsDigit(*p))
        ++p;
    return p;
}

// The end of the number that starts at p when it is well formed and it and the byte after it are
// all in the buffer, so that no refill can change where it ends; null otherwise.
const char* NumberEnd(const char* p, const char* end)
{
    if (p < end && *p == '-')
        ++p;
    if (p == end || !IsDigit(*p))
        return nullptr;
    p = *p == '0' ? p + 1 : SkipDigits(p, end);
    if (p < end && *p == '.') {
        const char* digits = ++p;
        if ((p = SkipDigits(p, end)) == digits)
            return nullptr;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const char* digits = p;
        if ((p = SkipDigits(p, end)) == digits)
            return nullptr;
    }
    return p < end ? p : nullptr;
}

TJsonEntity* AddNumber(TJsonParser* parser, const char* bytes, size_t length)
{
    TJsonEntity* number = AddEntity(parser, JsonNumber, bytes, length);
    if (number)
        number->number = pz::AtoF(number->text); // "." whatever the process locale
    return number;
}

// At the first byte of a number (a minus sign or a digit), not yet taken.
TJsonEntity* ReadNumberValue(TJsonParser* parser)
{
    const char* start = parser->buffer + parser->position;
    if (const char* stop = NumberEnd(start, parser->buffer + parser->filled)) {
        parser->position = int32(stop - parser->buffer);
        return AddNumber(parser, start, size_t(stop - start));
    }
    // Across a refill, or malformed: byte by byte, as the errors say where they stop.
    string* s = &Store(parser)->text;
    if (PeepByte(parser) == '-') {
        string_append(s, char(NextByte(parser)));
        // A lone minus sign is no number; what follows it is left for the next token, which may
        // well be a closing bracket or a quote.
        if (!IsDigit(PeepByte(parser)))
            return Fail(parser, s, "Found unexpected character");
    }
    if (PeepByte(parser) == '0')
        string_append(s, char(NextByte(parser)));
    else
        TakeDigits(parser, s);
    if (PeepByte(parser) == '.') {
        string_append(s, char(NextByte(parser)));
        if (!IsDigit(PeepByte(parser)))
            return Fail(parser, s, "Decimal point without digits");
        TakeDigits(parser, s);
    }
    if (PeepByte(parser) == 'e' || PeepByte(parser) == 'E') {
        string_append(s, char(NextByte(parser)));
        if (PeepByte(parser) == '+' || PeepByte(parser) == '-')
            string_append(s, char(NextByte(parser)));
        if (!IsDigit(PeepByte(parser)))
            return Fail(parser, s, "Exponent without digits");
        TakeDigits(parser, s);
    }
    TJsonEntity* number = s->failed ? nullptr : AddNumber(parser, s->chars, s->length);
    string_rewind(s);
    return number;
}

// The rest of a literal after its first byte; false (the differing byte taken) on a misspelling.
bool ReadLiteral(TJsonParser* parser, const char* rest)
{
    for (; *rest; ++rest) {
        if (NextByte(parser) != static_cast<unsigned char>(*rest))
            return false;
    }
    return true;
}

} // namespace

static TJsonParser* StartParser(TJsonReader reader, void* source)
{
    auto* store = static_cast<TParserStore*>(Alloc(sizeof(TParserStore)));
    char* buffer = store ? static_cast<char*>(Alloc(kJsonBufferSize)) : nullptr;
    if (!buffer) {
        pz::HeapFree(store);
        JSON_LOG_ERROR("<%s> Out of memory, could not allocate json read buffer.", PZ_FUNC_NAME);
        return nullptr;
    }
    TJsonParser* parser = &store->parser;
    parser->error_text = nullptr;
    parser->error_count = 0;
    parser->line_number = 1;
    parser->source = source;
    parser->buffer = buffer;
    parser->filled = 0;
    parser->position = 0;
    parser->container = nullptr;
    parser->root = nullptr;
    parser->reader = reader;
    string_init(&store->text);
    store->spareEntities = nullptr;
    store->spareLists = nullptr;
    store->spareEntityCount = 0;
    store->spareListCount = 0;
    return parser;
}

namespace {

// Closes the innermost container when it is of the given type and may close now.
TJsonEntity* CloseContainer(TJsonParser* parser, uint32 type, uint32 wantsState, const char* atTop,
                            const char* notIn, const char* withoutFinal)
{
    TJsonEntity* container = parser->container;
    if (!container) {
        RecordError(parser, atTop);
        return nullptr;
    }
    if (container->type != type) {
        RecordError(parser, notIn);
        return nullptr;
    }
    if (container->state == JsonAfterValue || (container->state == wantsState && container->count == 0)) {
        parser->container = container->parent;
        container->state = 0;
        return container;
    }
    RecordError(parser, withoutFinal);
    return nullptr;
}

} // namespace

void InitEntity(TJsonEntity* entity, uint32 type, TJsonEntity* parent, TJsonParser* parser)
{
    entity->type = type;
    entity->text = nullptr;
    entity->number = 0;
    entity->count = 0;
    entity->state = 0;
    entity->elements = nullptr;
    entity->keys = nullptr;
    entity->values = nullptr;
    entity->parent = parent;
    entity->parser = parser;
}

// Empty, without a block: the first byte takes one.
void string_init(string* s)
{
    s->chars = nullptr;
    s->length = 0;
    s->capacity = 0;
    s->failed = false;
}

void string_append(string* s, char c)
{
    if (string_reserve(s, 1))
        s->chars[s->length++] = c;
}

void string_append_bytes(string* s, const char* bytes, size_t n)
{
    if (n && string_reserve(s, n)) {
        std::memcpy(s->chars + s->length, bytes, n);
        s->length += n;
    }
}

void string_free(string* s)
{
    pz::HeapFree(s->chars);
    s->chars = nullptr;
    s->length = 0;
    s->capacity = 0;
}

int Next(TJsonParser* parser) { return NextByte(parser); }

int Peep(TJsonParser* parser) { return PeepByte(parser); }

// A string or number comes with its bytes (not null, not terminated), which are copied into it,
// or with a heap block that holds them terminated, which it takes as its own.
TJsonEntity* AddEntity(TJsonParser* parser, uint32 type, const char* bytes, uint64 length, char* block)
{
    char* text = block;
    if (!text && bytes && length > kInlineText && !(text = NewText(bytes, size_t(length))))
        return nullptr;
    TJsonEntity* container = parser->container;
    TJsonEntity* entity = TakeEntity(parser, type, container);
    if (!entity) {
        pz::HeapFree(text);
        return nullptr;
    }
    if (bytes) {
        if (!text) {
            text = InlineText(entity);
            std::memcpy(text, bytes, size_t(length));
            text[length] = 0;
        }
        entity->text = text;
        entity->count = length;
    }
    if (!container) {
        JsonCleanup(parser->root);
        parser->root = entity;
        return entity;
    }
    const char* error = nullptr;
    if (container->type == JsonArray) {
        if (container->state != JsonArrayWantsValue) {
            error = "Expected a comma, not a list item";
        } else if (HasRoom(Store(parser), container, &container->elements, "<%s> Array size overflow\n")) {
            container->elements[container->count++] = entity;
            container->state = JsonAfterValue;
            return entity;
        }
    } else if (container->state == JsonHashWantsKey) {
        if (type != JsonString) {
            error = "Hash key is not a string";
        } else if (HasRoom(Store(parser), container, &container->keys, "<%s> Hash size overflow\n") &&
                   HasRoom(Store(parser), container, &container->values, "<%s> Hash size overflow\n")) {
            container->keys[container->count] = entity;
            container->values[container->count] = nullptr;
            ++container->count;
            container->state = JsonAfterKey;
            return entity;
        }
    } else if (container->state == JsonHashWantsValue) {
        container->values[container->count - 1] = entity;
        container->state = JsonAfterValue;
        return entity;
    } else {
        error = "Expected a comma or colon";
    }
    if (error)
        RecordError(parser, error);
    FreeOne(entity);
    return nullptr;
}

void json_disconnect_parser(TJsonEntity* entity)
{
    // Iterative: a document from outside may be nested deeper than the stack allows.
    TWorkList work;
    if (!work.Push(entity)) {
        DisconnectByParents(entity);
        return;
    }
    while (work.count) {
        TJsonEntity* node = work.items[--work.count];
        node->parser = nullptr;
        for (uint64 slot = 0; slot < MemberSlots(node); ++slot) {
            TJsonEntity* member = MemberAt(node, slot);
            if (member && !work.Push(member)) {
                DisconnectByParents(entity);
                return;
            }
        }
    }
}

int ParseFile(TJsonParser* parser, char* buffer, size_t capacity)
{
    auto* stream = static_cast<pz::Stream*>(parser->source);
    return static_cast<int>(stream->Read(buffer, static_cast<unsigned long>(capacity)));
}

int ReadString(TJsonParser* parser, char* buffer, size_t capacity)
{
    const char* text = static_cast<const char*>(parser->source);
    const size_t n = strnlen(text, capacity);
    std::memcpy(buffer, text, n);
    parser->source = const_cast<char*>(text + n);
    return static_cast<int>(n);
}

extern "C" {

TJsonParser* JsonStart(int (*reader)(TJsonParser*, char*, size_t), void* source)
{
    return StartParser(reader, source);
}

TJsonParser* JsonStartFile(pz::Stream* stream) { return StartParser(ParseFile, stream); }

TJsonParser* JsonStartString(const char* text) { return StartParser(ReadString, const_cast<char*>(text)); }

TJsonEntity* JsonRead(TJsonParser* parser) { return JsonReadSeparators(parser, nullptr, nullptr); }

TJsonEntity* JsonReadTree(TJsonParser* parser)
{
    TJsonEntity* entity;
    do
        entity = JsonRead(parser);
    while (entity && entity->parent);
    return entity;
}

TJsonEntity* JsonReadSeparators(TJsonParser* parser, void (*separator)(int code, TJsonParser*, void* user), void* user)
{
    if (!parser->container) {
        JsonCleanup(parser->root);
        parser->root = nullptr;
    }
    for (;;) {
        const int c = NextByte(parser);
        if (c < 0) {
            if (parser->container)
                RecordError(parser, "Reached EOF without all containers being closed");
            return nullptr;
        }
        switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x1E:
        case 0x20:
            continue;
        case 0xEF:
            if (PeepByte(parser) != 0xBB || (NextByte(parser), NextByte(parser) != 0xBF)) {
                RecordError(parser, "Corrupt byte-order mark found");
                return nullptr;
            }
            continue;
        case '{':
        case '[': {
            const bool hash = c == '{';
            TJsonEntity* container = AddEntity(parser, hash ? JsonHash : JsonArray, nullptr, 0);
            if (!container)
                return nullptr;
            container->state = hash ? JsonHashWantsKey : JsonArrayWantsValue;
            parser->container = container;
            if (separator)
                separator(hash ? JsonHash : JsonArray, parser, user);
            continue;
        }
        case '}':
            return CloseContainer(parser, JsonHash, JsonHashWantsKey, "Found } at top level", "Found } not in a hash",
                                  "Found } without final element");
        case ']':
            return CloseContainer(parser, JsonArray, JsonArrayWantsValue, "Found ] at top level",
                                  "Found ] not in an array", "Found ] without final element");
        case ',': {
            TJsonEntity* container = parser->container;
            if (container) {
                if (container->state != JsonAfterValue) {
                    RecordError(parser, "Found unexpected comma");
                    return nullptr;
                }
                container->state = container->type == JsonArray ? JsonArrayWantsValue : JsonHashWantsKey;
            }
            if (separator)
                separator(JsonAfterValue, parser, user);
            continue;
        }
        case ':': {
            TJsonEntity* container = parser->container;
            if (!container) {
                RecordError(parser, "Found colon at top level");
                return nullptr;
            }
            if (container->state != JsonAfterKey) {
                RecordError(parser, "Found unexpected colon");
                return nullptr;
            }
            container->state = JsonHashWantsValue;
            if (separator)
                separator(JsonAfterKey, parser, user);
            continue;
        }
        case '"':
            return ReadStringValue(parser);
        case 't':
            if (!ReadLiteral(parser, "rue")) {
                RecordError(parser, "Found misspelling of true");
                return nullptr;
            }
            return AddEntity(parser, JsonTrue, nullptr, 0);
        case 'f':
            if (!ReadLiteral(parser, "alse")) {
                RecordError(parser, "Found misspelling of false");
                return nullptr;
            }
            return AddEntity(parser, JsonFalse, nullptr, 0);
        case 'n':
            if (!ReadLiteral(parser, "ull")) {
                RecordError(parser, "Found misspelling of null");
                return nullptr;
            }
            return AddEntity(parser, JsonNull, nullptr, 0);
        case 'N':
            RecordError(parser, ReadLiteral(parser, "aN") ? "JSON does not allow NaN" : "Found misspelling of NaN");
            return nullptr;
        case 'I':
            RecordError(parser, ReadLiteral(parser, "nfinity") ? "JSON does not allow Infinity"
                                                               : "Found misspelling of Infinity");
            return nullptr;
        default:
            if (c == '-' || IsDigit(c)) {
                --parser->position; // the byte is still in the buffer: the number reads it again
                return ReadNumberValue(parser);
            }
            RecordError(parser, "Found unexpected character");
            return nullptr;
        }
    }
}

TJsonEntity* JsonGetHash(TJsonEntity* hash, const char* key)
{
    if (!hash || hash->type != JsonHash)
        return nullptr;
    for (uint64 i = 0; i < hash->count; ++i) {
        const TJsonEntity* k = hash->keys[i];
        if (k && k->type == JsonString && std::strcmp(k->text, key) == 0)
            return hash->values[i];
    }
    return nullptr;
}

bool IsJsonEntitySimple(const TJsonEntity* entity)
{
    if (!entity)
        return false;
    return entity->type == JsonNumber || entity->type == JsonString || entity->type == JsonTrue ||
           entity->type == JsonFalse;
}

// Out of its container and out of its parser's reading: the shared first step of freeing and unlinking.
static void TakeOutOfTree(TJsonEntity* entity)
{
    LeaveIfOpen(entity);
    DetachFromParent(entity);
    if (entity->parser && entity->parser->root == entity)
        entity->parser->root = nullptr;
}

void JsonFree(TJsonEntity* entity)
{
    if (!entity)
        return;
    TakeOutOfTree(entity);
    json_disconnect_parser(entity);
}

void JsonCleanup(TJsonEntity* entity)
{
    if (!entity)
        return;
    TakeOutOfTree(entity);
    // Without recursion, a document from outside may be nested deeper than the stack allows: the
    // walk takes the last member of a container, goes down into it, and frees on the way back up
    // through parent. Nothing is allocated, so freeing cannot fail.
    TJsonEntity* node = entity;
    while (node) {
        TJsonEntity* member = nullptr;
        while (!member && node->count && IsContainer(node)) {
            const uint64 last = node->count - 1;
            if (node->type == JsonArray) {
                member = node->elements[last];
                node->count = last;
            } else if (node->values[last]) {
                member = node->values[last];
                node->values[last] = nullptr;
            } else {
                member = node->keys[last];
                node->count = last;
            }
        }
        if (member) {
            node = member;
            continue;
        }
        TJsonEntity* parent = node == entity ? nullptr : node->parent;
        FreeOne(node);
        node = parent;
    }
}

void JsonEnd(TJsonParser* parser)
{
    if (!parser)
        return;
    JsonCleanup(parser->root);
    TParserStore* store = Store(parser);
    FreeSpares(store);
    string_free(&store->text);
    pz::HeapFree(parser->buffer);
    pz::HeapFree(store);
}

} // extern "C"

} // namespace tb
