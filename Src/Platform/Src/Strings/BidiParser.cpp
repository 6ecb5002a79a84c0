#include <Platform/Strings/BidiParser.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/Script.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>
#include <unicode/ubidi.h>
#include <unicode/ubiditransform.h>
#include <unicode/ushape.h>

namespace pz {

namespace bidi_parser {

// Arabic letters to presentation forms, the text taken as visual left to right, its length kept
// (a lam-alef ligature leaves a space beside it).
constexpr uint32_t kShaping = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR | U_SHAPE_LENGTH_FIXED_SPACES_NEAR;
static_assert(kShaping == 13, "shaping options");

constexpr wchar kLRM = 0x200E;
constexpr wchar kRLM = 0x200F;

bool IsRemovable(wchar c)
{
    return c < 0x20 || c == u'[' || c == u']' || c == u'^' || c == u'{' || c == u'}' || c == u'~';
}

// Asked on every call: the interface language may change between two texts.
bool InterfaceIsRightToLeft()
{
    return System::GetInterfaceLanguage().IsRightToLeft();
}

// The logical text, cut to the buffer, for the cases with no visual form.
int CopyUnchanged(const wchar* in, wchar* out, int outLen)
{
    int n = 0;
    if (in)
        for (; n < outLen && in[n]; ++n)
            out[n] = in[n];
    out[n] = 0;
    return 0;
}

} // namespace bidi_parser

int BaseBidiParser::RemoveBidiMarks(wchar* text, int count)
{
    if (!text)
        return 0;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (!bidi_parser::IsRemovable(text[i]))
            text[kept++] = text[i];
    text[kept] = 0;
    return kept;
}

void BaseBidiParser::AdjustEllipsis(StringWBase& text, int index)
{
    const wchar* p = text.GetString();
    if (index < 0 || static_cast<uint32>(index) >= text.GetLength())
        return;
    const wchar c = p[index];
    wchar mark[2] = {0, 0};
    if (bidi_parser::InterfaceIsRightToLeft()) {
        if (!iswR2L(c))
            mark[0] = bidi_parser::kLRM;
    } else if (iswR2L(c) || (c == u' ' && index >= 1 && iswR2L(p[index - 1]))) {
        mark[0] = bidi_parser::kRLM;
    }
    if (mark[0])
        text.Append(mark);
}

ICUBidiParser::ICUBidiParser() : m_pTransform(nullptr)
{
    UErrorCode status = U_ZERO_ERROR;
    UBiDiTransform* transform = ubiditransform_open(&status);
    if (U_FAILURE(status)) {
        if (transform)
            ubiditransform_close(transform);
        transform = nullptr;
    }
    m_pTransform = transform;
}

ICUBidiParser::~ICUBidiParser()
{
    if (m_pTransform)
        ubiditransform_close(m_pTransform);
}

int ICUBidiParser::Logical2Visual(const StringWBase& in, StringWBase& out)
{
    // Setting out's length would change in's text.
    if (&in == &out) {
        StringW copy(in);
        return Logical2Visual(copy, out);
    }
    const uint32 n = in.GetLength();
    uint32 room = n + 1; // the mark after ')' may make the visual text one unit longer
    if (out.IsDynamic() || room < out.GetCapacity()) {
        if (!out.SetLength(room)) {
            out.Empty();
            return 0;
        }
    } else {
        // Fixed storage too small for the whole text: the visual text is cut to it.
        room = out.GetCapacity() - 1;
    }
    return Logical2Visual(in.GetString(), static_cast<int>(n), out.GetPtr(), static_cast<int>(room));
}

int ICUBidiParser::Logical2Visual(const wchar* in, int /*inLen*/, wchar* out, int outLen)
{
    if (!out)
        return 0;
    if (outLen < 0)
        outLen = 0;
    if (!in || !*in) {
        out[0] = 0;
        return 0;
    }
    const uint32 inLength = static_cast<uint32>(pz::wcslen(in));
    const wchar* paren = pz::wcschr(in, u')');
    const uint32 n = inLength + (paren ? 1 : 0);
    // Work and result buffers of their own: out may be shorter than the marked text, and ICU
    // needs distinct source and destination.
    StringW work;
    StringW visual;
    if (n > 0x7FFFFFFEu || !work.SetLength(n) || !visual.SetLength(n))
        return bidi_parser::CopyUnchanged(in, out, outLen);
    wchar* w = work.GetPtr();
    uint32 at = 0;
    for (const wchar* p = in; *p; ++p) {
        w[at++] = *p;
        // Keeps a closing parenthesis with the text before it when that text is right-to-left.
        if (p == paren)
            w[at++] = bidi_parser::kRLM;
    }

    const UBiDiLevel inLevel = bidi_parser::InterfaceIsRightToLeft() ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR;
    UErrorCode status = U_ZERO_ERROR;
    const uint32_t got = ubiditransform_transform(m_pTransform, w, static_cast<int32_t>(n), visual.GetPtr(),
                                                  static_cast<int32_t>(n), inLevel, UBIDI_LOGICAL, UBIDI_LTR,
                                                  UBIDI_VISUAL, UBIDI_MIRRORING_ON, bidi_parser::kShaping, &status);
    if (U_FAILURE(status) || got > n)
        return bidi_parser::CopyUnchanged(in, out, outLen);

    wchar* v = visual.GetPtr();
    int kept = RemoveBidiMarks(v, static_cast<int>(got));
    // Only the added mark can make the visual text longer than the logical one; being invisible,
    // it is the unit to give up when the buffer has no room for it.
    if (kept > outLen && paren) {
        int i = 0;
        while (i < kept && v[i] != bidi_parser::kRLM)
            ++i;
        if (i < kept) {
            for (; i + 1 < kept; ++i)
                v[i] = v[i + 1];
            --kept;
        }
    }
    if (kept > outLen)
        kept = outLen;
    for (int i = 0; i < kept; ++i)
        out[i] = v[i];
    out[kept] = 0;
    return kept;
}

} // namespace pz
