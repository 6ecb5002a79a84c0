/*
 * Two helpers on the public SDK types: one finds a value among a landmark's extra info strings,
 * the other turns a text of four numbers into the ordered corners of a box. Missing input gives an
 * empty string or zeros rather than an error.
 */
#include <API/Landmark.h>

#include <algorithm>

namespace qor {

// The first item that begins with the key wins: "a = " on "a = 5" gives "5". An item equal to the
// key ends the search with an empty string.
String Landmark::findExtraInfo(const String& key) const
{
    const ILandmark* landmark = getConst();
    const IString* wanted = key.getConst();
    if (!landmark || !wanted)
        return String();
    const int keyLength = wanted->GetLength();
    const IList<IString>& items = landmark->GetExtraInfo();
    for (int i = 0, n = items.GetCount(); i < n; ++i) {
        const IString* item = items.GetItem(i);
        // Items are the key followed by the value: the key must open the item, so that a key
        // ending another one ('ba = ' for 'a = ') does not answer.
        if (!item || item->GetLength() < keyLength || (keyLength && item->FindString(wanted->GetData(), 0) != 0))
            continue;
        if (item->GetLength() <= keyLength)
            return String();
        return String(item->GetData() + keyLength, item->GetLength() - keyLength);
    }
    return String();
}

DisplayBoxCorners ParseDisplayBox(const String& text)
{
    double numbers[4] = {0.0, 0.0, 0.0, 0.0};
    const IString* box = text.getConst();
    if (box) {
        const char16_t* units = box->GetData();
        const int length = box->GetLength();
        int found = 0;
        for (int at = 0; at < length && found < 4;) {
            int end = at;
            while (end < length && units[end] != u' ')
                ++end;
            // Leading or repeated spaces make empty pieces, which use up no number.
            if (end > at) {
                const String piece(units + at, end - at);
                numbers[found++] = piece.getConst() ? piece->ConvertToFloat(0, -1) : 0.0;
            }
            at = end + 1;
        }
    }
    DisplayBoxCorners corners;
    corners.topLatitude = std::max(numbers[1], numbers[3]);
    corners.leftLongitude = std::min(numbers[0], numbers[2]);
    corners.bottomLatitude = std::min(numbers[1], numbers[3]);
    corners.rightLongitude = std::max(numbers[0], numbers[2]);
    return corners;
}

} // namespace qor
