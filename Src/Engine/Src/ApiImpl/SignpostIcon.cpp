/*
 * Turns the items of a signpost into rows, chooses row heights and a text size for the area, and
 * says where icons go. ProcessAvailableSpace groups the items, measures them with
 * AdjustLineHeight, lets CompactRows merge or empty surplus rows, and then enlarges the text while
 * the rows still fit. The results travel in the row descriptors, which the Render methods read and
 * update. m_nCurrentTextHeight and the font's size are shared by these steps and must agree.
 * Default sizes and margins come from Mm, so the dpi has to be set before them.
 */
#include <Engine/ApiImpl/LaneIcon.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Utils/System.h>

#include <algorithm>

#include <cstdlib>

namespace qorImpl {

// CompactRows relies on this also clearing merged: a descriptor that has been reset counts as
// holding no waiting row.
void TSIRowDescriptor::Reset()
{
    *this = TSIRowDescriptor(0);
}

// The argument is not used; it only selects this constructor, which Reset uses to build the blank
// row.
TSIRowDescriptor::TSIRowDescriptor(int)
    : textItemIndex(0), roadCodes(0), pictograms(0), exitNumbers(0), iconsPlaced(0), iconTotal(0), textTotal(0),
      firstIconWidth(0), lastIconWidth(0), texts(0), plainItemKind(0), otherDestination(false), merged(false),
      penX(0), rowLeft(0), rowRight(0), innerLeft(0), innerRight(0), contentWidth(0), height(0), gapBelow(0),
      spacing(0), iconHeight(0), baselineOffset(0), textColor(CSignpostIcon::kBlack),
      highlightTextColor(CSignpostIcon::kBlack), highlightFillColor(CSignpostIcon::kWhite),
      highlightPending(false), roadCodeHighlight(false), side(0), placed(false)
{
}

// The mode is only stored here; its row limit, border and text heights take effect in
// ApplyModeDefaults.
CSignpostIcon::CSignpostIcon(bool roadInfo) : m_pService(SDK::GetIconDatabase()), m_bRoadInfo(roadInfo) {}

// Copies the layout state along with the sign. Clone depends on this list, so a new member has to
// be added here or clones lose it.
CSignpostIcon& CSignpostIcon::operator=(const CSignpostIcon& other)
{
    if (this == &other)
        return *this;
    m_pSignpost = other.m_pSignpost;
    m_pService = other.m_pService;
    m_nForcedWidth = other.m_nForcedWidth;
    m_nForcedHeight = other.m_nForcedHeight;
    m_nBaseTextHeight = other.m_nBaseTextHeight;
    m_nSecondTextHeight = other.m_nSecondTextHeight;
    m_nCurrentTextHeight = other.m_nCurrentTextHeight;
    m_nDpi = other.m_nDpi;
    m_nBorderWidth = other.m_nBorderWidth;
    m_nNeededWidth = other.m_nNeededWidth;
    m_Rows = other.m_Rows;
    m_RowString = other.m_RowString;
    m_WidestRowString = other.m_WidestRowString;
    m_bThickBorder = other.m_bThickBorder;
    m_bNoBorder = other.m_bNoBorder;
    m_nMaxRows = other.m_nMaxRows;
    m_nBackgroundColor = other.m_nBackgroundColor;
    m_bCompactionAllowed = other.m_bCompactionAllowed;
    m_bRoadInfo = other.m_bRoadInfo;
    m_nRoadInfoValue = other.m_nRoadInfoValue;
    m_nUid = other.m_nUid;
    return *this;
}

// Rounds to whole pixels and then adds 2, so at 96 dpi Mm(0.25f) is 3, Mm(0.5f) is 4 and Mm(2.5f)
// is 11. Doubling the argument does not double the result. The added 2 also keeps the steps of the
// size searches above zero.
int CSignpostIcon::Mm(float x) const
{
    return static_cast<int>(static_cast<float>(m_nDpi) * x / 25.4f + 0.5f) + 2;
}

// A height of 0 asks for the default. The current height goes back to the base, since
// ProcessAvailableSpace only grows it from where it stands.
void CSignpostIcon::SetLayoutProperties(unsigned baseTextHeight, unsigned secondTextHeight, unsigned char maxRows)
{
    m_nMaxRows = maxRows;
    m_nBaseTextHeight = baseTextHeight ? baseTextHeight : static_cast<unsigned>(Mm(2.5f));
    m_nSecondTextHeight = secondTextHeight ? secondTextHeight : static_cast<unsigned>(Mm(1.0f));
    m_nCurrentTextHeight = m_nBaseTextHeight;
}

// noBorder wins over a given width, and a positive width wins over the default. The width is cut
// to whole pixels, so 2.9 gives 2; the default at 96 dpi is 3, or 6 when thick.
void CSignpostIcon::SetBorderSizePx(double width, bool thick, bool noBorder)
{
    m_bThickBorder = thick;
    m_bNoBorder = noBorder;
    if (noBorder)
        m_nBorderWidth = 0;
    else if (width > 0.0)
        m_nBorderWidth = static_cast<int>(width);
    else
        m_nBorderWidth = Mm(0.25f) * (thick ? 2 : 1);
}

// Road info mode replaces all layout settings with a single borderless row. The other mode resets
// only the border, so text heights and row limit keep their earlier values.
void CSignpostIcon::ApplyModeDefaults()
{
    if (m_bRoadInfo) {
        m_nMaxRows = 1;
        m_bNoBorder = true;
        m_nBorderWidth = 0;
        m_bThickBorder = false;
        m_nBaseTextHeight = static_cast<unsigned>(Mm(2.5f));
        m_nSecondTextHeight = static_cast<unsigned>(Mm(1.0f));
        m_nCurrentTextHeight = m_nBaseTextHeight;
    } else {
        m_bNoBorder = false;
        m_bThickBorder = false;
        m_nBorderWidth = Mm(0.25f);
    }
}

void CSignpostIcon::SetUid()
{
    pz::Time now;
    now.SetUniversalTime();
    // The division by 1000 makes the id coarse: two calls within the same thousand units of
    // GetTime get the same value.
    m_nUid = static_cast<uint32_t>((now.GetTime() - UuidRefTime.GetTime()) / 1000);
}

// Takes over only the sign and the icon service; sizes, border and rows stay as they are, unlike
// with operator=. An icon of another kind changes nothing, and the result is still 0.
int CSignpostIcon::Assign(const qor::IIcon& other)
{
    if (const CSignpostIcon* sign = icon::IIconBase::GetSignpostIcon(&other)) {
        m_pSignpost = sign->m_pSignpost;
        m_pService = sign->m_pService;
    }
    return 0;
}

// The copy is allocated with new and belongs to the caller.
qor::IIcon* CSignpostIcon::Clone() const
{
    CSignpostIcon* copy = new CSignpostIcon(m_bRoadInfo);
    if (copy)
        *copy = *this;
    return copy;
}

bool CSignpostIcon::IsValid() const
{
    return m_pSignpost && !m_pSignpost->IsEmpty();
}

// Compares the content of the signs and ignores size and layout. If either icon has no sign the
// answer is false, even when both have none.
bool CSignpostIcon::Equals(const qor::IIcon& other) const
{
    const CSignpostIcon* sign = icon::IIconBase::GetSignpostIcon(&other);
    return sign && m_pSignpost && sign->m_pSignpost && *m_pSignpost == *sign->m_pSignpost;
}

namespace {

// A three-letter code packed as the record keeps it, the first letter in the low byte.
constexpr uint32_t Iso3(const char (&t)[4])
{
    // "ITA" becomes 0x00415449. The casts to uint8_t keep a negative char from spilling into the
    // higher bytes.
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16;
}

} // namespace

bool CSignpostIcon::IsOtherDestination(const qor::ISignpostItem& item) const
{
    if (!m_pSignpost)
        return false;
    // Type 7 counts in every country, type 3 only when the sign's country is ITA.
    return item.GetType() == 7 || (item.GetType() == 3 && m_pSignpost->GetCountryIsoCode() == Iso3("ITA"));
}

// The colours are written only for an "other destination". A road code gets just the yes or no
// here; its colours come from the shield when RenderRoadCode fits the row.
bool CSignpostIcon::GetCountryPropertiesForHighlightBox(const qor::ISignpostItem& item, uint32_t& textColour,
                                                        uint32_t& fillColour) const
{
    if (!m_pSignpost)
        return false;
    const uint32_t country = m_pSignpost->GetCountryIsoCode();
    if (IsOtherDestination(item)) {
        if (country == Iso3("CHN"))
            return false;
        textColour = kBlack;
        fillColour = kWhite;
        return true;
    }
    if (item.GetType() == 2)
        return country == Iso3("DEU") && !item.HasSameShieldLevel();
    return false;
}

int CSignpostIcon::GetAdditionalBorderSpace(pz::FontRenderer*) const
{
    // A thick border gives a negative space of a quarter of its width, rounded: a width of 6
    // returns -2.
    if (m_bThickBorder)
        return -static_cast<int>(m_nBorderWidth * 0.25 + 0.5);
    return m_nBorderWidth;
}

namespace {

int IconsOf(const TSIRowDescriptor& row)
{
    return row.roadCodes + row.pictograms + row.exitNumbers;
}

void AddIcons(TSIRowDescriptor& to, const TSIRowDescriptor& from)
{
    to.roadCodes = static_cast<uint8_t>(to.roadCodes + from.roadCodes);
    to.pictograms = static_cast<uint8_t>(to.pictograms + from.pictograms);
    to.exitNumbers = static_cast<uint8_t>(to.exitNumbers + from.exitNumbers);
}

} // namespace

// Brings the rows down to the smaller of fitRows and m_nMaxRows in two passes. The first folds
// icon-only rows into the row after them; the second empties what is still too much. Lists already
// within the limit are left untouched.
void CSignpostIcon::CompactRows(unsigned char fitRows, TSIRowDescriptor::list& rows) const
{
    const size_t limit = fitRows < m_nMaxRows ? fitRows : m_nMaxRows;
    const size_t count = rows.size();
    if (count <= limit)
        return;

    TSIRowDescriptor::list out;
    TSIRowDescriptor pending;
    size_t started = 0;
    // The row is copied into the list before pending is reset. The order matters, since the row
    // passed in is often pending itself.
    auto emit = [&](const TSIRowDescriptor& row) {
        out.push_back(row);
        pending.Reset();
    };
    for (size_t i = 0; i < count; ++i) {
        const TSIRowDescriptor& row = rows[i];
        // Each icon-only row that starts waiting is expected to save one row, hence count -
        // started. With limit 2 and the rows icon, text, text, the first one waits; after that 3 -
        // 1 is no longer above the limit and folding stops.
        if (limit < count - started && row.texts == 0) {
            if (pending.merged) {
                AddIcons(pending, row);
            } else {
                pending = row;
                ++started;
                // A last icon-only row has nothing left to take in.
                if (i + 1 == count)
                    emit(pending);
                else
                    pending.merged = true;
            }
            continue;
        }
        if (!pending.merged) {
            emit(row);
            continue;
        }
        // A text takes in the waiting icons only if compaction is allowed and there are at most
        // two of them. Otherwise the icons keep a row of their own.
        if (row.texts > 0 && !(m_bCompactionAllowed && IconsOf(pending) <= 2)) {
            emit(pending);
            emit(row);
            continue;
        }
        // The icons are added up, while the listed text fields come from the text row. Everything
        // else, plainItemKind among them, stays as the icon row had it.
        AddIcons(pending, row);
        pending.texts = row.texts;
        pending.otherDestination = row.otherDestination;
        pending.highlightPending = row.highlightPending;
        pending.textItemIndex = row.textItemIndex;
        emit(pending);
    }
    // The last rows were icons folded into a waiting row that no text took in, so it is added here
    // or they would be lost.
    if (pending.merged)
        out.push_back(pending);

    bool roadRows = false;
    for (const TSIRowDescriptor& row : out)
        roadRows = roadRows || row.roadCodes > 0;
    // An emptied row stays in the list so that the others keep their places. AdjustLineHeight
    // gives it no height.
    auto empty = [](TSIRowDescriptor& row) {
        const bool merged = row.merged;
        row.Reset();
        row.merged = merged;
    };
    bool seenRoad = false;
    bool emptyNext = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t pos = i + 1;
        TSIRowDescriptor& row = out[i];
        if (emptyNext) {
            emptyNext = false;
            empty(row);
        } else if (!seenRoad && row.roadCodes > 0) {
            seenRoad = true;
            emptyNext = pos > limit;
        } else if (!seenRoad) {
            // If a road row exists but has not come up yet, the last allowed place is freed for
            // it. With limit 2 and the rows text, text, road, the second is emptied and the third
            // kept, which still leaves two.
            if ((pos >= limit && roadRows) || pos > limit)
                empty(row);
        } else if (pos > limit) {
            empty(row);
        }
    }
    rows = out;
}

