#pragma once
// The API's UTF-16 string: the interface IString (lengths, indices and counts in UTF-16 code units;
// a count of -1 is the whole text), its handle String, and the list of strings.
#include <API/ApiObject.h>
#include <API/List.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace qor {

class IString : public IShared {
public:
    virtual int Assign(const IString& other) = 0;
    virtual int Assign(const char* utf8, int length) = 0;
    virtual int Assign(const char16_t* text, int length) = 0;
    virtual int Assign(const char32_t* text, int length) = 0;
    // The zero-terminated text, valid until the next change.
    virtual const char16_t* GetData() const = 0;
    virtual int GetLength() const = 0;
    // -1, 0 or 1 (greater values for a prefix in the standalone string's case-sensitive order).
    virtual int CompareCaseInsensitive(const IString& other) const = 0;
    virtual int CompareCaseSensitive(const IString& other) const = 0;
    virtual int CompareCaseSensitive(const char* utf8) const = 0;
    virtual int CompareCaseSensitive(const char16_t* text) const = 0;
    virtual IString& FormatString(const char* format, ...) = 0;
    virtual IString& FormatString(const char16_t* format, ...) = 0;
    virtual IString& FormatString(const char16_t* format, va_list args) = 0;
    virtual void AppendString(const char* utf8, int length) = 0;
    virtual void AppendString(const char16_t* text, int length) = 0;
    // Index of the first occurrence at or after from; -1 when none.
    virtual int FindString(const char16_t* text, int from) const = 0;
    virtual int FindString(char16_t ch, int from) const = 0;
    // Index of the last occurrence starting at or before from (negative: counted from the end).
    virtual int FindStringReverse(const char16_t* text, int from) const = 0;
    virtual int FindStringReverse(char16_t ch, int from) const = 0;
    // Index of the first unit at or after from that belongs to the set; -1 when none.
    virtual int FindSeparators(const char16_t* set, int from) const = 0;
    virtual void InsertString(const char16_t* text, int pos) = 0;
    virtual void ReplaceString(const char16_t* text, int pos, int count) = 0;
    virtual void ReplaceAllString(const char16_t* old, const char16_t* replacement) = 0;
    virtual void ReplaceInSet(const char16_t* set, char16_t ch) = 0;
    virtual void Remove(int pos, int count) = 0;
    virtual void PrependString(const char* utf8, int length) = 0;
    virtual void PrependString(const char16_t* text, int length) = 0;
    virtual void ConvertToUpper(int index, int count) = 0;
    virtual void ConvertToLower(int index, int count) = 0;
    virtual int ConvertToInt(int index, int count) const = 0;
    virtual int64_t ConvertToLargeInt(int index, int count) const = 0;
    virtual double ConvertToFloat(int index, int count) const = 0;
    virtual std::string ConvertToString(int index, int count) const = 0;
    virtual std::u16string ConvertToString16(int index, int count) const = 0;
    virtual std::u32string ConvertToString32(int index, int count) const = 0;
    // Writes the terminator at index length; a length not inside the text changes nothing.
    virtual void TruncateString(int length)
    {
        if (length >= 0 && length < GetLength())
            const_cast<char16_t*>(GetData())[length] = 0;
    }
    virtual void TrimString() = 0;
    virtual bool IsRightToLeft() const = 0;
};

template <> struct StandaloneObjects<IString> {
    static IString* MakeEmpty();
    static IString* MakeCopy(const IString& source);
};

class String : public ApiObject<IString, true> {
public:
    String() = default;
    // UTF-16 or UTF-8 text (length -1: up to the terminator); the SDK's string, or the standalone
    // one without an SDK.
    String(const char16_t* text, int length = -1);
    String(const char* text, int length = -1);

    // Replaces the text of this handle's own copy.
    String& assign(const char* text, int length = -1);

    // A new string formatted from format and the arguments (stays empty on a standalone string).
    template <class... A> static String formatString(const String& format, A... args)
    {
        String out;
        if (IString* text = out.get())
            text->FormatString(format->GetData(), args...);
        return out;
    }

    using ApiObject<IString, true>::ApiObject;
};

template <> struct ApiHandle<IString> {
    using type = String;
};

} // namespace qor
