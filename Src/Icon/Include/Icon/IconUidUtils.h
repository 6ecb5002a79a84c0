#pragma once
// The 32-bit icon uid: the icon type in bits 27-31 and a 27-bit payload; 0xFFFFFFFF is no icon.
//
//   31     27 26                  12 11               0
//   [ type  ][ main category (12)   ][ subcategory (12) ]   types 1, 2, 4 (and 31 with both 0)
//   [   3   ][000][ 3rd ][ 2nd ][ 1st letter ]              a country flag (ISO alpha-3, bits 0-23)
//
// Builders that get ids out of range assert (logged, never fatal) and form the value as given, so
// that a caller's uid stays the same whatever the build.
#include <Platform/Types.h>

namespace IconUidUtils {

enum : uint32 {
    ICON_ID_MASK = 0x7FFFFFF,
    CATEGORY_ID_MASK = 0xFFF,
};

// type << 27 | the low 27 bits of id.
uint32 CreateIconUid(uint32 type, uint32 id);
// type << 27 | main << 12 | sub; ids above 4095 spill into the bits above them.
uint32 CreateMainAndSubcategoryIconUid(uint8 type, uint16 mainCategoryId, uint16 subcategoryId);
// The packed letters (first in the low byte) | type 3; a value reaching the type bits spills into them.
uint32 CreateCountryFlagIconUid(uint32 countryIso3Number);
void DecomposeMainAndSubcategory(uint32 uid, uint16& mainCategoryId, uint16& subcategoryId);
// The packed letters of a country flag's uid.
uint32 ExtractCountryIso3FromCountryFlagIconUid(uint32 uid);
// The social-event layout: second = bits 15-23, third = bits 0-14, flag = bit 24.
void DecomposeSocialEvent(uint32 uid, uint32& second, uint32& third, bool& flag);
uint32 GetTypeFromIconUid(uint32 uid);

} // namespace IconUidUtils
