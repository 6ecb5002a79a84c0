#pragma once
// Consumer of the all-languages form of a feature's administrative areas: the country first, then
// each requested level with every language variant of its name.
#include <Platform/Types.h>

namespace DBReader {

class IAdminStringParser {
public:
    // level 0: the country, its name in the interface language, count 0 and no masks; levels 1..4:
    // the entries back to back as ReadStringAllLanguages gives them, with their language masks.
    virtual void AddString(uint8 level, const char16_t* strings, uint32 count, const uint8* languageMasks) = 0;

protected:
    ~IAdminStringParser() = default;
};

} // namespace DBReader
