#pragma once
// Logical to visual order for labels and interface texts: paired characters mirrored, Arabic
// letters shaped into their presentation forms, control and markup characters dropped. The
// software text renderer owns one parser and lends it to the label placement.
#include <Platform/Strings/StringBaseW.h>

struct UBiDiTransform;

namespace pz {

class BaseBidiParser {
public:
    virtual ~BaseBidiParser() = default;
    // out becomes the visual form of in; returns its length, 0 when there is no visual text.
    virtual int Logical2Visual(const StringWBase& in, StringWBase& out) = 0;
    // The zero-terminated in (inLen is not used) into out, which holds outLen units and a
    // terminator; returns the units written before the terminator.
    virtual int Logical2Visual(const wchar* in, int inLen, wchar* out, int outLen) = 0;

    // Drops every unit below U+0020 and '[' ']' '^' '{' '}' '~' from the first count units, keeping
    // the order of the rest; terminates after the kept ones and returns their number.
    int RemoveBidiMarks(wchar* text, int count);
    // Appends the direction mark an ellipsis after text[index] needs for the interface direction:
    // U+200E in a right-to-left interface after a non right-to-left character; U+200F in a
    // left-to-right one after a right-to-left character or a space that follows one.
    static void AdjustEllipsis(StringWBase& text, int index);

protected:
    BaseBidiParser() = default;
    BaseBidiParser(const BaseBidiParser&) = default;
    BaseBidiParser& operator=(const BaseBidiParser&) = default;
};

// Over ICU's bidi transform. One thread at a time: the transform object is not shareable.
class ICUBidiParser : public BaseBidiParser {
public:
    ICUBidiParser();
    ~ICUBidiParser() override;
    ICUBidiParser(const ICUBidiParser&) = delete;
    ICUBidiParser& operator=(const ICUBidiParser&) = delete;

    // When ICU fails, out holds the logical text unchanged (cut to fit) and the result is 0.
    int Logical2Visual(const StringWBase& in, StringWBase& out) override;
    int Logical2Visual(const wchar* in, int inLen, wchar* out, int outLen) override;

private:
    // Null when ICU could not open one; the transform then makes its own for each call.
    UBiDiTransform* m_pTransform;
};

} // namespace pz
