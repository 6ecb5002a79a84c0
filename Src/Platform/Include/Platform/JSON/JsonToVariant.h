#pragma once
// JSON text to one pz::Variant tree: objects become vtMap, arrays vtList, scalars the matching kind
// (null a null vtPointer). The document comes in chunks (then Finish) or whole from a stream.
// What does not fit a well-formed object or array tree is refused with a location code that the
// error text names after "\n#Error location: YajlParser:".
#include <Platform/Alloc/MemMgr.h>
#include <Platform/JSON/YajlParser.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Utils/VariantType.h>

namespace pz {

// The parser listener that builds the tree in place; the stack holds the open containers.
class JsonToVariantConverter : public YajlParser::IYajlListener, public pzAlloc {
public:
    // Codes of the rule that refused the input; the first refusal is kept.
    enum ELocation : uint32 {
        eValueWithoutMap = 1816,
        eValueDuplicateKey = 1818,
        eValueWithoutList = 1826,
        eValueForKey = 1831,
        eArrayWithoutMap = 1866,
        eArrayDuplicateKey = 1870,
        eArrayWithoutList = 1887,
        eArrayForKey = 1893,
        eArrayEndOutOfPlace = 1899,
        eMapWithoutMap = 1918,
        eMapDuplicateKey = 1922,
        eMapWithoutList = 1937,
        eMapForKey = 1943,
        eKeyOutOfPlace = 1952,
        eMapEndOutOfPlace = 1960,
        // A container opened below kMaxDepth open ones: outside data must not make a tree that
        // overflows the stack of the recursive copy, compare, destroy and write.
        eTooDeep = 1970,
        // No memory for a value, a key or a container.
        eNoMemory = 1971,
    };
    static constexpr std::size_t kMaxDepth = 256;

    JsonToVariantConverter();

    bool NullVal() override;
    bool BoolVal(bool value) override;
    bool IntVal(long value) override;
    bool DoubleVal(double value) override;
    bool StringVal(const char* text, unsigned long length) override;
    bool StartMap() override;
    bool MapKey(const char* text, unsigned long length) override;
    bool EndMap() override;
    bool StartArray() override;
    bool EndArray() override;

    // The current container when it is a map (a list), else null.
    Variant::TMap* getCurrentMap() const;
    Variant::TList* getCurrentList() const;
    // 0 until the first refusal.
    uint32 GetLocation() const { return m_nLocation; }
    Variant& GetRoot() { return m_Root; }

private:
    enum EState : uint32 { eValueExpected = 1, eInList = 2, eInMap = 3 };

    bool Refuse(uint32 code);
    // Inserts under the key (state 1) or appends (state 2); the new value, or null after a
    // refusal with the code of the form (value, array or object).
    Variant* Place(Variant&& value, uint32 withoutMap, uint32 duplicate, uint32 withoutList, uint32 forKey);
    bool Scalar(Variant&& value);
    bool Open(Variant::TType type, uint32 withoutMap, uint32 duplicate, uint32 withoutList, uint32 forKey);
    // After a pop: in a list again, or (map or none) state 3.
    void StateAfterClose();

    uint32 m_nLocation = 0;
    Variant m_Root;
    deque<Variant*, allocator<_ptr_provider_heap>> m_Stack;
    StringA m_Key;
    uint32 m_nState = eValueExpected;
};

class JsonToVariant {
public:
    JsonToVariant() = default;
    ~JsonToVariant();
    JsonToVariant(const JsonToVariant&) = delete;
    JsonToVariant& operator=(const JsonToVariant&) = delete;

    // Feeds one chunk (never the end). On failure error ends with the location line, code 0 for
    // a syntax error.
    bool Parse(const unsigned char* data, unsigned long length, StringA& error);
    // Ends the document and returns its tree, ready for the next; vtInt 0 on failure, or with
    // "Not initialized" when nothing was fed.
    Variant Finish(StringA& error);
    // A whole document from the stream's position; vtInt 0 on failure (the location line only
    // when the tree rules refused it).
    static Variant Parse(Stream& stream, StringA& error);

private:
    void Release();

    JsonToVariantConverter* m_pConverter = nullptr;
    YajlParser* m_pParser = nullptr;
};

} // namespace pz
