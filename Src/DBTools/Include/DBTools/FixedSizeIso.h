#pragma once
// An ISO 3166 country code of N letters (2 or 3) held as text and packed, the first letter in
// the lowest byte; "ZZZ" stands for an unknown country.
#include <cstring>

template <unsigned N> class TFixedSizeIso {
public:
    static_assert(N == 2 || N == 3, "two- or three-letter codes");

    // The letters up to the first zero byte.
    explicit TFixedSizeIso(unsigned packed = 0)
    {
        for (unsigned i = 0; i < N && ((packed >> (8 * i)) & 0xFF); ++i) {
            m_Text[i] = static_cast<char>((packed >> (8 * i)) & 0xFF);
            m_Packed |= packed & (0xFFu << (8 * i));
        }
    }
    // A text of another length gives the empty code.
    explicit TFixedSizeIso(const char* text) : TFixedSizeIso(PackText(text)) {}

    const char* GetText() const { return m_Text; }
    unsigned GetPacked() const { return m_Packed; }

private:
    static unsigned PackText(const char* text)
    {
        if (!text || std::strlen(text) != N)
            return 0;
        unsigned packed = 0;
        for (unsigned i = 0; i < N; ++i)
            packed |= static_cast<unsigned>(static_cast<unsigned char>(text[i])) << (8 * i);
        return packed;
    }

    char m_Text[N + 1] = {};
    unsigned m_Packed = 0;
};
