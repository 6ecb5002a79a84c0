/*
 * Packs and unpacks 32-bit icon uids: the type sits in bits 27 to 31, and the bits below hold an
 * id laid out differently from type to type.
 */
#include <Icon/IconUidUtils.h>

#include <Platform/Utils/System.h>

namespace IconUidUtils {

uint32 CreateIconUid(uint32 type, uint32 id) { return type << 27 | (id & ICON_ID_MASK); }

uint32 CreateMainAndSubcategoryIconUid(uint8 type, uint16 mainCategoryId, uint16 subcategoryId)
{
    // The parts are joined by OR, so a subcategory past the mask would spill into the main
    // category's bits.
    PZ_ASSERT(mainCategoryId <= CATEGORY_ID_MASK && subcategoryId <= CATEGORY_ID_MASK);
    return uint32(type) << 27 | uint32(mainCategoryId) << 12 | uint32(subcategoryId);
}

uint32 CreateCountryFlagIconUid(uint32 countryIso3Number)
{
    PZ_ASSERT((countryIso3Number & ICON_ID_MASK) == countryIso3Number);
    // 0x18000000 is type 3 shifted by 27: country 276 gives 0x18000114.
    return countryIso3Number | 0x18000000u;
}

void DecomposeMainAndSubcategory(uint32 uid, uint16& mainCategoryId, uint16& subcategoryId)
{
    mainCategoryId = uint16((uid >> 12) & CATEGORY_ID_MASK);
    subcategoryId = uint16(uid & CATEGORY_ID_MASK);
}

uint32 ExtractCountryIso3FromCountryFlagIconUid(uint32 uid) { return uid & ICON_ID_MASK; }

void DecomposeSocialEvent(uint32 uid, uint32& second, uint32& third, bool& flag)
{
    second = (uid >> 15) & 0x1FF;
    third = uid & 0x7FFF;
    flag = (uid >> 24 & 1) != 0;
}

uint32 GetTypeFromIconUid(uint32 uid) { return uid >> 27; }

} // namespace IconUidUtils