int CSignpostIcon::GetTextWidth(const pz::StringW& text, pz::FontRenderer* font) const
{
    return font ? font->GetTextWidthFT_(text.GetPtr(), -1, -1, nullptr, nullptr, nullptr, nullptr) : 0;
}

void CSignpostIcon::GetTextSize(const pz::StringW& text, int& width, int& ascent, int& descent,
                                pz::FontRenderer* font) const
{
    width = ascent = descent = 0;
    if (font)
        width = font->GetTextWidthFT_(text.GetPtr(), -1, -1, nullptr, nullptr, &ascent, &descent);
}

namespace {

struct TTextHeight {
    int height, ascent;
};

} // namespace

// Sets height, spacing, gap and baseline of each row and returns their total. extra brings in
// spare height to spend on higher icon rows and, when it is positive, may come back reduced to
// what is left. The text is measured with the font as it is set, so its size must match
// m_nCurrentTextHeight.
int CSignpostIcon::AdjustLineHeight(pz::FontRenderer* font, TSIRowDescriptor::list& rows, int& extra) const
{
    auto measure = [&](const pz::StringW& text) {
        int w = 0, a = 0, d = 0;
        GetTextSize(text, w, a, d, font);
        return TTextHeight{a + std::abs(d), a};
    };
    auto itemText = [&](const TSIRowDescriptor& row) {
        pz::StringW text;
        if (m_pSignpost) {
            const qor::ISignpostItem* item = m_pSignpost->GetItems().GetItem(row.textItemIndex);
            if (item)
                text.SetString(item->GetText().GetData());
        }
        return measure(text);
    };
    const int gap = measure(pz::StringW(u"_")).height;
    // "Aq" has both a tall letter and a descender, so rows do not become lower just because their
    // texts lack these.
    int t = measure(pz::StringW(u"Aq")).height;
    const int p = Mm(0.5f);
    // The lowest height for an icon is the second text height plus a margin on both sides. A
    // shield that needs more has raised iconHeight.
    int m = static_cast<int>(m_nSecondTextHeight) + 2 * p;
    int a = 0, b = 0, bTotal = 0, n = 0;
    for (const TSIRowDescriptor& row : rows) {
        if (row.IsEmpty())
            continue;
        ++n;
        m = std::max(m, row.iconHeight);
        // Icons beside a text and icons on their own are counted apart, because the two kinds of
        // row may grow by different amounts.
        if (row.texts > 0) {
            t = std::max(t, itemText(row).height);
            a = std::max(a, int(row.iconTotal));
        } else {
            b = std::max(b, IconsOf(row));
            bTotal = std::max(bTotal, int(row.iconTotal));
        }
    }
    const int e = extra;
    int h = 0, o = 0;
    auto adjust = [&]() {
        if (t < h) {
            // Pays for the growth above the text height out of the spare height. With e 20, t 30
            // and h 42, d is 8, which is left over and partly becomes spacing. With e 5 the growth
            // cannot be paid, so h falls to 35 if that is above m, or else to the larger of m and
            // t.
            const int d = e - (h - t);
            if (d >= 0) {
                extra = d;
                o = std::min(d / 2, int(m_nCurrentTextHeight / 2));
            } else if (e + t > m) {
                h = e + t;
                extra = 0;
                o = 0;
            } else {
                h = std::max(m, t);
            }
        } else {
            h = t;
        }
    };
    if (e == 0) {
        h = (a == 0 && b == 0) ? t : std::max(m, t);
    } else if (e < 0) {
        h = t;
    } else {
        const int s = 2 * (p + static_cast<int>(m_nBaseTextHeight));
        if (n > 1)
            o = std::min(int(m_nCurrentTextHeight / 2), e / 2);
        if (a > 0) {
            // A single icon beside a small text may make the row one and a half times the text
            // height, but not above s unless m is larger: with t 16 and s 30 the row aims at 24.
            h = (t < s && a == 1) ? std::max(m, std::min(s, static_cast<int>(1.5 * t + 0.5))) : m;
            adjust();
        } else {
            h = (b > 0 && t < s) ? s : m;
            if (bTotal > 2)
                h = m;
            if (b > 0)
                adjust();
            else
                h = t;
        }
    }
    const int t2 = t + 2 * Mm(0.25f);
    int total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        TSIRowDescriptor& row = rows[i];
        if (row.IsEmpty()) {
            row.height = row.gapBelow = row.baselineOffset = 0;
            continue;
        }
        // A row with a highlight box needs room for the text plus a margin above and below. side
        // is set by the layout stages of the Render methods, so new rows have no box yet.
        row.height = row.side != 0 ? std::max(h, t2) : h;
        row.spacing = o;
        if (row.texts > 0) {
            const TTextHeight text = itemText(row);
            // Centres the text in the row and goes down to its baseline: a row of 40 with a text
            // of 24 and ascent 18 gives 8 + 18 = 26.
            row.baselineOffset = (row.height - text.height) / 2 + text.ascent;
        }
        const bool last = i + 1 == rows.size();
        // Two neighbouring boxes touch without a gap. The test for the last row comes first, so
        // rows[i + 1] is not read past the end.
        row.gapBelow = (last || (row.side != 0 && rows[i + 1].side != 0)) ? 0 : gap;
        total += row.height + row.spacing + row.gapBelow;
    }
    return total;
}

