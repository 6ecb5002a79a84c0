#pragma once
// Seam: a language tag (ISO 639 language, region, script, variant, each packed as ASCII bytes);
// normalisation and matching are built with the language codes.
#include <Platform/Types.h>

namespace pz {
class TLanguageCode {
public:
    uint32 m_Language = 0;
    uint32 m_Region = 0;
    uint32 m_Script = 0;
    uint32 m_Variant = 0;
};
} // namespace pz
