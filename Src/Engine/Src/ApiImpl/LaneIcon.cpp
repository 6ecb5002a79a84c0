/*
 * Draws the lanes of a road as a row of icon pieces: one or more arrows per lane, with dividers
 * between lanes. Widths are first added up in the units of the icon pieces by
 * ComputeRequiredWidth; Render fits the bitmap to that width, derives a scale from it and lets
 * DrawLane move a running x from left to right. Measuring and drawing choose the pieces by the
 * same rules and must be changed together, or the lanes no longer fill the picture. Pieces are
 * rendered one at a time into m_PieceImage, recoloured and blended onto the target.
 */
#include <Engine/ApiImpl/LaneIcon.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <algorithm>

namespace qorImpl {

namespace {

pz::Time LoadTime()
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

using esm::datatypes::ELaneDirection;
using esm::datatypes::ELaneSeparator;
using esm::datatypes::ILaneDirection;
using esm::datatypes::ISingleLaneData;

// Pieces every lane picture may use besides the shapes and dividers.
constexpr int kBaseLaneIcon = 24257;
// Drawn for a lane that lists no directions.
constexpr int kNoDirectionsIcon = 4131;
// Drawn for a lane that has type 4 among its types, whatever directions it lists.
constexpr int kLaneType4Icon = 4132;
constexpr int kSingleLaneType = 4;

// Shapes by direction: column A (every lane has one direction), B (this lane has one), then the
// lane's mode 2 (no sharp turn), 3 (one sharp turn or U-turn) and 4 (two or more).
struct TShapeRow {
    int direction;
    int ids[5];
};
constexpr TShapeRow kShapes[] = {
    {0, {4083, 4084, 4084, 4084, 4084}},   {1, {4086, 4087, 4088, 4089, 4089}},
    {2, {4091, 4092, 4093, 4094, 4094}},   {3, {4096, 4097, 4098, 4098, 4133}},
    {4, {4100, 4101, 4102, 4102, 4134}},   {-1, {4104, 4105, 4106, 4107, 4107}},
    {-2, {4109, 4110, 4111, 4112, 4112}},  {-3, {4114, 4115, 4116, 4116, 4135}},
    {-4, {4118, 4119, 4120, 4120, 4136}},  {5, {4128, 4128, 4128, 4128, 4128}},
    {-5, {4130, 4130, 4130, 4130, 4130}},  {10, {4122, 4122, 4122, 4122, 4122}},
    {-10, {4124, 4124, 4124, 4124, 4124}}, {127, {4126, 4126, 4126, 4126, 4126}},
};
// Dividers by separator kind 1..13.
constexpr int kDividers[] = {4108, 4085, 4125, 4095, 4090, 4099, 4103, 4113, 4117, 4121, 4123, 4127, 4129};

// Halves away from zero, in single precision.
int Nearest(float v) { return v >= 0.0f ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f); }

// One matching type among several is enough.
bool HasType4(const ISingleLaneData& lane)
{
    for (int i = 0, n = lane.GetNumberOfLaneTypes(); i < n; ++i)
        if (lane.GetLaneTypeAt(i) == kSingleLaneType)
            return true;
    return false;
}

bool IsSharp(int d) { return d == 3 || d == 4 || d == -3 || d == -4; }
// Pieces for 1 to 4 reach out to the right of the base; callers treat any other value except 0 as
// reaching out to the left.
bool IsRight(int d) { return d >= 1 && d <= 4; }
// 0 and -1 stand for no divider.
bool DrawsDivider(ELaneSeparator s) { return s != 0 && s != -1; }

// Ends the bitmap's pixel access on every way out of a render.
class TPixelAccess {
public:
    // Opens the pixel access, which the destructor closes; the pixels may be null, and the caller
    // has to test them.
    explicit TPixelAccess(qor::IAdjustableBitmap& bitmap) : m_Bitmap(bitmap), m_pPixels(bitmap.begin()) {}
    ~TPixelAccess()
    {
        // The target works on the bitmap's own pixels, so it lets go of them before the access
        // ends.
        m_Target.Detach(false);
        m_Bitmap.end();
    }
    TPixelAccess(const TPixelAccess&) = delete;
    TPixelAccess& operator=(const TPixelAccess&) = delete;
    void* Pixels() const { return m_pPixels; }
    pz::Offscreen& Target() { return m_Target; }

private:
    qor::IAdjustableBitmap& m_Bitmap;
    void* m_pPixels;
    pz::Offscreen m_Target;
};

} // namespace