// Fills rows and returns their number, emptied ones included. The font must arrive already set to
// the current text height, since the first measurement uses it as it is. Without a sign the list
// is empty and the result is 0.
uint8_t CSignpostIcon::ProcessAvailableSpace(const pz::Envelope<int>& area, pz::FontRenderer* pFontRenderer,
                                             TSIRowDescriptor::list& rows)
{
    PZ_ASSERT(pFontRenderer);
    pz::FontRenderer* font = pFontRenderer;
    rows.clear();
    if (!m_pSignpost)
        return 0;
    const qor::IList<qor::ISignpostItem>& items = m_pSignpost->GetItems();
    TSIRowDescriptor row;
    bool open = false;
    int lastRow = -1;
    auto finish = [&]() {
        // A row in which nothing was counted, such as one with only items of type 5, is dropped.
        if (open && (row.roadCodes || row.pictograms || row.exitNumbers || row.texts))
            rows.push_back(row);
        row.Reset();
    };
    for (int i = 0; i < items.GetCount(); ++i) {
        const qor::ISignpostItem* item = items.GetItem(i);
        if (!item)
            continue;
        // A new row begins whenever the row number changes, so items of one row have to follow
        // each other in the list; if another row came between them they would form two rows.
        if (!open || item->GetRow() != lastRow) {
            finish();
            open = true;
            lastRow = item->GetRow();
        }
        switch (item->GetType()) {
        case 4:
            ++row.exitNumbers;
            break;
        case 6:
            ++row.pictograms;
            break;
        case 5:
            break;
        case 2:
            ++row.roadCodes;
            // A plain item in the row makes a later highlight box start at the text instead of the
            // row's left edge. If a highlight was already waiting, a road code after it cancels it
            // instead.
            if (row.highlightPending)
                row.highlightPending = false;
            else
                row.plainItemKind = 1;
            row.roadCodeHighlight =
                GetCountryPropertiesForHighlightBox(*item, row.highlightTextColor, row.highlightFillColor);
            break;
        default:
            ++row.texts;
            // Each text overwrites these fields, so the last text of a row decides its highlight
            // and is the one measured for its height.
            row.otherDestination = IsOtherDestination(*item);
            if (row.otherDestination)
                row.highlightPending =
                    GetCountryPropertiesForHighlightBox(*item, row.highlightTextColor, row.highlightFillColor);
            else if (row.highlightPending)
                row.highlightPending = false;
            else
                row.plainItemKind = 2;
            row.textItemIndex = static_cast<uint8_t>(i);
            break;
        }
    }
    finish();
    if (rows.empty() || !font)
        return 0;

    const int margin = GetMargin();
    const int available = std::abs(area.bottom - area.top - 2 * margin);
    int extra = 0;
    AdjustLineHeight(font, rows, extra);
    unsigned fitting = 0;
    int used = 0;
    // Counts rows from the top and stops at the first that does not fit, without trying lower rows
    // after it. Only row heights are added here, not the gaps.
    for (const TSIRowDescriptor& r : rows) {
        if (used + r.height > available)
            break;
        used += r.height;
        ++fitting;
    }
    CompactRows(static_cast<unsigned char>(std::min(fitting, 255u)), rows);
    // The totals are taken after compaction, because merging changes the counts. AdjustLineHeight
    // and GetIconXPos read them from here on.
    for (TSIRowDescriptor& r : rows) {
        r.iconTotal = static_cast<uint8_t>(IconsOf(r));
        r.textTotal = r.texts;
    }

    // Grows the text while the rows still fit, at most to mm(12).
    const unsigned step = static_cast<unsigned>(Mm(0.25f));
    const unsigned largest = static_cast<unsigned>(Mm(12.0f));
    unsigned fitted = m_nCurrentTextHeight;
    // The starting size is kept even if it does not fit, as the text is never made smaller here.
    // Each candidate goes into both the font and m_nCurrentTextHeight, because AdjustLineHeight
    // uses both.
    for (unsigned candidate = m_nCurrentTextHeight; candidate <= largest; candidate += step) {
        font->SetFontInsideLine(font->m_pCurFont, candidate, pz::FontRenderer::PFontStyle(1));
        m_nCurrentTextHeight = candidate;
        extra = 0;
        if (AdjustLineHeight(font, rows, extra) > available)
            break;
        fitted = candidate;
    }
    m_nCurrentTextHeight = fitted;
    font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
    extra = 0;
    // The loop may have ended on a size that was too large, leaving its heights and baselines in
    // the rows. This call writes them again for the size that was kept.
    AdjustLineHeight(font, rows, extra);
    return static_cast<uint8_t>(std::min<size_t>(rows.size(), 255));
}

