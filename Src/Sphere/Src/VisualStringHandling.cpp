// Visual order of label texts: the bidi parser drops control characters, so a two-name node text
// is converted one name at a time and the separator put back between them.
#include <Sphere/Labels/VisualStringHandling.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Strings/BidiParser.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>

namespace visualstring_detail {

constexpr char16_t kNameSeparator = 0x0008;

char16_t* AllocUnits(unsigned long units)
{
    pz::MemMgr* mem = pz::MemMgr::Instance();
    return mem ? static_cast<char16_t*>(mem->Malloc(units * sizeof(char16_t))) : nullptr;
}

bool HasR2L(const char16_t* begin, const char16_t* end)
{
    for (const char16_t* p = begin; p < end; ++p)
        if (pz::iswR2L(*p))
            return true;
    return false;
}

// One name of [begin, end) into out (capacity units and a terminator): converted when it has
// right-to-left characters, else copied; the units written.
int PutName(pz::BaseBidiParser& parser, const char16_t* begin, const char16_t* end, char16_t* out, int capacity)
{
    const int length = int(end - begin);
    if (!HasR2L(begin, end)) {
        const int n = length < capacity ? length : capacity;
        for (int i = 0; i < n; ++i)
            out[i] = begin[i];
        out[n] = 0;
        return n;
    }
    // The parser reads up to a terminator: the name gets one of its own.
    char16_t* name = AllocUnits((unsigned long)length + 1);
    if (!name)
        return 0;
    for (int i = 0; i < length; ++i)
        name[i] = begin[i];
    name[length] = 0;
    const int written = parser.Logical2Visual(name, length, out, capacity);
    pz::HeapFree(name);
    return written;
}

} // namespace visualstring_detail

using namespace visualstring_detail;

char16_t* CVisualStringHandling::GetVisualString(const char16_t* text)
{
    if (!text || !pz::wcs_is_R2L(text))
        return nullptr;
    const int length = int(pz::wcslen(text));
    char16_t* buffer = AllocUnits((unsigned long)length + 1);
    if (!buffer)
        return nullptr;
    pz::FontRenderer::TBidiParserPtr parser = pz::FontRenderer::GetBidiParserSingleton();
    if (!parser || parser->Logical2Visual(text, length, buffer, length) == 0) {
        pz::HeapFree(buffer);
        return nullptr;
    }
    return buffer;
}

char16_t* CVisualStringHandling::GetVisualString_Nodes(const char16_t* text)
{
    if (!text)
        return nullptr;
    const char16_t* separator = pz::wcschr(text, kNameSeparator);
    if (!separator || separator == text)
        return GetVisualString(text);
    const int total = int(pz::wcslen(text));
    const char16_t* second = separator + 1;
    const char16_t* end = text + total;
    if (!HasR2L(text, separator) && !HasR2L(second, end))
        return nullptr;
    char16_t* buffer = AllocUnits((unsigned long)total + 1);
    if (!buffer)
        return nullptr;
    pz::FontRenderer::TBidiParserPtr parser = pz::FontRenderer::GetBidiParserSingleton();
    if (!parser) {
        pz::HeapFree(buffer);
        return nullptr;
    }
    const int first = PutName(*parser, text, separator, buffer, total);
    if (total - first <= 0) {
        pz::HeapFree(buffer);
        return nullptr;
    }
    buffer[first] = kNameSeparator;
    const int room = total - first;
    // The second name's room leaves the separator's unit: its terminator lands at most on the
    // last unit of the buffer.
    const int last = PutName(*parser, second, end, buffer + first + 1, room - 1);
    if (total - first - last <= 0) {
        pz::HeapFree(buffer);
        return nullptr;
    }
    buffer[first + 1 + last] = 0;
    return buffer;
}
