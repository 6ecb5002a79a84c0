#pragma once
// pz::YajlParser: JSON text to a stream of events for one listener, over yajl's tokeniser and
// grammar. One document may come in buffer chunks of any size or whole from a stream; every
// allocation of yajl goes through the platform heap.
#include <Platform/Strings/String.h>
#include <Platform/Types.h>

struct yajl_handle_t;

namespace pz {

class Stream;

class YajlParser {
public:
    // The JSON events; false from any of them stops the parse, which then fails with yajl's
    // callback-cancel message. Texts point into yajl's buffers, are not terminated and are valid
    // only during the call.
    class IYajlListener {
    public:
        virtual ~IYajlListener() = default;
        virtual bool NullVal() = 0;
        virtual bool BoolVal(bool value) = 0;
        // Typed-number mode: integers in the signed 64-bit range, and all other numbers.
        virtual bool IntVal(long value) = 0;
        virtual bool DoubleVal(double value) = 0;
        // Raw-number mode: every number as its text. Refused unless a listener overrides it.
        virtual bool NumberVal(const char* text, unsigned long length);
        virtual bool StringVal(const char* text, unsigned long length) = 0;
        virtual bool StartMap() = 0;
        virtual bool MapKey(const char* text, unsigned long length) = 0;
        virtual bool EndMap() = 0;
        virtual bool StartArray() = 0;
        virtual bool EndArray() = 0;
    };

    // The listener is not owned; a null one is a programming error.
    explicit YajlParser(IYajlListener* listener);
    ~YajlParser();
    YajlParser(const YajlParser&) = delete;
    YajlParser& operator=(const YajlParser&) = delete;

    // Comments are allowed from the next document on, not in one under way.
    void UseComments(bool allow) { m_bAllowComments = allow; }

    // Feeds one chunk of a document; final ends it (data may then be null). On failure the error
    // text, when asked for, names the offset within this chunk and shows the input around it.
    // The number mode of the first parse holds for the object's whole life.
    bool Parse(const unsigned char* data, unsigned long length, bool final, StringA* error = nullptr,
               bool rawNumbers = false);
    // A whole document from the stream's position to its end; offsets count from that position.
    bool Parse(Stream& stream, StringA* error = nullptr, bool rawNumbers = false);

    // Input bytes consumed so far in the current Parse call (for listeners, during an event);
    // 0 when no document is under way.
    unsigned long GetConsumedDataSize() const;

    // Makes the tables (once) and the handle (per document); false on lack of memory.
    bool Init(bool rawNumbers);

    // yajl's allocation hooks over the platform heap; the context is ignored. yajl_free is the
    // writer's name for the same release.
    static void* yajl_malloc(void* context, size_t size);
    static void* yajl_realloc(void* context, void* pointer, size_t size);
    static void yajl_free_mem(void* context, void* pointer);
    static void yajl_free(void* context, void* pointer);

private:
    // yajl's tables are anonymous C structs; these wrap them so the header needs no yajl include.
    struct PCallbackTable;
    struct PAllocHooks;

    friend struct YajlParserAccess;

    void Release();
    bool ParseChunk(const unsigned char* data, unsigned long length, bool final, StringA* error);
    bool ParseStream(Stream& stream, StringA* error, unsigned char*& copy);
    // Sets the error text (when asked for) from the failing chunk, consumed bytes into it and the
    // offset to report; releases the handle.
    void BuildError(StringA* error, const unsigned char* chunk, unsigned long length, unsigned long consumed,
                    unsigned long offset);

    yajl_handle_t* m_hYajl = nullptr;
    PCallbackTable* m_pCallbacks = nullptr;
    PAllocHooks* m_pAllocFuncs = nullptr;
    bool m_bAllowComments = false;
    uint64 m_nConsumed = 0;
    IYajlListener* m_pListener;
    // A number the parser itself refused (out of range), reported in yajl's words.
    int m_nNumberFault = 0;
    // While the document is being completed yajl counts a byte of its own: the count stays put.
    bool m_bCompleting = false;
    // Set while a listener operation runs: yajl is not allocating then.
    bool m_bInListener = false;
};

} // namespace pz
