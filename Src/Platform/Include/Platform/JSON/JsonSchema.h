#pragma once
// pz::JsonSchema: reads the schema document of JSON-to-struct encoding into a tree of elements,
// one per field (its JSON name, field number, kind and value type), as a listener of the event
// parser. The schema's first key is "p_schema", an object of fields:
//
//   {"p_schema": {"a": {"p_id": 1, "p_type": "int"},
//                 "s": {"p_id": 2, "p_type": "struct", "p_struct": {"x": {"p_id": 1}}}}}
//
// Keywords match by leading part ("p_t" is "p_type", "" and "COM" are "COMMENT"); field names
// match exactly. Refusals store the location code of the rule in the caller's record.
#include <Platform/JSON/YajlParser.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_set.h>
#include <Platform/Strings/String.h>
#include <cstring>

namespace pz {

class JsonSchema : public YajlParser::IYajlListener {
public:
    enum TKind : int32 { ekValue = 0, ekStruct = 1, ekArray = 2, ekIgnored = 3 };
    enum TFlags : uint32 {
        efConvert = 1,
        efInt = 2,
        efUInt = 4,
        efFloat = 8,
        efDouble = 16,
        efString = 32,
        efBlob = 64,
        efTypeMask = 126,
    };
    // What the listener expects next.
    enum TState : int32 {
        esNone = 0,       // nothing to return to
        esStart = 1,      // the outermost object
        esSchemaKey = 2,  // the key "p_schema"
        esFieldName = 3,  // a field name in a field list
        esDefKey = 4,     // "p_id", "p_type" or "p_struct"
        esId = 5,
        esType = 6,
        esStruct = 7,     // the "p_struct" object
        esComment = 8,
    };
    // Field lists nest no deeper than this, so that no walk of the tree can exhaust the stack.
    static constexpr int32 kMaxDepth = 256;

    struct TElem;
    struct TElemLess {
        bool operator()(const TElem& a, const TElem& b) const;
    };
    // On the calling thread's block allocator, as the whole schema is.
    using TChildren = set<TElem, TElemLess, allocator<_ptr_provider_curr_block>>;

    // A set holds its elements as constants: all but the name may change after insertion.
    struct TElem {
        TElem() = default;
        TElem(TElem&& other) noexcept;
        TElem(const TElem&) = delete;
        TElem& operator=(const TElem&) = delete;
        // Destroys the children in place; their memory goes with the block allocator.
        ~TElem();

        StringA m_Name;
        mutable int32 m_nKind = ekValue;
        mutable TChildren* m_pChildren = nullptr;
        mutable int32 m_nId = 0;
        mutable const TElem* m_pParent = nullptr;
        mutable uint32 m_nFlags = 0;

        bool IsStruct() const { return m_nKind == ekStruct; }
        // The child of that exact name, or null.
        const TElem* Find(const TElem& key) const;
    };

    // errorLocation is the caller's record: the first refusal stores its location there.
    explicit JsonSchema(int32& errorLocation);
    ~JsonSchema() override;
    JsonSchema(const JsonSchema&) = delete;
    JsonSchema& operator=(const JsonSchema&) = delete;

    // A finished schema: structures have fields, fields of a structure have distinct ids above 0.
    bool Validate(const TElem* element);

    const TElem& GetRoot() const { return m_Root; }
    int32 GetMaxDepth() const { return m_nMaxDepth; }
    TState GetState() const { return m_nState; }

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

    // The leading-part rule: text equals word or begins it (the empty text begins every word).
    static bool IsLeadingPart(const char* text, unsigned long length, const char* word)
    {
        return length <= std::strlen(word) && std::memcmp(text, word, length) == 0;
    }

private:
    bool Fail(int32 location);
    bool Push(); // false when the state cannot be saved
    void Pop();
    bool SetType(const char* text);

    TElem m_Root;
    TState m_nState = esStart;
    deque<TState, allocator<_ptr_provider_curr_block>> m_States;
    const TElem* m_pCurrent = nullptr;
    const TElem* m_pStruct = nullptr;
    int32 m_nDepth = 0;
    int32 m_nMaxDepth = 0;
    int32& m_nLocation;
    StringA m_Text;
};

} // namespace pz
