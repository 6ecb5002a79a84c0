/*
 * Runs yajl over memory chunks or a stream and passes what it finds to an IYajlListener. Init
 * makes the hooks, the callback table and the yajl handle; the parse steps then feed the handle,
 * and Release drops it when a document completes or fails. yajl's callbacks come back through
 * YajlParserAccess and Forward, where a false from the listener cancels the parse. A refused yajl
 * allocation leaves yajl by longjmp to the enclosing YajlGuarded call, so whatever must be freed
 * afterwards is reachable from the parser or from a frame outside that call.
 */
#include <Platform/JSON/YajlParser.h>
#include "YajlRecovery.h"
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/StrOps.h>
#include <yajl/yajl_parse.h>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace pz {

// yajl refuses -9223372036854775808 as an overflow, so numbers always come through yajl's number
// entry and typed mode converts them here; rawNumbers is the mode of the parser's first parse.
struct YajlParser::PCallbackTable {
    yajl_callbacks table;
    bool rawNumbers;
};
struct YajlParser::PAllocHooks {
    yajl_alloc_funcs funcs;
};

namespace yajlparser_detail {

// A refusal of the parser itself (not of the listener), reported in yajl's words.
enum PNumberFault { eNoFault = 0, eIntegerOverflow, eDoubleOverflow };

constexpr unsigned long kStreamChunk = 65536;
// BuildError quotes at most kWindowSize bytes, starting kWindowBefore bytes ahead of the place
// where parsing stopped.
constexpr unsigned long kWindowBefore = 50;
constexpr unsigned long kWindowSize = 100;

// JSON integers: an optional '-' and digits (yajl's lexer has checked the form). False when the
// value lies outside the signed 64-bit range.
bool ParseInteger(const char* text, unsigned long length, long& value)
{
    const bool negative = length > 0 && text[0] == '-';
    uint64 magnitude = 0;
    // The negative side reaches one further: 9223372036854775808 is accepted after a '-' and
    // refused without it.
    const uint64 limit = negative ? static_cast<uint64>(LLONG_MAX) + 1 : static_cast<uint64>(LLONG_MAX);
    for (unsigned long i = negative ? 1 : 0; i < length; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, so magnitude cannot wrap. For a positive number at
        // 922337203685477580, a next digit 7 gives a bound of 922337203685477580 and passes; a
        // next digit 8 gives 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // The subtraction is done unsigned, as negating the lowest value as a signed number would
    // overflow.
    value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
    return true;
}

// The spelling decides the type, not the value: 100 goes to IntVal, while 1e2 and 100.0 go to
// DoubleVal.
bool IsInteger(const char* text, unsigned long length)
{
    for (unsigned long i = 0; i < length; ++i)
        if (text[i] == '.' || text[i] == 'e' || text[i] == 'E')
            return false;
    return true;
}

} // namespace yajlparser_detail

namespace yajlparser_detail {
// Declared ahead because Number uses it, while its body needs YajlParserAccess complete.
template <class Call> int Forward(void* ctx, Call call);
}

// The callbacks' way into the parser (yajl's context), kept out of the header.
struct YajlParserAccess {
    static YajlParser::IYajlListener* Listener(void* ctx) { return static_cast<YajlParser*>(ctx)->m_pListener; }
    static bool& InListener(void* ctx) { return static_cast<YajlParser*>(ctx)->m_bInListener; }
    // Returning 0 makes yajl cancel with a general message, so an overflow is first noted in
    // m_nNumberFault for BuildError to name.
    static int Number(void* ctx, const char* text, size_t length)
    {
        YajlParser* self = static_cast<YajlParser*>(ctx);
        using yajlparser_detail::Forward;
        using Listener = YajlParser::IYajlListener;
        if (self->m_pCallbacks->rawNumbers)
            return Forward(ctx, [=](Listener& l) { return l.NumberVal(text, length); });
        if (yajlparser_detail::IsInteger(text, length)) {
            long value = 0;
            if (!yajlparser_detail::ParseInteger(text, length, value)) {
                self->m_nNumberFault = yajlparser_detail::eIntegerOverflow;
                return 0;
            }
            return Forward(ctx, [value](Listener& l) { return l.IntVal(value); });
        }
        // The lexer has checked the form, so the exact reading needs no copy. What it does not
        // take whole (out of range) goes to AtoF, which needs a terminated text: JSON numbers are
        // short, a long one goes to the heap.
        double value;
        // For text such as 1e400, from_chars reports a range error and leaves value unset, so the
        // AtoF branch has to fill it.
        const std::from_chars_result read = std::from_chars(text, text + length, value);
        if (read.ec != std::errc() || read.ptr != text + length) {
            // At most 63 characters, which leaves room in local for the terminator.
            if (length < 64) {
                char local[64];
                std::memcpy(local, text, length);
                local[length] = 0;
                value = AtoF(local);
            } else {
                StringA longText;
                if (!longText.SetString(text, static_cast<uint32>(length)))
                    return 0;
                value = AtoF(longText.GetString());
            }
        }
        if (std::isinf(value)) {
            self->m_nNumberFault = yajlparser_detail::eDoubleOverflow;
            return 0;
        }
        return Forward(ctx, [value](Listener& l) { return l.DoubleVal(value); });
    }
};

namespace yajl_recovery {

// Written once per guarded call, read only when yajl allocates.
thread_local PYajlRecovery* tYajlRecovery = nullptr;

// Guards nest: a parse started inside a listener puts its own recovery on top, and the destructor
// brings the outer one back. They must end in reverse order on the thread that made them.
PYajlRecovery::PYajlRecovery(const bool* listenerFlag) : outer(tYajlRecovery), inListener(listenerFlag)
{
    tYajlRecovery = this;
}
PYajlRecovery::~PYajlRecovery() { tYajlRecovery = outer; }

// Turns a refused block into a jump, because yajl would use the null pointer. While a listener
// runs, null is returned instead, since a jump would skip the destructors in the listener's
// frames. With recordMade set, new blocks are also noted as long as the array has room.
void* Checked(void* block)
{
    PYajlRecovery* recovery = tYajlRecovery;
    if (recovery && !(recovery->inListener && *recovery->inListener)) {
        if (!block)
            longjmp(recovery->jump, 1);
        if (recovery->recordMade && recovery->nMade < sizeof recovery->made / sizeof recovery->made[0])
            recovery->made[recovery->nMade++] = block;
    }
    return block;
}

} // namespace yajl_recovery

namespace yajlparser_detail {

// Calls made here directly do not pass through Checked, so a refusal comes back as null and the
// caller must test it. Init and ParseStream do so for their own blocks.
void* HeapMalloc(size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? data->m_pMemMgr->Malloc(size) : nullptr;
}

// Runs one listener operation with the recovery held back.
template <class Call> int Forward(void* ctx, Call call)
{
    bool& inListener = YajlParserAccess::InListener(ctx);
    inListener = true;
    const bool ok = call(*YajlParserAccess::Listener(ctx));
    inListener = false;
    return ok;
}

using Listener = YajlParser::IYajlListener;
int OnNull(void* ctx) { return Forward(ctx, [](Listener& l) { return l.NullVal(); }); }
int OnBool(void* ctx, int value) { return Forward(ctx, [value](Listener& l) { return l.BoolVal(value != 0); }); }
int OnNumber(void* ctx, const char* text, size_t length) { return YajlParserAccess::Number(ctx, text, length); }
// The text is yajl's and has no terminator, so a listener must go by length and copy what it wants
// to keep.
int OnString(void* ctx, const unsigned char* text, size_t length)
{
    return Forward(ctx, [=](Listener& l) { return l.StringVal(reinterpret_cast<const char*>(text), length); });
}
int OnStartMap(void* ctx) { return Forward(ctx, [](Listener& l) { return l.StartMap(); }); }
int OnMapKey(void* ctx, const unsigned char* text, size_t length)
{
    return Forward(ctx, [=](Listener& l) { return l.MapKey(reinterpret_cast<const char*>(text), length); });
}
int OnEndMap(void* ctx) { return Forward(ctx, [](Listener& l) { return l.EndMap(); }); }
int OnStartArray(void* ctx) { return Forward(ctx, [](Listener& l) { return l.StartArray(); }); }
int OnEndArray(void* ctx) { return Forward(ctx, [](Listener& l) { return l.EndArray(); }); }

} // namespace yajlparser_detail

// A listener used with rawNumbers must override this; otherwise the first number cancels the
// parse.
bool YajlParser::IYajlListener::NumberVal(const char*, unsigned long) { return false; }

// The listener is not owned and must outlive the parser's last parse.
YajlParser::YajlParser(IYajlListener* pListener) : m_pListener(pListener) { PZ_ASSERT(pListener != nullptr); }

YajlParser::~YajlParser()
{
    // The handle refers to the callback table, so it must go before the table is freed.
    Release();
    yajl_free_mem(nullptr, m_pCallbacks);
    yajl_free_mem(nullptr, m_pAllocFuncs);
}

void* YajlParser::yajl_malloc(void*, size_t size) { return yajl_recovery::Checked(yajlparser_detail::HeapMalloc(size)); }

void* YajlParser::yajl_realloc(void*, void* pointer, size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return yajl_recovery::Checked(data ? data->m_pMemMgr->Realloc(pointer, size) : nullptr);
}

// Null is accepted, so the destructor and the stream Parse can call this without knowing whether a
// block was made.
void YajlParser::yajl_free_mem(void*, void* pointer)
{
    if (!pointer)
        return;
    if (Platform::PPlatformData* data = Platform::GetPlatformDataPtr())
        data->m_pMemMgr->Free(pointer);
    else
        MemMgr::ReportOrphanMemFree(pointer);
}

void YajlParser::yajl_free(void* context, void* pointer) { yajl_free_mem(context, pointer); }

// An existing handle means a document is still in progress: it goes on, and just the count of
// consumed bytes starts again.
bool YajlParser::Init(bool rawNumbers)
{
    if (m_hYajl) {
        m_nConsumed = 0;
        return true;
    }
    using namespace yajlparser_detail;
    if (!m_pAllocFuncs) {
        m_pAllocFuncs = static_cast<PAllocHooks*>(HeapMalloc(sizeof(PAllocHooks)));
        if (!m_pAllocFuncs)
            return false;
        m_pAllocFuncs->funcs = yajl_alloc_funcs{&YajlParser::yajl_malloc, &YajlParser::yajl_realloc,
                                                &YajlParser::yajl_free_mem, nullptr};
    }
    if (!m_pCallbacks) {
        m_pCallbacks = static_cast<PCallbackTable*>(HeapMalloc(sizeof(PCallbackTable)));
        if (!m_pCallbacks)
            return false;
        // Integer and double stay empty: yajl then hands every number to the number entry.
        m_pCallbacks->table = yajl_callbacks{&OnNull,     &OnBool,   nullptr,  nullptr,      &OnNumber,  &OnString,
                                             &OnStartMap, &OnMapKey, &OnEndMap, &OnStartArray, &OnEndArray};
        // Set once, as the table outlives Release: a different rawNumbers in a later call has no
        // effect.
        m_pCallbacks->rawNumbers = rawNumbers;
    }
    // yajl makes its lexer at the first parse call, reading the comment option then; an empty
    // first call makes it here, where a half-made handle can still be taken apart block by block.
    bool made = false;
    // The blocks are recorded here because, until m_hYajl is set, nothing else could reach them
    // after a jump. For that reason m_hYajl is assigned last.
    if (!yajl_recovery::YajlGuarded(&m_bInListener, true, made, [this] {
            yajl_handle handle = yajl_alloc(&m_pCallbacks->table, &m_pAllocFuncs->funcs, this);
            if (!handle)
                return false;
            yajl_config(handle, yajl_allow_comments, m_bAllowComments ? 1 : 0);
            static const unsigned char kNothing = 0;
            yajl_parse(handle, &kNothing, 0);
            m_hYajl = handle;
            return true;
        }) ||
        !made)
        return false;
    m_nConsumed = 0;
    m_nNumberFault = eNoFault;
    return true;
}

void YajlParser::Release()
{
    m_bCompleting = false;
    // The global yajl_free takes the whole handle apart; the member of the same name is a memory
    // hook for a single block.
    if (m_hYajl) {
        ::yajl_free(m_hYajl);
        m_hYajl = nullptr;
    }
}

unsigned long YajlParser::GetConsumedDataSize() const
{
    if (!m_hYajl)
        return 0;
    // For a listener called during a stream, this adds the finished chunks to yajl's position in
    // the current one: after two chunks of 65536 bytes and 100 bytes of the third, 131172. In the
    // completion step yajl's own count is left out.
    return m_bCompleting ? m_nConsumed : m_nConsumed + yajl_get_bytes_consumed(m_hYajl);
}

// consumed is the position within chunk and selects the excerpt; offset is the position reported
// to the caller, which for a stream counts from its start.
void YajlParser::BuildError(StringA* error, const unsigned char* chunk, unsigned long length, unsigned long consumed,
                            unsigned long offset)
{
    if (error) {
        using namespace yajlparser_detail;
        if (m_nNumberFault == eIntegerOverflow)
            error->SetString("parse error: integer overflow\n");
        else if (m_nNumberFault == eDoubleOverflow)
            error->SetString("parse error: numeric (floating point) overflow\n");
        else {
            // This allocates through the hooks, so a refusal jumps out of here too, and the
            // guarding Parse then calls Release.
            unsigned char* message = yajl_get_error(m_hYajl, 0, chunk, length);
            error->SetString(reinterpret_cast<const char*>(message));
            yajl_free_error(m_hYajl, message);
        }
        error->FormatAppend_("#offset: %u", static_cast<unsigned>(offset));
        error->Append("\n#arround here: ");
        // With consumed 120 and length 200 the excerpt is bytes 70 to 169. With consumed 30 it
        // starts at 0, as the unsigned subtraction would wrap.
        const unsigned long from = consumed >= kWindowBefore ? consumed - kWindowBefore : 0;
        if (chunk && from < length) {
            const unsigned long n = length - from < kWindowSize ? length - from : kWindowSize;
            error->Append(reinterpret_cast<const char*>(chunk) + from, static_cast<int32>(n));
        }
    }
    // Done even when no error text is wanted, so the next Parse begins a new document with a new
    // handle.
    Release();
}

bool YajlParser::Parse(const unsigned char* data, unsigned long length, bool final, StringA* error, bool rawNumbers)
{
    // When Init fails, error is left as the caller passed it.
    if (!Init(rawNumbers))
        return false;
    if (!data)
        length = 0;
    bool ok = false;
    // Blocks are not recorded here, as the handle already owns them; after a jump, Release frees
    // them with it.
    if (!yajl_recovery::YajlGuarded(&m_bInListener, false, ok, [&] { return ParseChunk(data, length, final, error); })) {
        Release();
        return false;
    }
    return ok;
}

bool YajlParser::ParseChunk(const unsigned char* data, unsigned long length, bool final, StringA* error)
{
    if (data && yajl_parse(m_hYajl, data, length) != yajl_status_ok) {
        const unsigned long consumed = yajl_get_bytes_consumed(m_hYajl);
        BuildError(error, data, length, consumed, consumed);
        return false;
    }
    // yajl counts the completion step's own bytes from 0; this call's chunk was consumed whole.
    m_nConsumed += length;
    if (!final)
        return true;
    // Set before completing, because a number at the very end of the text, such as a lone 42, is
    // reported to the listener in that step.
    m_bCompleting = true;
    if (yajl_complete_parse(m_hYajl) != yajl_status_ok) {
        // Parsing stopped at the end of the chunk, so consumed is length and the excerpt is the
        // last 50 bytes or fewer.
        BuildError(error, data, length, length, length);
        return false;
    }
    Release();
    return true;
}

bool YajlParser::Parse(Stream& stream, StringA* error, bool rawNumbers)
{
    if (!Init(rawNumbers))
        return false;
    // Kept in this frame and filled by reference, so that the buffer is still freed after a jump
    // out of ParseStream.
    unsigned char* copy = nullptr;
    bool ok = false;
    if (!yajl_recovery::YajlGuarded(&m_bInListener, false, ok, [&] { return ParseStream(stream, error, copy); }))
        Release();
    yajl_free_mem(nullptr, copy);
    return ok;
}

bool YajlParser::ParseStream(Stream& stream, StringA* error, unsigned char*& copy)
{
    using namespace yajlparser_detail;
    unsigned long offset = 0;
    auto feed = [&](const unsigned char* chunk, unsigned long n) {
        if (yajl_parse(m_hYajl, chunk, n) == yajl_status_ok) {
            offset += n;
            m_nConsumed += n;
            return true;
        }
        const unsigned long consumed = yajl_get_bytes_consumed(m_hYajl);
        // yajl counts within the chunk: a stop at byte 10 of the second 65536-byte chunk is
        // reported as offset 65546.
        BuildError(error, chunk, n, consumed, offset + consumed);
        return false;
    };
    unsigned char* view = nullptr;
    // Buffers lent by the stream are parsed in place. If the first request yields nothing, the
    // data is read into a block of its own; an empty stream takes that path as well.
    unsigned long n = stream.GetReadBuff(&view, 0);
    if (n > 0) {
        do {
            if (!feed(view, n))
                return false;
        } while ((n = stream.GetReadBuff(&view, 0)) > 0);
    } else {
        copy = static_cast<unsigned char*>(HeapMalloc(kStreamChunk));
        if (!copy) {
            Release();
            return false;
        }
        // A failed read (negative when taken as signed) ends the data as its end does; the
        // document then fails unless it was complete.
        while ((n = stream.Read(copy, kStreamChunk)) > 0 && n <= kStreamChunk)
            if (!feed(copy, n))
                return false;
    }
    m_bCompleting = true;
    if (yajl_complete_parse(m_hYajl) != yajl_status_ok) {
        // The last chunk is not kept for the message, so this error has an offset but no excerpt.
        BuildError(error, nullptr, 0, 0, offset);
        return false;
    }
    Release();
    return true;
}

} // namespace pz