// Spreads up to three icons over a row without text; other rows just follow the pen. It counts the
// icon as placed, so a second call for the same icon would return the next one's place.
int CSignpostIcon::GetIconXPos(TSIRowDescriptor& row, pz::Envelope<int> icon, pz::Envelope<int> area) const
{
    const int n = row.iconTotal;
    const int k = row.iconsPlaced;
    const int w = icon.right - icon.left;
    int x = row.penX;
    if (row.texts > 0 || n > 3 || (n == 3 && (row.firstIconWidth <= 0 || row.lastIconWidth <= 0))) {
        x = row.penX;
    } else if (n == 1) {
        x = std::abs(area.right - area.left) / 2 - w / 2;
    } else if (n == 2) {
        if (k == 0)
            x = row.innerLeft;
        else if (k == 1)
            x = row.innerRight - w;
    } else if (n == 3) {
        if (k == 0) {
            x = row.innerLeft;
        } else if (k == 1) {
            const int s = row.innerLeft + row.firstIconWidth;
            // Centres the middle icon in the room left by its neighbours. With an inner range of
            // 10 to 110, a first icon of 20, a last of 30 and w 24, s is 30 and x is 30 + 25 - 12
            // = 43.
            x = s + (row.innerRight - row.lastIconWidth - s) / 2 - w / 2;
        } else if (k == 2) {
            x = row.innerRight - w;
        }
    }
    row.iconsPlaced = static_cast<uint8_t>(row.iconsPlaced + 1);
    return x;
}

