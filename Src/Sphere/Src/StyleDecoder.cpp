#include <Sphere/StyleDecoder.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

namespace {

using TStringArray = pz::vector<pz::StringW>;
using TStringArrayDecoder = pz::_CBFieldDecoderRepeated<TStringArray, pz::_CBFieldDecoder<pz::StringW>>;

} // namespace

pz::StructDecoder* CStyleContainer::NewStructDecoder(eContainerTypeEnum type, CStylesDecoders* schema,
                                                     pz::shared_ptr<CStyleContainer>& target)
{
    if (!schema)
        return nullptr;
    if (!schema->m_mapCallback)
        schema->m_mapCallback = [](pz::StructDecoder& decoder, TStyleGenericDecoder& nested) {
            return nested.mapStruct(decoder, nested);
        };
    if (!schema->m_endCallback)
        schema->m_endCallback = [](TStyleGenericDecoder& nested) { return nested.mapEnd(nested); };
    if (!schema->m_mapCallback || !schema->m_endCallback)
        return nullptr;
    pz::shared_ptr<TStyleGenericDecoder> context = pz::make_shared<TStyleGenericDecoder>();
    if (!context)
        return nullptr;
    context->m_target = target;
    context->m_schema = schema;
    context->m_type = type;
    return pz::StructDecoder::create<TStyleGenericDecoder>(context);
}

template <class V>
void CStyleContainer::DeclareField(pz::StructDecoder& decoder, int field, pz::map<long, V>& values, long id)
{
    if (V* entry = EntryOf(values, id))
        decoder.add<V>(static_cast<uint32>(field), *entry);
}

void CStyleContainer::InsertKeyValueFromStructDecoder(pz::StructDecoder* decoder, int field, int componentId,
                                                      eStyleComponentDataType kind, CStylesDecoders* schema)
{
    const long id = componentId;
    switch (kind) {
    case eDataUInt32:
        // (Re)declared unset: a struct that leaves the field out reads false with 0.
        if (unsigned int* entry = EntryOf(m_uint32Values, id)) {
            *entry = kUnsetValue;
            decoder->add<unsigned int>(static_cast<uint32>(field), *entry);
        }
        break;
    case eDataString:
        DeclareField(*decoder, field, m_stringValues, id);
        break;
    case eDataDouble:
        DeclareField(*decoder, field, m_doubleValues, id);
        break;
    case eDataBool:
        DeclareField(*decoder, field, m_boolValues, id);
        break;
    case eDataStringArray:
        if (TStringArray* entry = EntryOf(m_stringArrayValues, id))
            decoder->add_decoder<TStringArrayDecoder>(static_cast<uint32>(field), *entry);
        break;
    case eDataBinary:
        DeclareField(*decoder, field, m_binaryValues, id);
        break;
    case eDataUInt64:
        DeclareField(*decoder, field, m_uint64Values, id);
        break;
    case eDataContainers: {
        // Every occurrence is one child of this container, of container type componentId.
        pz::shared_ptr<TStyleGenericDecoder> nested = pz::make_shared<TStyleGenericDecoder>();
        if (!nested)
            break;
        nested->m_target = shared_from_this();
        nested->m_schema = schema;
        nested->m_type = static_cast<eContainerTypeEnum>(componentId);
        decoder->add_struct<TStyleGenericDecoder>(static_cast<uint32>(field), nested, schema->m_mapCallback,
                                                  schema->m_endCallback);
        break;
    }
    default:
        // An unknown data type registers nothing: its field is passed over.
        break;
    }
}

bool TStyleGenericDecoder::mapStruct(pz::StructDecoder& decoder, TStyleGenericDecoder& context)
{
    pz::shared_ptr<CStyleContainer> container = pz::make_shared<CStyleContainer>();
    if (!container)
        return true;
    // Listed before its fields are registered: the field decoders point into its entries, so it
    // must live until its struct closes. One the list cannot take is held aside, never filed, and
    // released only when a new container takes its place (a struct whose container cannot be made
    // leaves the field decoders aimed at the previous one).
    context.m_decoded.push_back(container);
    if (context.m_decoded.is_alloc_failed()) {
        context.m_decoded.set_alloc_failed(false);
        context.m_dropped = container;
    } else {
        context.m_dropped.reset();
    }
    CStylesDecoders& schema = *context.m_schema;
    auto list = schema.find(context.m_type);
    if (list == schema.end())
        list = schema.insert(CStylesDecoders::value_type(context.m_type, CStylesDecoders::mapped_type())).first;
    if (list != schema.end()) {
        int field = 1;
        for (const auto& registration : list->second)
            container->InsertKeyValueFromStructDecoder(&decoder, field++, registration.first, registration.second,
                                                       context.m_schema);
    }
    return true;
}

bool TStyleGenericDecoder::mapEnd(TStyleGenericDecoder& context)
{
    CStyleContainer* target = context.m_target.get();
    if (!target)
        return true;
    // The tree is the one of filing the whole list again at every close (the last of equal keys
    // wins), without its quadratic cost: while no other context filed into the target since this
    // one's last close, the containers filed then still hold their keys (a closed container's key
    // no longer changes) and only the new ones are filed. Two nested registrations of one type
    // file into the same target, and their keys can meet: then the whole list is filed again.
    if (target->m_childInserts != context.m_targetInserts)
        context.m_filed = 0;
    bool complete = true;
    for (; context.m_filed < context.m_decoded.size(); ++context.m_filed) {
        const pz::shared_ptr<CStyleContainer>& container = context.m_decoded[context.m_filed];
        if (!container)
            continue;
        // Component 1 when it holds a value; 0 when declared but absent (the read gives 0 for the
        // unset marker and leaves the value alone without an entry); else the container type.
        unsigned int id = IStyleContainer::kUnsetValue;
        const bool present = container->GetUInt32Value(IStyleContainer::eComponentIdentifier, id);
        const long key = present || id != IStyleContainer::kUnsetValue ? static_cast<long>(id)
                                                                        : static_cast<long>(context.m_type);
        pz::shared_ptr<IStyleContainer> child = container;
        const unsigned long before = target->m_childInserts;
        target->InsertKeyValue(key, child);
        complete = complete && target->m_childInserts != before;
    }
    // A child the target could not take is tried again at the next close, with the whole list.
    context.m_targetInserts = complete ? target->m_childInserts : target->m_childInserts - 1;
    return true;
}