// Set once while the program's static objects are initialised; the ids made by SetUid count from
// here.
pz::Time UuidRefTime = LoadTime();

CLaneIcon::CLaneIcon() : m_pService(SDK::GetIconDatabase()) {}

void CLaneIcon::SetUid()
{
    pz::Time now;
    now.SetUniversalTime();
    // The difference is cut down to whole thousands: 4500 gives 4, so icons marked in quick
    // succession can share an id.
    m_nUid = static_cast<uint32_t>((now.GetTime() - UuidRefTime.GetTime()) / 1000);
}

int CLaneIcon::Assign(const qor::IIcon& other)
{
    // An icon of another kind and the icon itself change nothing, and the result is still 0. The
    // piece image is left alone, as it is overwritten before each use.
    const CLaneIcon* lanes = icon::IIconBase::GetLaneIcon(&other);
    if (!lanes || lanes == this)
        return 0;
    m_pLanes = lanes->m_pLanes;
    m_pService = lanes->m_pService;
    m_nUid = lanes->m_nUid;
    return 0;
}

bool CLaneIcon::IsValid() const { return m_pLanes && m_pLanes->GetLanesNumber() > 0; }

qor::IIcon* CLaneIcon::Clone() const
{
    CLaneIcon* copy = new CLaneIcon();
    if (!copy)
        return nullptr;
    copy->m_pLanes = m_pLanes;
    copy->m_pService = m_pService;
    copy->m_PieceImage = m_PieceImage;
    copy->m_nUid = m_nUid;
    return copy;
}

// Compares the hashes of the lane data, not the lanes one by one. An icon without lane data equals
// nothing, not even another such icon.
bool CLaneIcon::Equals(const qor::IIcon& other) const
{
    const CLaneIcon* lanes = icon::IIconBase::GetLaneIcon(&other);
    if (!lanes || !m_pLanes || !lanes->m_pLanes)
        return false;
    return m_pLanes->GetHash() == lanes->m_pLanes->GetHash();
}

// The mode serves directly as column number 2 to 4. Direction 3 gives 4096 when every lane has one
// direction, 4097 when just this lane has, and 4133 in mode 4. An unknown direction or column
// asserts and gives 0.
int CLaneIcon::GetLaneShapeIconId(ELaneDirection direction, bool single, bool alone, int mode)
{
    const int column = single ? 0 : alone ? 1 : mode;
    for (const TShapeRow& row : kShapes)
        if (row.direction == direction && column >= 0 && column < 5)
            return row.ids[column];
    PZ_ASSERT(false);
    return 0;
}

int CLaneIcon::GetLaneDividerIconId(ELaneSeparator separator)
{
    // Kinds count from 1 and the table from 0: kind 2 gives 4085.
    if (separator >= 1 && separator <= 13)
        return kDividers[separator - 1];
    PZ_ASSERT(false);
    return 0;
}

bool CLaneIcon::GetIconSize(icon::IconImpl& icon, int& width, int& height) const
{
    qor::SizeType<int> size;
    if (!m_pService || m_pService->GetSize(size, icon) != 0)
        return false;
    width = size.width;
    height = size.height;
    return true;
}

// The width is 0 when ok comes back false, so callers test ok before they use it.
int CLaneIcon::Width(int id, bool& ok) const
{
    icon::IconImpl piece(static_cast<unsigned int>(id));
    int width = 0, height = 0;
    ok = GetIconSize(piece, width, height);
    return width;
}

