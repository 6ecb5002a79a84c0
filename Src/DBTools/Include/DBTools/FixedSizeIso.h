#pragma once
// An ISO 3166 country code of N letters (2 or 3) held as text and packed, the first letter in
// the lowest byte. The packed 0xFFFFFFFF that the map gives for an unknown country id becomes
// "ZZZ" (0x005A5A5A), the code of an unknown country.
#include <Platform/Utils/System.h>

#include <cstring>

template <unsigned N> class TFixedSizeIso {
public:
    static_assert(N == 2 || N == 3, "two- or three-letter codes");
    static constexpr unsigned kUnknownId = 0xFFFFFFFFu;

    // The N low bytes are the letters (the text ends at a zero byte); the packed form is kept
    // as given, 0xFFFFFFFF aside.
    explicit TFixedSizeIso(unsigned packed = 0)
    {
        if (packed == kUnknownId) {
            SetIsoFromString(N == 3 ? "ZZZ" : "ZZ");
            return;
        }
        m_Packed = packed;
        for (unsigned i = 0; i < N; ++i)
            m_Text[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
    }
    // A text of exactly N bytes; any other is asserted and leaves the code empty.
    explicit TFixedSizeIso(const char* text) { SetIsoFromString(text); }
    ~TFixedSizeIso() = default;

    const char* GetText() const { return m_Text; }
    unsigned GetPacked() const { return m_Packed; }
    // Equal codes pack equally; lists sort by the texts byte by byte.
    bool operator==(const TFixedSizeIso& other) const { return m_Packed == other.m_Packed; }
    bool operator!=(const TFixedSizeIso& other) const { return m_Packed != other.m_Packed; }
    bool operator<(const TFixedSizeIso& other) const { return std::strcmp(m_Text, other.m_Text) < 0; }

    // Stores text when it has exactly N bytes (length: its byte count, or -1 up to its zero byte);
    // any other is asserted and leaves the code empty.
    void SetIsoFromString(const char* text, int32 length = -1)
    {
        std::memset(m_Text, 0, sizeof m_Text);
        m_Packed = 0;
        if (!text || (length < 0 ? std::strlen(text) : size_t(length)) != N || std::memchr(text, 0, N)) {
            PZ_ASSERT(false);
            return;
        }
        for (unsigned i = 0; i < N; ++i) {
            m_Text[i] = text[i];
            m_Packed |= static_cast<unsigned>(static_cast<unsigned char>(text[i])) << (8 * i);
        }
    }

private:
    char m_Text[N + 1] = {};
    unsigned m_Packed = 0;
};

using TIso3 = TFixedSizeIso<3>;
using TIso2 = TFixedSizeIso<2>;
