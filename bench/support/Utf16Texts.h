#pragma once
// What the peers of the engine's text records do to hold their texts as UTF-16, as the engine
// does: a text to UTF-8 for writing and UTF-8 bytes back, with the engine's own converters, and a
// numbered text.
#include <Platform/Strings/Utf.h>

#include <protozero/data_view.hpp>

#include <string>

namespace qorbench {

// A UTF-16 text as UTF-8 in a reused buffer.
inline const std::string& ToUtf8(const std::u16string& text, std::string& buffer)
{
    buffer.resize(text.size() * 3 + 1);
    buffer.resize(size_t(pz::utf16_to_utf8(text.data(), int(text.size()), &buffer[0], int(buffer.size()), false)));
    return buffer;
}
inline void FromUtf8(const protozero::data_view& bytes, std::u16string& text)
{
    text.resize(bytes.size() + 1);
    text.resize(size_t(pz::utf8_to_utf16(bytes.data(), int(bytes.size()), &text[0], int(text.size()), false)));
}
inline std::u16string Numbered(const char16_t* text, int i)
{
    std::u16string s(text);
    for (char c : std::to_string(i))
        s += char16_t(c);
    return s;
}

} // namespace qorbench
