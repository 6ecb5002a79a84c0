#pragma once
// The kinds of a landmark's contact fields; 3 and 4 only come from a map's extended entries.

namespace qor {

enum EContactInfoFieldType : int {
    CIFT_Phone = 0,
    CIFT_Email = 1,
    CIFT_Web = 2,
};

} // namespace qor
