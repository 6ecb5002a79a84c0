#pragma once
// The parts of a 32-bit icon id: the kind in bits 27-31 and a 27-bit payload; category kinds
// carry main << 12 | sub, a country flag its alpha-3 letters (first letter in the low byte).
// 0xFFFFFFFF is no icon.
namespace IconUidUtils {

inline unsigned GetTypeFromIconUid(unsigned id) { return id >> 27; }

inline void DecomposeMainAndSubcategory(unsigned id, unsigned short& main, unsigned short& sub)
{
    main = static_cast<unsigned short>((id >> 12) & 0xFFF);
    sub = static_cast<unsigned short>(id & 0xFFF);
}

inline unsigned ExtractCountryIso3FromCountryFlagIconUid(unsigned id) { return id & 0x7FFFFFF; }

inline unsigned MakeCategoryIconUid(unsigned kind, unsigned short main, unsigned short sub)
{
    return kind << 27 | static_cast<unsigned>(main & 0xFFF) << 12 | (sub & 0xFFF);
}

} // namespace IconUidUtils
