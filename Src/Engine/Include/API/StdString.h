#pragma once
// The string that needs no SDK: UTF-16 text in a standard string, converted with the standard
// library's Unicode converters. Formatting does nothing, case and white space follow the C
// library's single-byte rules, and bad input surfaces as the standard library's exceptions.
// Its last Release deletes it (pointer management 1).
#include <API/String.h>

#include <string>

namespace qor {

class StdString : public IString, public std::u16string {
public:
    StdString() = default;
    StdString(const char16_t* text, int length);
    StdString(const char* utf8, int length);
    int getPointerManagement() const override { return 1; }

    // UTF-32 to UTF-16 through the little-endian converter.
    static std::u16string fromUTF32(const char32_t* text, int length);

    int Assign(const IString& other) override;
    int Assign(const char* utf8, int length) override;
    int Assign(const char16_t* text, int length) override;
    int Assign(const char32_t* text, int length) override;
    const char16_t* GetData() const override { return c_str(); }
    int GetLength() const override { return static_cast<int>(size()); }
    int CompareCaseInsensitive(const IString& other) const override;
    int CompareCaseSensitive(const IString& other) const override;
    int CompareCaseSensitive(const char* utf8) const override;
    int CompareCaseSensitive(const char16_t* text) const override;
    IString& FormatString(const char* format, ...) override;
    IString& FormatString(const char16_t* format, ...) override;
    IString& FormatString(const char16_t* format, va_list args) override;
    void AppendString(const char* utf8, int length) override;
    void AppendString(const char16_t* text, int length) override;
    int FindString(const char16_t* text, int from) const override;
    int FindString(char16_t ch, int from) const override;
    int FindStringReverse(const char16_t* text, int from) const override;
    int FindStringReverse(char16_t ch, int from) const override;
    int FindSeparators(const char16_t* set, int from) const override;
    void InsertString(const char16_t* text, int pos) override;
    void ReplaceString(const char16_t* text, int pos, int count) override;
    void ReplaceAllString(const char16_t* old, const char16_t* replacement) override;
    void ReplaceInSet(const char16_t* set, char16_t ch) override;
    void Remove(int pos, int count) override;
    void PrependString(const char* utf8, int length) override;
    void PrependString(const char16_t* text, int length) override;
    void ConvertToUpper(int from, int to) override;
    void ConvertToLower(int from, int to) override;
    int ConvertToInt(int start, int count) const override;
    int64_t ConvertToLargeInt(int start, int count) const override;
    double ConvertToFloat(int start, int count) const override;
    // The range as UTF-8; an unpaired surrogate anywhere in it raises std::range_error.
    std::string ConvertToString(int start, int count) const override;
    std::u16string ConvertToString16(int start, int count) const override;
    // The range as code points; an unpaired surrogate anywhere in it raises std::range_error.
    std::u32string ConvertToString32(int start, int count) const override;
    // Sets the length to n, padding with zero units.
    void TruncateString(int n) override;
    void TrimString() override;
    bool IsRightToLeft() const override { return false; }

private:
    std::u16string Range(int start, int count) const;
    int CompareUnits(const char16_t* text, size_t length) const;
};

} // namespace qor