// Picks the most frequent first byte, then the most frequent second byte among those pixels, then
// the third. This need not be the most frequent whole colour: five pixels that share a first byte
// win over four identical ones. Ties go to the lower value.
uint32_t CSignpostIcon::FindDominantColor(const pz::Offscreen& picture)
{
    const uint8_t* bits = picture.GetImage();
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    if (!bits || width <= 0 || height <= 0)
        return kBlack;
    // Three passes, each narrowing to the pixels that match the bytes already chosen.
    int chosen[3] = {-1, -1, -1};
    for (int byte = 0; byte < 3; ++byte) {
        uint32_t counts[256] = {};
        bool any = false;
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = bits + static_cast<ptrdiff_t>(y) * picture.GetStride();
            for (int x = 0; x < width; ++x, p += 4) {
                // Fully transparent pixels lie outside the shield's shape and must not vote. A
                // picture with nothing else in it gives kBlack.
                if (p[3] == 0)
                    continue;
                bool match = true;
                for (int b = 0; b < byte; ++b)
                    match = match && p[b] == chosen[b];
                if (match) {
                    ++counts[p[byte]];
                    any = true;
                }
            }
        }
        if (!any)
            return kBlack;
        int best = 0;
        for (int v = 1; v < 256; ++v)
            if (counts[v] > counts[best])
                best = v;
        chosen[byte] = best;
    }
    // Colours carry red in the low byte, and a B, G, R picture holds red in its third byte: there
    // the first and third bytes trade places, or the highlight box filled with this colour comes
    // out with red and blue exchanged.
    const bool bgr = picture.GetColorType() == pz::Offscreen::ctBGR;
    const uint32_t low = static_cast<uint32_t>(chosen[bgr ? 2 : 0]), high = static_cast<uint32_t>(chosen[bgr ? 0 : 2]);
    // The three bytes are added to kBlack, so that constant must have nothing in its low 24 bits.
    // For a BGR picture with the bytes 10, 20, 200 the sum is 200 + 20 * 256 + 10 * 65536.
    return kBlack + high * 65536u + static_cast<uint32_t>(chosen[1]) * 256u + low;
}

} // namespace qorImpl
