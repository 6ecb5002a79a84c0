#pragma once
// The style schema of the style decoder's fuzz target (the seed writer writes its field numbers):
// every data type once, a type nested in itself, keyed children, a kind outside the table and a
// type without a list.
//   type 0:  1 id, 2 string, 3 double, 4 bool, 5 layers (type 10), 6 string array, 7 binary,
//            8 uint64, 9 kind 9 (skipped), 10 itself (type 0), 11 bare (type 20, no list)
//   type 10 (a stops container): 1 id, 2 stops (type 11), 3 easing
//   type 11: 1 zoom, 2 colour, 3 flag
#include <Sphere/StyleDecoder.h>

namespace qorfuzz {

inline void FillStyleFuzzSchema(CStylesDecoders& schema)
{
    using Kind = IStyleContainer::eStyleComponentDataType;
    using Type = IStyleContainer::eContainerTypeEnum;
    const auto add = [&](int type, int component, int kind) {
        schema[static_cast<Type>(type)].push_back(pz::pair<int, Kind>(component, static_cast<Kind>(kind)));
    };
    add(0, 1, IStyleContainer::eDataUInt32);
    add(0, 2, IStyleContainer::eDataString);
    add(0, 3, IStyleContainer::eDataDouble);
    add(0, 4, IStyleContainer::eDataBool);
    add(0, 10, IStyleContainer::eDataContainers);
    add(0, 6, IStyleContainer::eDataStringArray);
    add(0, 7, IStyleContainer::eDataBinary);
    add(0, 8, IStyleContainer::eDataUInt64);
    add(0, 40, 9);
    add(0, 0, IStyleContainer::eDataContainers);
    add(0, 20, IStyleContainer::eDataContainers);
    add(10, 1, IStyleContainer::eDataUInt32);
    add(10, 11, IStyleContainer::eDataContainers);
    add(10, 57, IStyleContainer::eDataUInt32);
    add(11, 1, IStyleContainer::eDataUInt32);
    add(11, 10, IStyleContainer::eDataUInt32);
    add(11, 5, IStyleContainer::eDataBool);
}

} // namespace qorfuzz
