/*
 * Encodes JSON as protobuf while it is being parsed, guided by a schema read from the same
 * document or from a separate one. JsonListener sends events to the schema reader first and
 * switches to the generator when the schema is complete and valid. The generator follows the data
 * through the schema tree with m_pStruct and m_pField, writes plain values at once, and collects
 * array values until the array ends. Nested structs use encoders from a pool. Schema, generator
 * and listener share one error location, and Finish must run after the last document to close the
 * groups still open.
 */
#include <Platform/JSON/JsonToProtoBuff.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/SaturatingCast.h>
#include <Platform/Strings/DString.h>

namespace pz {

namespace jsontoproto_detail {

// Location codes of the generator's and the switch's rules.
enum : int32 {
    elNoSchema = 831,
    elConvertInt = 1272,
    elIntForStruct = 1331,
    elConvertDouble = 1347,
    elDoubleForStruct = 1406,
    elConvertString = 1427,
    elStringForStruct = 1481,
    elStreamNotValue = 1489,
    elObjectNotStruct = 1497,
    elNoPool = 1508,
    elUnknownKey = 1520,
    elArrayStartForValue = 1549,
    elMixedSigned = 1563,
    elMixedDouble = 1570,
    elMixedFloat = 1577,
    elMixedText = 1584,
    elArrayEndForValue = 1598,
    elNoFreeEncoder = 1608,
    elBeginFailed = 1617,
    elEndFailed = 1626,
    elNoEnclosingEncoder = 1632,
    elRefusedEnd = 1691,
};

// The output stream belongs to the caller; this deleter lets it be held in a shared_ptr without
// being destroyed with the encoder.
void NoDelete(Stream*) {}

// Turns the vector's sticky failure flag into a result and clears it, so that one failed append
// does not make later ones look failed.
template <class V, class T> bool Append(V& values, const T& value)
{
    values.push_back(value);
    if (values.is_alloc_failed()) {
        values.set_alloc_failed(false);
        return false;
    }
    return true;
}

// A value as each field type takes it: doubles truncated toward zero (saturating), texts parsed.
long AsSigned(long v) { return v; }
long AsSigned(double v) { return SaturateToInt64(v); }
long AsSigned(const StringA& t) { return t.ToLargeInt(); }
// The cast wraps instead of saturating: -1 becomes 18446744073709551615. Texts go through a signed
// parse and the same cast.
unsigned long AsUnsigned(long v) { return static_cast<unsigned long>(v); }
unsigned long AsUnsigned(double v) { return SaturateToUInt64(v); }
unsigned long AsUnsigned(const StringA& t) { return static_cast<unsigned long>(t.ToLargeInt()); }
float AsFloat(long v) { return static_cast<float>(v); }
float AsFloat(double v) { return static_cast<float>(v); }
float AsFloat(const StringA& t) { return static_cast<float>(t.ToFloat()); }
double AsDouble(long v) { return static_cast<double>(v); }
double AsDouble(double v) { return v; }
double AsDouble(const StringA& t) { return t.ToFloat(); }
// Numbers as text in the buffer ("%ld" keeps all 64 bits); a text stays as it is.
bool AsText(StringA& buffer, long v) { return buffer.Format_("%ld", v); }
// Five decimals are kept, so 2.5 becomes "2.50000" and 0.0000001 becomes "0.00000".
bool AsText(StringA& buffer, double v) { return buffer.FormatLI_("%.5f", v); }
bool AsText(StringA&, const StringA&) { return true; }
// Goes with AsText: numbers are read back from the buffer, while a text is passed through by
// reference, since AsText leaves the buffer untouched for it. Both sets of overloads must cover
// the same types.
const StringA& TextOf(const StringA& buffer, long) { return buffer; }
const StringA& TextOf(const StringA& buffer, double) { return buffer; }
const StringA& TextOf(const StringA&, const StringA& text) { return text; }

void AppendLocation(StringA& error, int32 location)
{
    // Zero means that no rule was broken, as when an allocation fails; the error text then stays
    // without a location.
    if (location)
        error.FormatAppend_("\n#Error location: %s:%u", "YajlParser", static_cast<unsigned>(location));
}

} // namespace jsontoproto_detail

// ---- Generator ----

ProtobuffGenerator::ProtobuffGenerator(JsonSchema& schema, Stream& out, JsonToProtoBuff::TParentData& record,
                                       bool separateSchema)
    : m_Schema(schema), m_pStruct(&schema.GetRoot()), m_pField(&schema.GetRoot()),
      m_TopEncoder(shared_ptr<Stream>(&out, &jsontoproto_detail::NoDelete)), m_pEncoder(&m_TopEncoder),
      m_Record(record), m_bSeparateSchema(separateSchema)
{
    m_Ignored.m_nKind = JsonSchema::ekIgnored;
}

ProtobuffGenerator::~ProtobuffGenerator()
{
    // The commit happens on destruction, so the output is complete only once the generator is
    // gone, whether or not the encoding succeeded.
    m_TopEncoder.commit();
    for (StructEncoder* encoder : m_Pool)
        delete encoder;
}

bool ProtobuffGenerator::BeginMessage()
{
    if (!m_TopEncoder.begin())
        return Fail(jsontoproto_detail::elBeginFailed);
    ++m_nOpenGroups;
    return true;
}

// Closes the groups that no EndMap closes, above all the one for the root message, because EndMap
// returns early for the root.
bool ProtobuffGenerator::Finish()
{
    for (; m_nOpenGroups > 0; --m_nOpenGroups)
        if (!m_TopEncoder.end())
            return Fail(jsontoproto_detail::elEndFailed);
    return true;
}

bool ProtobuffGenerator::MapKey(const char* text, unsigned long length)
{
    using namespace jsontoproto_detail;
    // The pool is made at the first key because the generator is constructed before the schema has
    // been read. Depth 1 is the list of "p_schema" itself and needs no nested encoder: with a
    // depth of 3, two encoders are made, one for a struct and one for a struct inside it.
    if (m_Pool.empty() && m_Schema.GetMaxDepth() > 1) {
        // Sized once: no nesting can go deeper than the schema's.
        const int32 count = m_Schema.GetMaxDepth() - 1;
        for (int32 i = 0; i < count; ++i) {
            StructEncoder* encoder = new StructEncoder(shared_ptr<Stream>());
            if (encoder)
                m_Pool.push_back(encoder);
            if (!encoder || m_Pool.is_alloc_failed()) {
                m_Pool.set_alloc_failed(false);
                delete encoder;
                return Fail(elNoPool);
            }
        }
    }
    // Setting the name is enough for a lookup, as the children are ordered by name alone.
    if (!m_Lookup.m_Name.SetString(text, static_cast<uint32>(length)))
        return false;
    const TElem* field = m_pStruct ? m_pStruct->Find(m_Lookup) : nullptr;
    if (field)
        m_pField = field;
    else if (length == 7 && std::memcmp(text, "COMMENT", 7) == 0)
        m_pField = &m_Ignored;
    else
        return Fail(elUnknownKey);
    return true;
}

bool ProtobuffGenerator::StartMap()
{
    using namespace jsontoproto_detail;
    if (!m_pField || !m_pField->IsStruct())
        return Fail(elObjectNotStruct);
    m_pStruct = m_pField;
    // A struct without an id writes its fields straight into the current encoder. Validate admits
    // this only for the root or for a single outermost element, so it concerns the top encoder.
    if (m_pField->m_nId) {
        if (m_nPoolUsed >= m_Pool.size())
            return Fail(elNoFreeEncoder);
        // m_nPoolUsed works as a stack index: siblings reuse the same encoder one after another,
        // and a struct inside a struct takes the next. The parent and field number must therefore
        // be set anew on each use.
        StructEncoder* nested = m_Pool[m_nPoolUsed];
        nested->m_parent = m_pEncoder;
        nested->m_field = static_cast<uint32>(m_pField->m_nId);
        m_Encoders.push_back(m_pEncoder);
        if (m_Encoders.is_alloc_failed()) {
            m_Encoders.get_allocator().set_alloc_failed(false);
            return false;
        }
        ++m_nPoolUsed;
        m_pEncoder = nested;
    }
    if (!m_pEncoder->begin())
        return Fail(elBeginFailed);
    // No parent means the top encoder. Its groups are counted so that Finish can close what is
    // left; nested ones are closed by their own EndMap.
    if (!m_pEncoder->m_parent)
        ++m_nOpenGroups;
    return true;
}

bool ProtobuffGenerator::EndMap()
{
    using namespace jsontoproto_detail;
    const TElem* closed = m_pStruct;
    if (!closed)
        return false;
    // The field stays current after its object ends, so in "items": [{...}, {...}] the second
    // object finds its field without a new key, and EndArray still sees a struct.
    m_pField = closed;
    m_pStruct = closed->m_pParent;
    // With a separate schema, the last brace of the schema document arrives here too. It leaves
    // m_pField at the root, which is what StartMap needs for the opening brace of the data
    // document.
    if (closed == &m_Schema.GetRoot())
        return true;
    if (!m_pEncoder->end())
        return Fail(elEndFailed);
    if (!m_pEncoder->m_parent)
        --m_nOpenGroups;
    if (closed->m_nId) {
        if (m_Encoders.empty())
            return Fail(elNoEnclosingEncoder);
        m_pEncoder = m_Encoders.back();
        m_Encoders.pop_back();
        --m_nPoolUsed;
    }
    return true;
}

bool ProtobuffGenerator::StartArray()
{
    using namespace jsontoproto_detail;
    // An array of structs needs no state of its own: each object in it is written as one more
    // occurrence of the field.
    if (m_pField && m_pField->IsStruct())
        return true;
    // An array inside an array field's array would mix two arrays' values into one.
    if (!m_pField || m_pField->m_nKind != JsonSchema::ekArray || m_bInArray)
        return Fail(elArrayStartForValue);
    ClearArrays();
    m_bInArray = true;
    return true;
}

bool ProtobuffGenerator::EndArray()
{
    using namespace jsontoproto_detail;
    if (m_pField && m_pField->IsStruct())
        return true;
    if (!m_pField || m_pField->m_nKind != JsonSchema::ekArray)
        return Fail(elArrayEndForValue);
    m_bInArray = false;
    return WriteArrays();
}

// A null writes nothing and adds no array element, so [1, null, 3] is encoded as two values.
bool ProtobuffGenerator::NullVal() { return true; }

// Booleans follow the integer path, including the converter and the field's type: true in a string
// field is written as "1".
bool ProtobuffGenerator::BoolVal(bool value) { return IntVal(value ? 1 : 0); }

// Exactly one of the three value pointers is non-null, which tells the callback the kind of value.
// It receives the generator as well, so it can write a replacement through Convert and answer
// crConverted; with crDefault the caller writes the original value.
JsonToProtoBuff::TConvertRes ProtobuffGenerator::Callback(const char* text, const long* integer, const double* real)
{
    if (!(m_pField->m_nFlags & JsonSchema::efConvert) || !m_Record.m_Convert)
        return JsonToProtoBuff::crDefault;
    // Cleared while it runs: the converter's writes do not come back here.
    m_pField->m_nFlags &= ~JsonSchema::efConvert;
    const JsonToProtoBuff::TConvertCallback callback = m_Record.m_Convert;
    const TElem* field = m_pField;
    const JsonToProtoBuff::TConvertRes result = callback(field->m_Name.GetString(), text, integer, real, this);
    field->m_nFlags |= JsonSchema::efConvert;
    // A replacement that could not be written fails the value whatever the answer.
    if (m_Record.m_nErrorLocation || m_bWriteFailed)
        return JsonToProtoBuff::crError;
    return result;
}

bool ProtobuffGenerator::IntVal(long value)
{
    using namespace jsontoproto_detail;
    if (!m_pField || m_pField->IsStruct() || m_pField->m_nKind == JsonSchema::ekIgnored)
        return Fail(elIntForStruct);
    switch (Callback(nullptr, &value, nullptr)) {
    case JsonToProtoBuff::crError:
        return Fail(elConvertInt);
    case JsonToProtoBuff::crConverted:
        return true;
    default:
        return WriteInt(value);
    }
}

bool ProtobuffGenerator::DoubleVal(double value)
{
    using namespace jsontoproto_detail;
    if (!m_pField || m_pField->IsStruct() || m_pField->m_nKind == JsonSchema::ekIgnored)
        return Fail(elDoubleForStruct);
    switch (Callback(nullptr, nullptr, &value)) {
    case JsonToProtoBuff::crError:
        return Fail(elConvertDouble);
    case JsonToProtoBuff::crConverted:
        return true;
    default:
        return WriteDouble(value);
    }
}

bool ProtobuffGenerator::StringVal(const char* text, unsigned long length)
{
    using namespace jsontoproto_detail;
    if (!m_pField || m_pField->IsStruct())
        return Fail(elStringForStruct);
    // A comment's text is dropped here, whereas IntVal and DoubleVal refuse numbers for the
    // ignored field.
    if (m_pField->m_nKind == JsonSchema::ekIgnored)
        return true;
    if (!m_Text.SetString(text, static_cast<uint32>(length)))
        return false;
    switch (Callback(m_Text.GetString(), nullptr, nullptr)) {
    case JsonToProtoBuff::crError:
        return Fail(elConvertString);
    case JsonToProtoBuff::crConverted:
        return true;
    default:
        return WriteText(m_Text);
    }
}

// A value of the field: appended to the array of its type (array fields) or written as the field.
template <class T> bool ProtobuffGenerator::Put(TBlockVector<T>& values, const T& value)
{
    const bool ok = m_pField->m_nKind == JsonSchema::ekArray
                        ? jsontoproto_detail::Append(values, value)
                        : m_pEncoder->encode<T>(static_cast<uint32>(m_pField->m_nId), value);
    // The failure is recorded as well as returned, because a callback may disregard the result of
    // Convert; Callback checks this flag afterwards.
    m_bWriteFailed |= !ok;
    return ok;
}

// Integers, doubles and texts by the field's type; untyped (or blob) values keep their own kind.
template <class V> bool ProtobuffGenerator::Write(const V& value)
{
    using namespace jsontoproto_detail;
    // The type is resolved for each value, so the elements of a typed array all land in one
    // vector: [1, 2.5] in a float array fills m_Floats with both.
    switch (m_pField->m_nFlags & JsonSchema::efTypeMask) {
    case JsonSchema::efInt:
        return Put(m_Ints, AsSigned(value));
    case JsonSchema::efUInt:
        return Put(m_UInts, AsUnsigned(value));
    case JsonSchema::efFloat:
        return Put(m_Floats, AsFloat(value));
    case JsonSchema::efDouble:
        return Put(m_Doubles, AsDouble(value));
    case JsonSchema::efString:
        if (!AsText(m_Number, value)) {
            m_bWriteFailed = true;
            return false;
        }
        return Put(m_Texts, TextOf(m_Number, value));
    default:
        return PutUntyped(value);
    }
}

bool ProtobuffGenerator::PutUntyped(long value) { return Put(m_Ints, value); }
bool ProtobuffGenerator::PutUntyped(double value) { return Put(m_Doubles, value); }
bool ProtobuffGenerator::PutUntyped(const StringA& text) { return Put(m_Texts, text); }

bool ProtobuffGenerator::WriteInt(long value) { return Write(value); }
bool ProtobuffGenerator::WriteDouble(double value) { return Write(value); }
bool ProtobuffGenerator::WriteText(const StringA& text) { return Write(text); }

void ProtobuffGenerator::ClearArrays()
{
    m_Ints.clear();
    m_UInts.clear();
    m_Floats.clear();
    m_Doubles.clear();
    m_Texts.clear();
}

bool ProtobuffGenerator::WriteArrays()
{
    using namespace jsontoproto_detail;
    const uint32 id = static_cast<uint32>(m_pField->m_nId);
    bool ok = true;
    // One field can be written from one vector only. Typed arrays fill a single vector, but an
    // untyped [1, 2.5] puts 1 in m_Ints and 2.5 in m_Doubles and fails with 1563. Each branch
    // checks just the vectors that the earlier branches have not already found empty. An empty
    // array writes nothing and succeeds.
    if (!m_Ints.empty()) {
        if (!m_UInts.empty() || !m_Floats.empty() || !m_Doubles.empty() || !m_Texts.empty())
            return Fail(elMixedSigned);
        ok = m_pEncoder->encode<long>(id, m_Ints.begin(), m_Ints.end());
    } else if (!m_Doubles.empty()) {
        if (!m_UInts.empty() || !m_Floats.empty() || !m_Texts.empty())
            return Fail(elMixedDouble);
        ok = m_pEncoder->encode<double>(id, m_Doubles.begin(), m_Doubles.end());
    } else if (!m_Floats.empty()) {
        if (!m_UInts.empty() || !m_Texts.empty())
            return Fail(elMixedFloat);
        ok = m_pEncoder->encode<float>(id, m_Floats.begin(), m_Floats.end());
    } else if (!m_Texts.empty()) {
        if (!m_UInts.empty())
            return Fail(elMixedText);
        ok = m_pEncoder->encode<StringA>(id, m_Texts.begin(), m_Texts.end());
    } else if (!m_UInts.empty())
        ok = m_pEncoder->encode<unsigned long>(id, m_UInts.begin(), m_UInts.end());
    m_bWriteFailed |= !ok;
    return ok;
}

bool ProtobuffGenerator::Convert(long value) { return WriteInt(value); }
bool ProtobuffGenerator::Convert(double value) { return WriteDouble(value); }

bool ProtobuffGenerator::Convert(const char* text)
{
    // Not through m_Text: the callback may be reading the value from it.
    StringA copy;
    if (!copy.SetString(text)) {
        m_bWriteFailed = true;
        return false;
    }
    return WriteText(copy);
}

bool ProtobuffGenerator::Convert(Stream& bytes)
{
    if (m_pField->m_nKind != JsonSchema::ekValue && !(m_pField->m_nFlags & JsonSchema::efBlob))
        return Fail(jsontoproto_detail::elStreamNotValue);
    const uint32 id = static_cast<uint32>(m_pField->m_nId);
    bool ok = false;
    // A stream that already is a BinMem is encoded without a copy; another kind is first copied
    // into memory, and if that fails mem stays null and the write counts as failed.
    BinMem* mem = dynamic_cast<BinMem*>(&bytes);
    BinMem copy;
    if (!mem && copy.CopyFrom(bytes, 0, 0, 0))
        mem = &copy;
    if (mem)
        // An empty stream still writes the key and a zero size, as the empty text does.
        ok = mem->GetSize() ? m_pEncoder->encode<BinMem>(id, *mem) : m_pEncoder->encode<const char*>(id, "");
    m_bWriteFailed |= !ok;
    return ok;
}

StringA ProtobuffGenerator::GetFullSchemaName()
{
    StringA path;
    // Names are put in front while climbing to the root, so field "b" of struct "a" gives
    // "\p_schema\a\b".
    for (const TElem* e = m_pField; e; e = e->m_pParent) {
        path.Prepend(e->m_Name.GetString());
        path.Prepend("\\");
    }
    return path;
}

// ---- Forwarding listener ----

JsonListener::JsonListener(JsonSchema& schema, ProtobuffGenerator& generator, int32& errorLocation)
    : m_pSchema(&schema), m_pGenerator(&generator), m_pDelegate(&schema), m_pErrorLocation(&errorLocation)
{
}

bool JsonListener::EndMap()
{
    using namespace jsontoproto_detail;
    if (m_pDelegate->EndMap())
        return true;
    // Once the generator is in charge, false is a real failure; a code is filled in only if the
    // generator left none.
    if (m_pDelegate == m_pGenerator) {
        if (!*m_pErrorLocation)
            *m_pErrorLocation = elRefusedEnd;
        return false;
    }
    // The schema reader refuses the end of the "p_schema" object: the schema is complete.
    const JsonSchema::TElem& root = m_pSchema->GetRoot();
    if (root.m_pChildren && !root.m_pChildren->empty() && root.m_Name.Compare("p_schema") == 0) {
        // A single outermost element may be a message of its own and needs no id, so checking
        // starts at that element. With two or more, they are all fields of the root and each needs
        // a distinct id.
        const JsonSchema::TElem* top = root.m_pChildren->size() >= 2 ? &root : &*root.m_pChildren->begin();
        if (!m_pSchema->Validate(top))
            return false;
        // In a combined document the opening brace went to the schema reader, so the generator has
        // not begun the root message, and fields with ids need it open. A separate data document
        // brings its own opening brace, and an outermost struct without an id begins the message
        // in StartMap.
        if (root.m_pChildren->begin()->m_nId != 0 && !m_pGenerator->IsSeparateSchema() &&
            !m_pGenerator->BeginMessage())
            return false;
        m_pDelegate = m_pGenerator;
        return true;
    }
    if (!*m_pErrorLocation)
        *m_pErrorLocation = elNoSchema;
    return false;
}

// ---- Encoding ----

namespace jsontoproto_detail {

// One call's parse of one or two documents; the schema and the generator live in the call's
// block allocator, which is current for the whole call.
bool EncodeDocuments(Stream* schemaDoc, Stream& json, Stream& out, StringA& error,
                     const JsonToProtoBuff::TConvertCallback& convert)
{
    BlockAllocMgr::PAllocator storage(true);
    BlockAllocMgr::PAllocatorSelector select(&storage);
    JsonToProtoBuff::TParentData record;
    record.m_Convert = convert;
    bool ok = false;
    {
        // The order of these objects matters: the generator points into the schema tree and the
        // listener into both, so they are destroyed in reverse, all before the storage they use.
        JsonSchema schema(record.m_nErrorLocation);
        ProtobuffGenerator generator(schema, out, record, schemaDoc != nullptr);
        JsonListener listener(schema, generator, record.m_nErrorLocation);
        YajlParser parser(&listener);
        // A document that leaves the schema unfinished encodes nothing: a failure, not an
        // empty success.
        auto parse = [&](Stream& doc) {
            if (!parser.Parse(doc, &error, false))
                return false;
            if (listener.IsSwitched())
                return true;
            error.Empty();
            return record.Fail(elNoSchema);
        };
        // The schema has to be read first, through the same listener, so that the switch has taken
        // place before the data arrives. Finish runs only if every parse succeeded.
        ok = (!schemaDoc || parse(*schemaDoc)) && parse(json) && generator.Finish();
    }
    if (!ok)
        AppendLocation(error, record.m_nErrorLocation);
    return ok;
}

} // namespace jsontoproto_detail

// Here "p_schema" has to come before the data, because the schema reader refuses other keys,
// comments aside, until the schema is complete.
bool JsonToProtoBuff::Encode(Stream& json, Stream& out, StringA& error, TConvertCallback convert)
{
    return jsontoproto_detail::EncodeDocuments(nullptr, json, out, error, convert);
}

bool JsonToProtoBuff::Encode(Stream& schema, Stream& json, Stream& out, StringA& error, TConvertCallback convert)
{
    return jsontoproto_detail::EncodeDocuments(&schema, json, out, error, convert);
}

} // namespace pz
