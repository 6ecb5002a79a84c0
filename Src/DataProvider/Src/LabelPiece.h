#pragma once
// One attribute's share of a label: the value, or "key: value" when the rule shows its key.
#include <Platform/Strings/DString.h>

namespace dp {

inline pz::StringW LabelPiece(bool showKey, const pz::StringA& key, const pz::StringA& value)
{
    pz::StringW piece;
    if (showKey) {
        piece += pz::StringW(key).GetPtr();
        piece += u": ";
    }
    piece += pz::StringW(value).GetPtr();
    return piece;
}

} // namespace dp
