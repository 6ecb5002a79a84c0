/*
 * Turns the parser events of a JSON schema into a tree of elements that hold name, kind, id and
 * type flags. m_nState decides which event is acceptable next; handlers save it with Push before
 * entering a nested part, and Pop restores it when that part ends. m_pCurrent is the element being
 * defined, while m_pStruct is the one whose field list is open. EndMap returns false when the
 * outermost field list closes, so the caller must tell this completion apart from a refusal and
 * then run Validate on the finished tree.
 */
#include <Platform/JSON/JsonSchema.h>
#include <Platform/Utils/Platform.h>
#include <new>

namespace pz {

namespace jsonschema_detail {

// Location codes of the schema's rules.
enum : int32 {
    elNoId = 868,
    elSameId = 872,
    elInvalidField = 876,
    elNull = 884,
    elBool = 885,
    elDouble = 886,
    elArrayStart = 887,
    elArrayEnd = 888,
    elInteger = 895,
    elTypeLetter = 967,
    elStringWhereNone = 1064,
    elTooDeep = 1090, // field lists nested beyond kMaxDepth
    elObjectWhereNone = 1094,
    elFirstKey = 1108,
    elSameName = 1117,
    elStructNotStruct = 1133,
    elUnknownDefKey = 1137,
    elKeyWhereNone = 1141,
    elUnknownType = 1056,
};

struct PTypeWord {
    const char* word;
    int32 kind;
    uint32 flag;     // 0: the flags stay
    int32 location;  // refused when a type bit is already set
};
// In the order they are tried.
const PTypeWord kTypeWords[] = {
    {"default", JsonSchema::ekValue, 0, 0},
    {"struct", JsonSchema::ekStruct, 0, 0},
    {"array", JsonSchema::ekArray, 0, 0},
    {"int", JsonSchema::ekValue, JsonSchema::efInt, 981},
    {"uint", JsonSchema::ekValue, JsonSchema::efUInt, 988},
    {"float", JsonSchema::ekValue, JsonSchema::efFloat, 995},
    {"double", JsonSchema::ekValue, JsonSchema::efDouble, 1002},
    {"string", JsonSchema::ekValue, JsonSchema::efString, 1009},
    {"blob", JsonSchema::ekValue, JsonSchema::efBlob, 1016},
    {"array_int", JsonSchema::ekArray, JsonSchema::efInt, 1023},
    {"array_uint", JsonSchema::ekArray, JsonSchema::efUInt, 1030},
    {"array_float", JsonSchema::ekArray, JsonSchema::efFloat, 1037},
    {"array_double", JsonSchema::ekArray, JsonSchema::efDouble, 1044},
    {"array_string", JsonSchema::ekArray, JsonSchema::efString, 1051},
};

// Letters are upper case, so the lower-case words of kTypeWords are not consumed as prefixes: the
// 'i' of "int" gives 0. The terminating zero gives 0 too, which stops the loop in SetType at the
// end of a short text.
uint32 TypeLetter(char c)
{
    switch (c) {
    case '+':
    case 'U':
        return JsonSchema::efUInt;
    case 'I':
        return JsonSchema::efInt;
    case 'F':
        return JsonSchema::efFloat;
    case 'D':
        return JsonSchema::efDouble;
    case 'S':
        return JsonSchema::efString;
    case '>':
        return JsonSchema::efConvert;
    default:
        return 0;
    }
}

} // namespace jsonschema_detail

// Only the name takes part in the order, so id, kind and flags can be changed on an element
// already in the set without disturbing it. Iteration therefore follows the names, not the order
// in the document.
bool JsonSchema::TElemLess::operator()(const TElem& a, const TElem& b) const
{
    return std::strcmp(a.m_Name.GetString(), b.m_Name.GetString()) < 0;
}

// The source gives up its children so that they are not destroyed twice. The children's m_pParent
// is not adjusted, so an element may be moved only while it has none, as in MapKey.
JsonSchema::TElem::TElem(TElem&& other) noexcept
    : m_Name(std::move(other.m_Name)), m_nKind(other.m_nKind), m_pChildren(other.m_pChildren), m_nId(other.m_nId),
      m_pParent(other.m_pParent), m_nFlags(other.m_nFlags)
{
    other.m_pChildren = nullptr;
}

JsonSchema::TElem::~TElem()
{
    // Only the destructor is run, which takes the whole subtree with it. The memory came from
    // Platform::BlockAlloc through placement new and is not given back here.
    if (m_pChildren)
        m_pChildren->~TChildren();
}

const JsonSchema::TElem* JsonSchema::TElem::Find(const TElem& key) const
{
    if (!m_pChildren)
        return nullptr;
    TChildren::iterator it = m_pChildren->find(key);
    return it == m_pChildren->end() ? nullptr : &*it;
}

JsonSchema::JsonSchema(int32& errorLocation) : m_nLocation(errorLocation)
{
    m_Root.m_nKind = ekStruct;
}

JsonSchema::~JsonSchema() = default;

// The first location wins, because outer callers add broader ones while unwinding: a missing id
// found deep in Validate stays 868 even though the enclosing level then reports 876.
bool JsonSchema::Fail(int32 location)
{
    if (!m_nLocation)
        m_nLocation = location;
    return false;
}

// Callers change m_nState only after this succeeds, so a failed allocation leaves the state as it
// was. The failure flag is cleared once it has been turned into a result.
bool JsonSchema::Push()
{
    m_States.push_back(m_nState);
    if (!m_States.is_alloc_failed())
        return true;
    m_States.get_allocator().set_alloc_failed(false);
    return false;
}

void JsonSchema::Pop()
{
    if (m_States.empty()) {
        m_nState = esNone;
        return;
    }
    m_nState = m_States.back();
    m_States.pop_back();
}

bool JsonSchema::StartMap()
{
    using namespace jsonschema_detail;
    switch (m_nState) {
    case esStart:
        if (!Push())
            return false;
        m_nState = esSchemaKey;
        return true;
    case esSchemaKey:
    case esStruct:
        if (!m_pCurrent)
            return Fail(elObjectWhereNone);
        // The limit also bounds the recursion of Validate and of the element destructors, which go
        // one level deeper per field list.
        if (m_nDepth >= kMaxDepth)
            return Fail(elTooDeep);
        if (!m_pCurrent->m_pChildren) {
            void* block = Platform::BlockAlloc(sizeof(TChildren));
            if (!block)
                return false;
            m_pCurrent->m_pChildren = ::new (block) TChildren();
            if (!m_pCurrent->m_pChildren->has_header())
                return false;
        }
        m_pStruct = m_pCurrent;
        if (!Push())
            return false;
        m_nState = esFieldName;
        if (++m_nDepth > m_nMaxDepth)
            m_nMaxDepth = m_nDepth;
        return true;
    case esFieldName:
        if (!Push())
            return false;
        m_nState = esDefKey;
        return true;
    // MapKey already saved esFieldName and moved to esDefKey when it read the field's name, so the
    // opening brace saves nothing. The closing brace then undoes the save made for the name.
    case esDefKey:
        return true;
    default:
        return Fail(elObjectWhereNone);
    }
}

bool JsonSchema::MapKey(const char* text, unsigned long length)
{
    using namespace jsonschema_detail;
    if (IsLeadingPart(text, length, "COMMENT")) {
        if (!Push())
            return false;
        m_nState = esComment;
        return true;
    }
    switch (m_nState) {
    case esFieldName: {
        TElem elem;
        if (!elem.m_Name.SetString(text, static_cast<uint32>(length)))
            return false;
        elem.m_pParent = m_pStruct;
        pair<TChildren::iterator, bool> added = m_pStruct->m_pChildren->insert(std::move(elem));
        if (!added.second) {
            // A null iterator means that the node could not be allocated; any other iterator
            // points to the existing field of the same name, which breaks a rule and gets a
            // location.
            if (added.first == TChildren::iterator(nullptr)) {
                m_pStruct->m_pChildren->get_allocator().set_alloc_failed(false);
                return false;
            }
            return Fail(elSameName);
        }
        // This pointer, m_pStruct and the children's m_pParent all refer straight into the set, so
        // an element must keep its address once inserted.
        m_pCurrent = &*added.first;
        if (!Push())
            return false;
        m_nState = esDefKey;
        return true;
    }
    case esDefKey:
        if (IsLeadingPart(text, length, "p_id")) {
            if (!Push())
            return false;
            m_nState = esId;
            return true;
        }
        if (IsLeadingPart(text, length, "p_type")) {
            if (!Push())
            return false;
            m_nState = esType;
            return true;
        }
        if (IsLeadingPart(text, length, "p_struct")) {
            // The kind must already be known here, so "p_type" has to stand before "p_struct" in a
            // definition.
            if (!m_pCurrent || !m_pCurrent->IsStruct())
                return Fail(elStructNotStruct);
            if (!Push())
            return false;
            m_nState = esStruct;
            return true;
        }
        return Fail(elUnknownDefKey);
    case esSchemaKey:
        if (!IsLeadingPart(text, length, "p_schema"))
            return Fail(elFirstKey);
        if (!m_Root.m_Name.SetString(text, static_cast<uint32>(length)))
            return false;
        m_pCurrent = &m_Root;
        return true;
    default:
        return Fail(elKeyWhereNone);
    }
}

bool JsonSchema::IntVal(long value)
{
    using namespace jsonschema_detail;
    if (m_nState != esId || value <= 0 || !m_pCurrent)
        return Fail(elInteger);
    m_pCurrent->m_nId = static_cast<int32>(static_cast<uint32>(value));
    Pop();
    return true;
}

bool JsonSchema::StringVal(const char* text, unsigned long length)
{
    using namespace jsonschema_detail;
    if (m_nState == esType) {
        if (!m_Text.SetString(text, static_cast<uint32>(length)) || !SetType(m_Text.GetString()))
            return false;
        Pop();
        return true;
    }
    if (m_nState == esComment) {
        Pop();
        return true;
    }
    return Fail(elStringWhereNone);
}

bool JsonSchema::SetType(const char* text)
{
    using namespace jsonschema_detail;
    if (!m_pCurrent)
        return Fail(elStringWhereNone);
    const TElem& elem = *m_pCurrent;
    // Up to two prefix letters are taken, at most one of them a type. For "U>array", 'U' sets
    // efUInt, '>' adds efConvert, and the word "array" has flag 0, so it sets the kind and leaves
    // efUInt in place. "Uint" fails with 981, since the word brings a second type.
    for (int i = 0; i < 2; ++i) {
        const uint32 bit = TypeLetter(*text);
        if (!bit)
            break;
        if (bit != efConvert && (elem.m_nFlags & efTypeMask))
            return Fail(elTypeLetter);
        elem.m_nFlags |= bit;
        ++text;
    }
    const unsigned long length = std::strlen(text);
    for (const PTypeWord& word : kTypeWords) {
        if (!IsLeadingPart(text, length, word.word))
            continue;
        if (word.flag) {
            if (elem.m_nFlags & efTypeMask)
                return Fail(word.location);
            elem.m_nFlags |= word.flag;
        }
        elem.m_nKind = word.kind;
        return true;
    }
    return Fail(elUnknownType);
}

bool JsonSchema::EndMap()
{
    if (m_States.empty()) {
        m_nState = esNone;
        return true;
    }
    Pop();
    if (m_nState == esSchemaKey)
        return false; // the field list of "p_schema" is complete
    // Two saves are undone for a nested list: esStruct, saved by StartMap, and esDefKey, saved by
    // MapKey at "p_struct". Reading goes on inside the definition that owns the list.
    if (m_nState == esStruct) {
        --m_nDepth;
        Pop();
        if (m_pStruct)
            m_pStruct = m_pStruct->m_pParent;
    }
    return true;
}

bool JsonSchema::NullVal() { return Fail(jsonschema_detail::elNull); }
bool JsonSchema::BoolVal(bool) { return Fail(jsonschema_detail::elBool); }
bool JsonSchema::DoubleVal(double) { return Fail(jsonschema_detail::elDouble); }
bool JsonSchema::StartArray() { return Fail(jsonschema_detail::elArrayStart); }
bool JsonSchema::EndArray() { return Fail(jsonschema_detail::elArrayEnd); }

bool JsonSchema::Validate(const TElem* element)
{
    using namespace jsonschema_detail;
    if (!element->IsStruct())
        return element->m_pChildren == nullptr;
    if (!element->m_pChildren)
        return false;
    const TChildren& children = *element->m_pChildren;
    for (TChildren::iterator it = children.begin(); it != children.end(); ++it) {
        if (it->m_nId == 0)
            return Fail(elNoId);
        // Ids must differ among the fields of one struct only; two structs may each have a field
        // 1. Comparing with the later siblings is enough, as the earlier ones have already been
        // compared with this one.
        TChildren::iterator later = it;
        for (++later; later != children.end(); ++later)
            if (later->m_nId == it->m_nId)
                return Fail(elSameId);
        // This code remains only if the nested call set none, as for a struct without a field
        // list.
        if (!Validate(&*it))
            return Fail(elInvalidField);
    }
    return true;
}

} // namespace pz