// Needs m_pLanes to be set, which both callers check first. No lanes at all gives true.
bool CLaneIcon::AllSingle() const
{
    for (int i = 0, n = m_pLanes->GetLanesNumber(); i < n; ++i)
        if (m_pLanes->GetLaneAt(i).GetNumberOfDirections() != 1)
            return false;
    return true;
}

// Splits the width of a lane into the base, which its arrows share, and what sticks out on either
// side. With a base of 20, a straight arrow of 26 and a right turn of 34, left is 3, right is 14
// and the lane is 37 wide.
bool CLaneIcon::GetLaneIconWidth(const ISingleLaneData& lane, bool single, int& left, int& right, int& base,
                                 int* mode) const
{
    const int directions = lane.GetNumberOfDirections();
    if (HasType4(lane) || directions <= 0 || single) {
        const int id = HasType4(lane) ? kLaneType4Icon
                       : directions <= 0
                           ? kNoDirectionsIcon
                           : GetLaneShapeIconId(lane.GetLaneDirectionAt(0).GetDirection(), true, true, 2);
        bool ok = false;
        const int width = Width(id, ok);
        if (!ok)
            return false;
        // A lane drawn as one piece has no base: the whole width is counted as right. The mode is
        // not written on this path.
        left = 0, right = width, base = 0;
        return true;
    }
    bool ok = false;
    left = 0, right = 0, base = Width(kBaseLaneIcon, ok);
    if (!ok)
        return false;
    int sharp = 0;
    for (int i = 0; i < directions; ++i)
        sharp += IsSharp(lane.GetLaneDirectionAt(i).GetDirection()) ? 1 : 0;
    // Counted over the whole lane, so one sharp turn also changes the shapes of the lane's other
    // arrows.
    const int laneMode = sharp == 0 ? 2 : sharp == 1 ? 3 : 4;
    if (mode)
        *mode = laneMode;
    for (int i = 0; i < directions; ++i) {
        const ELaneDirection d = lane.GetLaneDirectionAt(i).GetDirection();
        int w = Width(GetLaneShapeIconId(d, false, directions == 1, laneMode), ok) - base;
        if (!ok)
            return false;
        if (d == 0) {
            // Straight sticks out equally on both sides; an odd negative rounds downwards.
            w >>= 1;
            // Both sides start at 0, so an arrow narrower than the base does not make the lane
            // narrower.
            left = std::max(left, w);
            right = std::max(right, w);
        } else if (IsRight(d)) {
            right = std::max(right, w);
        } else {
            left = std::max(left, w);
        }
    }
    return true;
}

// Gives 0 when there are no lanes or when one of them cannot be measured. Two lanes of 20 without
// dividers need 42, and a divider 4 wide adds 10.
int CLaneIcon::ComputeRequiredWidth() const
{
    if (!m_pLanes)
        return 0;
    const bool single = AllSingle();
    int width = 0;
    for (int i = 0, n = m_pLanes->GetLanesNumber(); i < n; ++i) {
        const ISingleLaneData& lane = m_pLanes->GetLaneAt(i);
        if (i > 0 && width != 0)
            width += 2;
        int left = 0, right = 0, base = 0;
        if (!GetLaneIconWidth(lane, single, left, right, base, nullptr))
            return 0;
        width += left + base + right;
        // Only "none" is left out here: an invalid separator is measured as divider 0.
        if (lane.GetLaneSeparator() != 0) {
            bool ok = false;
            const int divider = Width(GetLaneDividerIconId(lane.GetLaneSeparator()), ok);
            // The 6 are the gaps that DrawDivider leaves, 2 before the divider and 4 after it.
            if (ok)
                width += divider + 6;
        }
    }
    return width;
}

int CLaneIcon::Render(qor::IBitmap& bitmap) const
{
    icon::CAdjustableBitmapImpl adjustable(bitmap);
    return Render(adjustable, nullptr);
}

