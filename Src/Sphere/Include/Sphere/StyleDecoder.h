#pragma once
// The style decoder: a struct of the struct codec turned into a tree of style containers under a
// style schema. For each container type the schema lists its registrations (component id, data
// type); a registration's 1-based position in the list is its field number in that type's struct.
// The decoder knows no component: the same steps build every level of the tree.
//
//   struct of type T:  field k = the k-th registration of T
//     uint32 / bool / uint64   varint          string, string-array item, binary   length-delimited
//     double                   8 bytes LE      nested containers   one nested struct per child,
//                                                                  of type = the component id
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Sphere/StyleContainer.h>

namespace pz {
class StructDecoder;
}
struct TStyleGenericDecoder;

// The style schema: the registration list of each container type. A type without a list gets an
// empty one the first time a struct of it is decoded.
class CStylesDecoders
    : public pz::map<IStyleContainer::eContainerTypeEnum,
                     pz::vector<pz::pair<int, IStyleContainer::eStyleComponentDataType>>> {
public:
    // The callbacks every nested-struct registration binds, made by the first run and shared by
    // all (copying one allocates nothing).
    pz::function<bool, pz::StructDecoder&, TStyleGenericDecoder&> m_mapCallback;
    pz::function<bool, TStyleGenericDecoder&> m_endCallback;
};

// The decoding context of one struct field (or of the top-level struct): the structs of its type
// become containers, filed into the target's children when each struct closes. Held by shared
// pointer, shared by the struct decoder and the callbacks bound to it.
struct TStyleGenericDecoder {
    pz::shared_ptr<CStyleContainer> m_target;
    CStylesDecoders* m_schema = nullptr;
    IStyleContainer::eContainerTypeEnum m_type = IStyleContainer::eContainerRoot;
    // The containers of this context's structs, in decoding order; the first m_filed are in the
    // target already, and m_targetInserts is the target's count of stored children after this
    // context's last close.
    pz::vector<pz::shared_ptr<CStyleContainer>> m_decoded;
    size_t m_filed = 0;
    unsigned long m_targetInserts = 0;
    // The container of the last struct when the list could not take it: decoded, never filed.
    pz::shared_ptr<CStyleContainer> m_dropped;

    // A struct of the context's type begins: makes its container and registers its fields on
    // decoder. Always true (a container that cannot be made or listed is dropped).
    bool mapStruct(pz::StructDecoder& decoder, TStyleGenericDecoder& context);
    // Such a struct ends: files every decoded container of the context into the target (the last
    // of equal keys wins). Always true.
    bool mapEnd(TStyleGenericDecoder& context);

    // The hooks of the top-level decoder.
    bool begin(bool&) { return true; }
    bool map(pz::StructDecoder& decoder) { return mapStruct(decoder, *this); }
    bool end() { return mapEnd(*this); }
};
