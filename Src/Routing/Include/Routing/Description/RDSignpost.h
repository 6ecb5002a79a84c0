#pragma once
// The items of a map sign text: U+0007-separated items, each one or two 16-bit control words
// followed by its payload. The control words give the item's type, connection code, ambiguity
// mark and place on the panel:
//
//   bit  15 14 13 | 12 11 10 | 9 8 7 | 6         | 5 4        | 3 2 1 0
//        layout   | row      | col   | ambiguity | connection | type       (layout other than 1)
//        layout   | row (0..63)      | ambiguity | connection | type       (layout 1; the column
//                                                                          is the low 4 bits of
//                                                                          the second word)
#include <Platform/Types.h>

class TSignpostControl {
public:
    // Item types the description and the colours read.
    enum EType : uint32 { eTypeDestination = 1, eTypeRouteNumber = 2, eTypeDirection = 3, eTypePictogram = 6,
                          eTypeExit = 7 };

    // Decodes the control words at the start of item (length code units, none beyond read).
    // False when the item is shorter than its control words: the fields of the first word are
    // set all the same, the column stays 0.
    bool Decode(const char16_t* item, uint32 length);
    // Whether an item of this type is sign content (types 4, 5 and 6 are not).
    static bool IsContent(uint32 type) { return type != 4 && type != 5 && type != 6; }

    uint32 m_type = 0;
    uint32 m_connection = 0;
    bool m_ambiguity = false;
    uint8 m_row = 0;
    uint8 m_column = 0;
    uint32 m_layout = 0;
    // Control words the item starts with: 2 for layout 1, else 1.
    uint32 m_words = 1;
};