// Renders the piece at the full height of the target and blends it in at x. m_PieceImage is reused
// for each piece, so its content and width are those of the last one drawn.
bool CLaneIcon::DrawPiece(pz::Offscreen& target, int id, float pieceWidth, int x, uint32_t colour) const
{
    // The piece is drawn at 32 bits whatever the target: only a source with alpha blends.
    if (!m_PieceImage.Create(Nearest(pieceWidth), target.GetHeight(), pz::Offscreen::clrDepthRGBA,
                             target.GetColorType(), target.GetInfo().GetPadding()))
        return false;
    if (m_pService->Render(m_PieceImage, icon::IconImpl(static_cast<unsigned int>(id))) != 0)
        return false;
    // Recoloured before blending, so one icon serves for active and inactive arrows alike.
    m_PieceImage.ReplaceDominantColor(colour);
    // Blending clips to the target: the last piece may reach past its right edge.
    target.AlphaBlendBlt(x, 0, m_PieceImage.GetWidth(), target.GetHeight(), m_PieceImage, 0, 0, 1.0f);
    return true;
}

// A divider that cannot be measured ends the render; one that cannot be drawn is left out, and
// just the gap before it remains. At scale 1.5 and x = 10, a divider 4 wide is drawn at 13 with 6
// pixels, and x ends at 25.
bool CLaneIcon::DrawDivider(pz::Offscreen& target, ELaneSeparator separator, float scale, float& x,
                            uint32_t colour) const
{
    const int id = GetLaneDividerIconId(separator);
    bool ok = false;
    const int width = Width(id, ok);
    if (!ok)
        return false;
    x += 2 * scale;
    if (DrawPiece(target, id, static_cast<float>(width) * scale, Nearest(x), colour))
        x += static_cast<float>(m_PieceImage.GetWidth()) + 4 * scale;
    return true;
}

// On return x stands where the next lane begins. The lane data decides whether the divider comes
// before or after the arrows.
bool CLaneIcon::DrawLane(pz::Offscreen& target, const ISingleLaneData& lane, bool single, float scale, float& x,
                         const TLaneImageColors& colours) const
{
    const bool onLeft = m_pLanes->IsSeparatorOnLeft();
    const ELaneSeparator separator = lane.GetLaneSeparator();
    if (onLeft && DrawsDivider(separator) && !DrawDivider(target, separator, scale, x, colours.inactive))
        return false;
    const int directions = lane.GetNumberOfDirections();
    const bool type4 = HasType4(lane);
    // The same order of choice as in GetLaneIconWidth: type 4 first, then no directions, then the
    // single arrow.
    if (type4 || directions <= 0 || single) {
        int id = kLaneType4Icon;
        uint32_t colour = colours.inactive;
        if (!type4 && directions <= 0) {
            id = kNoDirectionsIcon;
        } else if (!type4) {
            const ILaneDirection& first = lane.GetLaneDirectionAt(0);
            id = GetLaneShapeIconId(first.GetDirection(), true, true, 2);
            colour = first.IsSelected() ? colours.active : colours.inactive;
        }
        bool ok = false;
        const float width = static_cast<float>(Width(id, ok)) * scale;
        if (!ok)
            return false;
        // A piece that cannot be drawn leaves a gap: x moves on all the same, and the following
        // lanes keep their places.
        DrawPiece(target, id, width, Nearest(x), colour);
        x += width;
    } else {
        int left = 0, right = 0, base = 0, mode = 2;
        if (!GetLaneIconWidth(lane, false, left, right, base, &mode))
            return false;
        // Unselected directions first, so that the route's arrows lie on top.
        for (const bool selected : {false, true}) {
            for (int i = 0; i < directions; ++i) {
                const ILaneDirection& direction = lane.GetLaneDirectionAt(i);
                if (direction.IsSelected() != selected)
                    continue;
                const ELaneDirection d = direction.GetDirection();
                const int id = GetLaneShapeIconId(d, false, directions == 1, mode);
                bool ok = false;
                const int width = Width(id, ok);
                if (!ok)
                    return false;
                // The base starts at left. A straight arrow is centred on it, a right turn starts
                // at its left edge and a left turn ends at its right edge. With left 3 and base
                // 20, a straight arrow of 26 starts at 0, a right turn at 3 and a left turn of 23
                // at 0.
                const int offset = d == 0 ? left - (width - base) / 2 : IsRight(d) ? left : left + base - width;
                DrawPiece(target, id, static_cast<float>(width) * scale,
                          Nearest(static_cast<float>(offset) * scale + x), selected ? colours.active : colours.inactive);
            }
        }
        x += static_cast<float>(left + base + right) * scale;
    }
    x += 2 * scale;
    if (!onLeft && DrawsDivider(separator) && !DrawDivider(target, separator, scale, x, colours.inactive))
        return false;
    return true;
}

