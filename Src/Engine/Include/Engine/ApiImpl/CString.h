#pragma once
// The engine's strings behind qor::IString: CString grows on demand (a foundation heap string),
// CText<N> keeps at most N - 1 code units inside the object and never allocates (ISO codes).
// Both answer pointer management 0: their last release hands them to the SDK.
#include <API/String.h>
#include <Platform/Strings/DString.h>

#include <type_traits>

namespace qorImpl {

// The IString operations shared by both strings, over their foundation storage. Operations that
// would make a fixed text longer than it holds leave it unchanged and log the assertion "false".
template <class TStore> class TStringImpl : public qor::IString, public TStore {
public:
    TStringImpl() = default;
    TStringImpl(const TStringImpl& other) : qor::IString(other), TStore(other) {}
    TStringImpl& operator=(const TStringImpl&) = delete;

    // 0; -14 when there is no room for the text (a heap string's, or a fixed text's conversion),
    // which then stays as it was. A fixed text keeps what fits and answers 0.
    int Assign(const qor::IString& other) override;
    int Assign(const char* utf8, int length) override;
    int Assign(const char16_t* text, int length) override;
    int Assign(const char32_t* text, int length) override;
    const char16_t* GetData() const override { return TStore::GetPtr(); }
    int GetLength() const override { return static_cast<int>(TStore::GetLength()); }
    int CompareCaseSensitive(const qor::IString& other) const override;
    int CompareCaseSensitive(const char* utf8) const override;
    int CompareCaseSensitive(const char16_t* pszStr) const override;
    qor::IString& FormatString(const char* format, ...) override;
    qor::IString& FormatString(const char16_t* format, ...) override;
    qor::IString& FormatString(const char16_t* format, va_list args) override;
    void AppendString(const char* utf8, int length) override;
    void AppendString(const char16_t* text, int length) override;
    int FindString(const char16_t* pszStr, int from) const override;
    int FindString(char16_t ch, int from) const override;
    int FindStringReverse(const char16_t* pszStr, int from) const override;
    int FindStringReverse(char16_t ch, int from) const override;
    int FindSeparators(const char16_t* pszCharSet, int from) const override;
    void InsertString(const char16_t* pszStr, int pos) override;
    void ReplaceString(const char16_t* pszStr, int pos, int count) override;
    void ReplaceAllString(const char16_t* old, const char16_t* replacement) override;
    void ReplaceInSet(const char16_t* pszCharSet, char16_t ch) override;
    void Remove(int pos, int count) override;
    void PrependString(const char* utf8, int length) override;
    void PrependString(const char16_t* text, int length) override;
    void ConvertToUpper(int index, int count) override;
    void ConvertToLower(int index, int count) override;
    int ConvertToInt(int index, int count) const override;
    int64_t ConvertToLargeInt(int index, int count) const override;
    double ConvertToFloat(int index, int count) const override;
    // Surrogate pairs become one four-byte sequence, unpaired surrogates three bytes each.
    std::string ConvertToString(int index, int count) const override;
    std::u16string ConvertToString16(int index, int count) const override;
    std::u32string ConvertToString32(int index, int count) const override;
    // Removes tab, line feed, carriage return, space, U+200E and U+200F at both ends.
    void TrimString() override;
    bool IsRightToLeft() const override;

protected:
    static constexpr bool kFixed = !std::is_same<TStore, pz::StringW>::value;

    // Units from index to the end or count of them: the length of the range, 0 for an index not
    // inside the text.
    uint32_t RangeLength(int index, int count) const;
    // Takes the text of result when it fits; else logs "false" and keeps its own.
    void Commit(const pz::StringW& result);
    // Room in a heap string for extra units behind its length units (at least twice the room
    // it has when it must grow): its buffer, or null when it cannot grow.
    char16_t* GrowFor(uint32 length, uint32 extra);
    // Takes the n units at text (a heap string: 0, or -14 without the room, the text unchanged).
    int AssignCounted(const char16_t* text, uint32 n);
    // A fixed text takes the first units of a converted text.
    void AssignConverted(const pz::StringW& converted);
    // Assigns n UTF-8 bytes or UTF-32 code points, converted in room code units: 0, or -14
    // without the room (the text unchanged).
    template <class C> int AssignConverting(const C* text, uint32 n, uint64 room);
};

class CString : public TStringImpl<pz::StringW> {
public:
    // Assign keeps nothing but the buffer: lists copy into the strings they hold.
    static constexpr bool kAssignsWhole = true;

    CString() = default;
    CString(const CString& other) : TStringImpl(other) {}
    explicit CString(const qor::IString& other) { TStringImpl::Assign(other); }
    explicit CString(const pz::StringW& text) { TStringImpl::Assign(text.GetPtr(), static_cast<int>(text.GetLength())); }
    CString(const char16_t* text, int length) { TStringImpl::Assign(text, length); }
    CString(const char* utf8, int length) { TStringImpl::Assign(utf8, length); }
    CString(const char32_t* text, int length) { TStringImpl::Assign(text, length); }

    // Unit by unit after simple lower-casing; a proper prefix orders first.
    int CompareCaseInsensitive(const qor::IString& other) const override;
};

template <uint32 N> class CText : public TStringImpl<pz::TextW<N>> {
public:
    CText() = default;
    CText(const CText& other) : TStringImpl<pz::TextW<N>>(other) {}
    explicit CText(const qor::IString& other) { TStringImpl<pz::TextW<N>>::Assign(other); }
    CText(const char16_t* text, int length) { TStringImpl<pz::TextW<N>>::Assign(text, length); }

    // Unit by unit through the search folding (no case, no diacritics, punctuation as space).
    int CompareCaseInsensitive(const qor::IString& other) const override;
};

extern template class TStringImpl<pz::StringW>;
extern template class TStringImpl<pz::TextW<4>>;
extern template class CText<4>;

// Results of several Assigns in a row: the first failure, else 0. An object copied member by
// member is no copy when any member could not take its text.
inline int FirstFailure(int sofar, int next) { return sofar < 0 ? sofar : next < 0 ? next : 0; }

} // namespace qorImpl
