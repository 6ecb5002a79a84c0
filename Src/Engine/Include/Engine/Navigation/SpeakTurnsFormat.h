#pragma once
// The one formatter of prompt texts that carry conversions ("follow the signposts towards %s",
// "%d.", "Distance is %s, time is %s."). Voice bundles and translations supply these texts, so a
// text is used only when its conversions are exactly the ones its phrase expects; any other text
// drops the phrase with one log line and never reaches a printf-style reader of arguments.
#include <Platform/Strings/DString.h>

class CSpeakTurnsFormat {
public:
    // The conversions a phrase expects; "%%" is allowed in every shape.
    enum EShape : int {
        eOneText = 0,    // "%s" once
        eTwoTexts = 1,   // "%s" twice
        eOneInteger = 2, // "%d" or "%i" once
    };

    // One text argument: length units (the text need not end there).
    struct TText {
        const char16_t* units;
        uint32 length;
    };

    // out = format with its conversions replaced by texts (in order) or number; false, with out
    // emptied and one log line, when format's conversions are not exactly those of shape (and,
    // with out emptied, when out cannot take the result).
    static bool Format(const pz::StringW& format, EShape shape, const pz::StringW* texts, int number,
                       pz::StringW& out);
    // The same over text arguments that are parts of other texts, for a zero-terminated format
    // (null counts as empty).
    static bool FormatUnits(const char16_t* format, EShape shape, const TText* texts, int number, pz::StringW& out);
    static bool FormatUnits(const pz::StringW& format, EShape shape, const TText* texts, int number,
                            pz::StringW& out)
    {
        return FormatUnits(format.GetString(), shape, texts, number, out);
    }
    static bool FormatText(const pz::StringW& format, const pz::StringW& text, pz::StringW& out)
    {
        return Format(format, eOneText, &text, 0, out);
    }
    static bool FormatText(const pz::StringW& format, const TText& text, pz::StringW& out)
    {
        return FormatUnits(format, eOneText, &text, 0, out);
    }
    static bool FormatText(const char16_t* format, const TText& text, pz::StringW& out)
    {
        return FormatUnits(format, eOneText, &text, 0, out);
    }
    // format with its one "%s" replaced by first into firstOut and by second into secondOut, the
    // format read once. False, with one log line, when its conversions are not one "%s" (both
    // outputs then untouched), or when an output cannot take its result (that one emptied).
    static bool FormatTextPair(const char16_t* format, const TText& first, const TText& second,
                               pz::StringW& firstOut, pz::StringW& secondOut);
    static bool FormatTexts(const pz::StringW& format, const pz::StringW& first, const pz::StringW& second,
                            pz::StringW& out)
    {
        const pz::StringW texts[2] = {first, second};
        return Format(format, eTwoTexts, texts, 0, out);
    }
    static bool FormatNumber(const pz::StringW& format, int number, pz::StringW& out)
    {
        return Format(format, eOneInteger, nullptr, number, out);
    }

private:
    struct TScan;
    // The first pass over format (null counts as empty): false, with the log line, when its
    // conversions are not exactly those of shape or it needs texts and has none.
    static bool Scan(const char16_t* format, EShape shape, bool haveTexts, TScan& scan);
    // The second pass: out sized once and filled; false, out emptied, when it cannot be sized.
    static bool Write(const TScan& scan, const TText* texts, int textCount, const char16_t* digits,
                      uint32 digitCount, pz::StringW& out);
};