// Gives 0 when done, -11 without lanes or icon service, -15 when the bitmap or the settings cannot
// be used, and -1 when a lane cannot be measured or drawn.
int CLaneIcon::Render(qor::IAdjustableBitmap& bitmap, const void* settings) const
{
    if (!m_pLanes || !m_pService)
        return -11;
    if (bitmap.size().height <= 0)
        return -15;
    {
        // Only a probe: the width fit below may give the bitmap new pixel memory.
        TPixelAccess probe(bitmap);
        if (!probe.Pixels())
            return -15;
    }
    int height = bitmap.size().height;
    for (int round = 0; round < kMaxFitRounds; ++round) {
        // The measured width holds for a height of kDesignHeight: at half that height, 200 becomes
        // 100.
        const uint32_t target = static_cast<uint32_t>(ComputeRequiredWidth()) * static_cast<uint32_t>(height) /
                                static_cast<uint32_t>(kDesignHeight);
        if (static_cast<uint32_t>(bitmap.size().width) == target)
            break;
        const qor::SizeType<int> got = bitmap.adjustSize({static_cast<int>(target), height});
        // The bitmap may settle on another height than asked for. The width is then worked out
        // again for that height, for at most kMaxFitRounds rounds.
        if (got.height == height)
            break;
        height = got.height;
    }
    // Tested after the fit, so a call without settings has already sized the bitmap.
    if (!settings)
        return -15;
    const TLaneImageColors& colours = *static_cast<const TLaneImageColors*>(settings);

    TPixelAccess access(bitmap);
    if (!access.Pixels())
        return -15;
    const qor::RectType<int> viewport = bitmap.viewport();
    const qor::SizeType<int> size = bitmap.size();
    int width = viewport.width, rows = viewport.height;
    // An empty viewport means the whole bitmap; if that is empty too, there is nothing to draw on.
    if (width <= 0 || rows <= 0) {
        width = size.width, rows = size.height;
        if (width <= 0 || rows <= 0) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                .LogA("<%s><%s> Invalid input bitmap: viewport( %d, %d ), size( %d, %d )", "SDK", __FUNCTION__,
                      viewport.width, viewport.height, size.width, size.height);
            return 0;
        }
    }
    const pz::Offscreen::PColorDepth depth = icon::Service::getColorDepth(bitmap);
    const pz::Offscreen::POffscreenInfo info(width, rows, depth, icon::Service::getColorType(bitmap),
                                             bitmap.alignment(),
                                             pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
    pz::Offscreen& target = access.Target();
    if (!target.Attach(static_cast<const byte*>(access.Pixels()), info))
        return -15;
    // The background has to be there first, because the pieces are blended onto it.
    target.ProgressiveFill(0, 0, width, rows, static_cast<int32>(colours.background),
                           static_cast<int32>(colours.background));

    const int required = ComputeRequiredWidth();
    if (required <= 0)
        // No lanes: the background is the picture. Lanes of which one cannot be measured have
        // no scale at all.
        return m_pLanes->GetLanesNumber() > 0 ? -1 : 0;
    // One column is held back from the width: a bitmap 101 wide and a required width of 50 give a
    // scale of 2.
    const float scale = static_cast<float>(size.width - 1) / static_cast<float>(required);
    const bool single = AllSingle();
    float x = 0.0f;
    for (int i = 0, n = m_pLanes->GetLanesNumber(); i < n; ++i)
        if (!DrawLane(target, m_pLanes->GetLaneAt(i), single, scale, x, colours))
            return -1;
    return 0;
}

} // namespace qorImpl
