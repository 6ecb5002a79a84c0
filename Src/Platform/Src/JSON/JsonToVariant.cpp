/*
 * Builds a Variant tree from JSON text, either in one go from a stream or in chunks through Parse
 * and a closing Finish. YajlParser reads the text and calls the converter's listener methods;
 * these check m_nState, hang scalars and new containers on the container at the top of m_Stack,
 * and keep the outermost one in m_Root. A listener method that returns false stops the parse, and
 * the Parse methods add the code kept by Refuse to the error text. The chunked form keeps parser
 * and converter between calls, while the stream form has both as locals.
 */
#include <Platform/JSON/JsonToVariant.h>
#include <new>

namespace pz {

namespace json_to_variant_impl {

void AppendLocation(StringA& error, uint32 code)
{
    StringA line;
    line.Format_("\n#Error location: %s:%u", "YajlParser", static_cast<unsigned>(code));
    error += line.GetString();
}

// YajlParser does not come from pzAlloc; it is placed in a block of the platform heap.
YajlParser* NewParser(YajlParser::IYajlListener* listener)
{
    void* block = MemMgr::Instance()->Malloc(sizeof(YajlParser));
    return block ? ::new (block) YajlParser(listener) : nullptr;
}

} // namespace json_to_variant_impl

using namespace json_to_variant_impl;

JsonToVariantConverter::JsonToVariantConverter() {}

// Keeps the first code recorded, and returns false so that a caller can refuse and stop the parse
// in one statement.
bool JsonToVariantConverter::Refuse(uint32 code)
{
    if (m_nLocation == 0)
        m_nLocation = code;
    return false;
}

Variant::TMap* JsonToVariantConverter::getCurrentMap() const
{
    return m_Stack.empty() ? nullptr : const_cast<deque<Variant*, allocator<_ptr_provider_heap>>&>(m_Stack).back()->GetMap();
}

Variant::TList* JsonToVariantConverter::getCurrentList() const
{
    return m_Stack.empty() ? nullptr : const_cast<deque<Variant*, allocator<_ptr_provider_heap>>&>(m_Stack).back()->GetList();
}

// Stores the value in the open container and returns its address there, or null once a code is
// recorded. The caller passes the codes, so scalars, maps and arrays share this logic yet report
// different locations. With an empty stack there is no map, so a bare scalar in eValueExpected
// ends with withoutMap.
Variant* JsonToVariantConverter::Place(Variant&& value, uint32 withoutMap, uint32 duplicate, uint32 withoutList, uint32 forKey)
{
    if (m_nState == eValueExpected) {
        Variant::TMap* map = getCurrentMap();
        if (!map) {
            Refuse(withoutMap);
            return nullptr;
        }
        // Key and value are built in the node; the key's text is taken, not copied.
        auto placed = map->emplace_unique(m_Key, std::move(m_Key), std::move(value));
        // A failed insertion that still has a node met an existing key: {"a":1,"a":2} is refused
        // at the 2. Without a node, the memory ran out.
        if (!placed.second) {
            Refuse(placed.first._M_node ? duplicate : eNoMemory);
            return nullptr;
        }
        m_nState = eInMap;
        return &placed.first->second;
    }
    if (m_nState == eInList) {
        Variant::TList* list = getCurrentList();
        if (!list) {
            Refuse(withoutList);
            return nullptr;
        }
        // push_back returns nothing, so an unchanged size is the sign that the element could not
        // be allocated.
        const std::size_t size = list->size();
        list->push_back(std::move(value));
        if (list->size() == size) {
            Refuse(eNoMemory);
            return nullptr;
        }
        return &list->back();
    }
    Refuse(forKey);
    return nullptr;
}

bool JsonToVariantConverter::Scalar(Variant&& value)
{
    return Place(std::move(value), eValueWithoutMap, eValueDuplicateKey, eValueWithoutList, eValueForKey) != nullptr;
}

bool JsonToVariantConverter::Open(Variant::TType type, uint32 withoutMap, uint32 duplicate, uint32 withoutList, uint32 forKey)
{
    Variant* container;
    if (m_nState == eValueExpected && m_Stack.empty()) {
        m_Root = Variant(type);
        container = &m_Root;
    } else {
        // In eInMap a container stands where a key belongs, so that case goes on to Place and gets
        // the forKey code instead of eTooDeep.
        if (m_Stack.size() >= kMaxDepth && m_nState != eInMap)
            return Refuse(eTooDeep);
        container = Place(Variant(type), withoutMap, duplicate, withoutList, forKey);
        if (!container)
            return false;
    }
    const std::size_t depth = m_Stack.size();
    // The stack holds addresses inside parent containers. They stay valid because values go into
    // the top container alone, so a parent does not grow while its child is open.
    m_Stack.push_back(container);
    if (m_Stack.size() == depth)
        return Refuse(eNoMemory);
    m_nState = type == Variant::vtMap ? eInMap : eInList;
    return true;
}

// Once the root has closed, the empty stack gives eInMap too, and Place then refuses a further
// value.
void JsonToVariantConverter::StateAfterClose() { m_nState = getCurrentList() ? eInList : eInMap; }

bool JsonToVariantConverter::NullVal() { return Scalar(Variant(nullptr)); }
bool JsonToVariantConverter::BoolVal(bool value) { return Scalar(Variant(value)); }
bool JsonToVariantConverter::IntVal(long value) { return Scalar(Variant(static_cast<int64>(value))); }
bool JsonToVariantConverter::DoubleVal(double value) { return Scalar(Variant(value)); }

bool JsonToVariantConverter::StringVal(const char* text, unsigned long length)
{
    Variant value(Variant::vtString);
    if (length && !value.GetStr()->SetString(text, static_cast<uint32>(length)))
        return Refuse(eNoMemory);
    return Scalar(std::move(value));
}

bool JsonToVariantConverter::StartMap()
{
    return Open(Variant::vtMap, eMapWithoutMap, eMapDuplicateKey, eMapWithoutList, eMapForKey);
}

bool JsonToVariantConverter::StartArray()
{
    return Open(Variant::vtList, eArrayWithoutMap, eArrayDuplicateKey, eArrayWithoutList, eArrayForKey);
}

bool JsonToVariantConverter::MapKey(const char* text, unsigned long length)
{
    if (m_nState != eInMap)
        return Refuse(eKeyOutOfPlace);
    if (!m_Key.SetString(text, static_cast<uint32>(length)))
        return Refuse(eNoMemory);
    m_nState = eValueExpected;
    return true;
}

bool JsonToVariantConverter::EndMap()
{
    // The state is also eInMap after the root has closed, so the map itself is checked before
    // pop_back.
    if (m_nState != eInMap || !getCurrentMap())
        return Refuse(eMapEndOutOfPlace);
    m_Stack.pop_back();
    StateAfterClose();
    return true;
}

bool JsonToVariantConverter::EndArray()
{
    if (m_nState != eInList)
        return Refuse(eArrayEndOutOfPlace);
    m_Stack.pop_back();
    StateAfterClose();
    return true;
}

JsonToVariant::~JsonToVariant() { Release(); }

void JsonToVariant::Release()
{
    // The parser first: it releases an unfinished document's state, which calls no listener.
    pzDelete(m_pParser);
    m_pParser = nullptr;
    delete m_pConverter;
    m_pConverter = nullptr;
}

bool JsonToVariant::Parse(const unsigned char* data, unsigned long length, StringA& error)
{
    if (!m_pConverter)
        m_pConverter = new JsonToVariantConverter();
    if (m_pConverter && !m_pParser)
        m_pParser = NewParser(m_pConverter);
    if (!m_pParser) {
        error = "Out of memory";
        return false;
    }
    // The last argument asks for typed numbers, which arrive at IntVal and DoubleVal.
    if (m_pParser->Parse(data, length, false, &error, false))
        return true;
    AppendLocation(error, m_pConverter->GetLocation());
    return false;
}

Variant JsonToVariant::Finish(StringA& error)
{
    if (!m_pConverter || !m_pParser) {
        error = "Not initialized";
        return Variant(0);
    }
    // No data and final set: this completes the document that the earlier chunks began.
    if (!m_pParser->Parse(nullptr, 0, true, &error, false))
        return Variant(0);
    // The tree must be moved out before Release deletes the converter that holds it. After
    // Release, the next Parse starts with a fresh converter.
    Variant root(std::move(m_pConverter->GetRoot()));
    Release();
    return root;
}

Variant JsonToVariant::Parse(Stream& stream, StringA& error)
{
    JsonToVariantConverter converter;
    YajlParser parser(&converter);
    if (!parser.Parse(stream, &error, false)) {
        if (converter.GetLocation() != 0)
            AppendLocation(error, converter.GetLocation());
        return Variant(0);
    }
    return Variant(std::move(converter.GetRoot()));
}

} // namespace pz
