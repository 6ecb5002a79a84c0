// Outside bytes through the streaming JSON parser, read to the end and cleaned up: once over the
// text in place and once through a reader that hands out pieces of the size the first byte gives.
// The first byte's high bits also choose what the caller frees as it goes: closed members, every
// member as it is answered (keys before their values too), or the whole document after each error
// (open containers included).
// Both readings answer the same values and record the same errors; every answered value is linked
// where it says it is; a read after the end of input answers null, and nothing is leaked.
#include "support/FuzzPlatform.h"
#include <TileBuilder/GeoJson/JsonParser.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using namespace tb;

enum : uint8_t { kStepBits = 0x1F, kDropAfterError = 0x20, kCleanupAnswered = 0x40, kCleanupClosed = 0x80 };

struct TPieces {
    const uint8_t* data;
    size_t size;
    size_t at;
    size_t step;
};

int ReadPieces(TJsonParser* parser, char* buffer, size_t capacity)
{
    auto* pieces = static_cast<TPieces*>(parser->source);
    const size_t n = std::min({capacity, pieces->step, pieces->size - pieces->at});
    std::memcpy(buffer, pieces->data + pieces->at, n);
    pieces->at += n;
    return int(n);
}

bool Linked(const TJsonEntity* e)
{
    const TJsonEntity* parent = e->parent;
    if (!parent)
        return e->parser->root == e;
    for (uint64 i = 0; i < parent->count; ++i) {
        if (parent->type == JsonArray ? parent->elements[i] == e : parent->keys[i] == e || parent->values[i] == e)
            return true;
    }
    return false;
}

// The answers in short, with the errors between them.
std::string ReadAll(TJsonParser* parser, uint8_t mode)
{
    std::string out;
    for (;;) {
        const int errors = parser->error_count;
        TJsonEntity* e = JsonRead(parser);
        if (!e) {
            if (parser->error_count == errors)
                break;
            qorfuzz::Check(parser->error_count == errors + 1 && parser->error_text);
            out += "!";
            out += parser->error_text;
            out += "\n";
            if (std::strcmp(parser->error_text, "Reached EOF without all containers being closed") == 0)
                break;
            if (mode & kDropAfterError)
                JsonCleanup(parser->root);
            continue;
        }
        qorfuzz::Check(e->parser == parser && e->type <= JsonNull && Linked(e));
        if (e->type == JsonString || e->type == JsonNumber) {
            qorfuzz::Check(e->text && e->text[e->count] == 0);
            out.append(e->text, size_t(e->count));
        } else {
            qorfuzz::Check(!e->text);
            qorfuzz::Check(IsJsonEntitySimple(e) == (e->type == JsonTrue || e->type == JsonFalse));
        }
        out += "#" + std::to_string(e->type) + ":" + std::to_string(e->count) + "\n";
        if (e->type == JsonHash && e->count && e->keys[0] && e->keys[0]->type == JsonString)
            qorfuzz::Check(JsonGetHash(e, e->keys[0]->text) == e->values[0]);
        // A closed member, or any answered member, may be freed by the caller at once.
        const bool closed = e->type == JsonArray || e->type == JsonHash;
        if (e->parent && ((mode & kCleanupAnswered) || ((mode & kCleanupClosed) && closed)))
            JsonCleanup(e);
    }
    qorfuzz::Check(JsonRead(parser) == nullptr);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const size_t step = (mode & kStepBits) ? (mode & kStepBits) : size;
    ++data;
    --size;

    TPieces pieces{data, size, 0, step};
    TJsonParser* chunked = JsonStart(ReadPieces, &pieces);
    qorfuzz::Check(chunked != nullptr);
    const std::string byPieces = ReadAll(chunked, mode);
    JsonEnd(chunked);

    // The text in place stops at its first zero byte: only a text without one reads the same.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TJsonParser* whole = JsonStartString(text.c_str());
    qorfuzz::Check(whole != nullptr);
    const std::string inPlace = ReadAll(whole, mode);
    if (text.find('\0') == std::string::npos)
        qorfuzz::Check(inPlace == byPieces);
    JsonCleanup(whole->root);
    JsonEnd(whole);
    return 0;
}
