/*
 * Draws a junction's turn as a small picture put together from ready-made pieces: roads, a ring,
 * marks and an arrow. SetAbstractGeometry first reduces a geometry model to a turn number, masks
 * of road slots and an intermediate-turn code; Render works from those values and needs the model
 * just to be bound. Render sets the colours, measures the candidate layouts through PlaceAll and
 * BlendNewIcon without drawing, then runs the same two methods again at the best scale to merge
 * the pieces. Colours and variant flags are members that Render writes although it is const, so
 * one image takes one render at a time.
 */
#include <Engine/ApiImpl/LaneIcon.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TurnAGIcon.h>
#include <Icon/IconService.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>

// An assertion line with its own text, where the condition's spelling would not read as one.
#define QOR_ASSERT_TEXT(cond, text)                                                                                    \
    ((cond) ? (void)0                                                                                                  \
            : (void)::pz::System::Assert(false, text, ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__),        \
                                         __FILE__, __LINE__))

namespace qorImpl {

namespace {

// The point of a piece, in its own unscaled units, that is laid on the centre of the layout.
// BlendNewIcon subtracts it times the scale, so a negative coordinate moves the piece right or
// down, clear of the centre.
struct TAnchor {
    float x, y;
};

// Road pieces by slot 1..12, variant 1 of kind 0; kind 1 is one lower, variant 0 is 37 lower.
constexpr int kRoadOuter1[12] = {28196, 28198, 28200, 28202, 28204, 28206, 28208, 28210, 28212, 28190, 28192, 28194};
// Roads leaving a roundabout, kind 2; kind 3 is one lower.
constexpr int kRoundaboutRoadOuter[12] = {28058, 28060, 28062, 28064, 28066, 28068,
                                          28070, 28072, 28074, 28052, 28054, 28056};
// For slot 1, variant 1 has 28196 and 28195 for kinds 0 and 1, and variant 0 has 28159 and 28158.
constexpr int kVariantStep = 37;

// Arrows of kinds 1..13: intermediate-turn mode, variant 1, variant 0.
constexpr int kArrows[13][3] = {
    {28216, 28179, 28000}, {28217, 28180, 28028}, {28218, 28181, 28029}, {28219, 28182, 28030},
    {28220, 28183, 28031}, {28222, 28185, 28033}, {28221, 28184, 28032}, {28223, 28186, 28034},
    {28224, 28187, 28035}, {28225, 28188, 28036}, {28213, 28176, 28025}, {28214, 28177, 28026},
    {28215, 28178, 28027},
};
// Roundabout arrows of kinds 14..37; 38..61 draw those of 24 kinds lower.
constexpr int kRoundaboutArrows[24] = {28048, 28086, 28088, 28090, 28092, 28094, 28096, 28098,
                                       28100, 28079, 28081, 28083, 28085, 28087, 28089, 28091,
                                       28093, 28095, 28097, 28099, 28101, 28080, 28082, 28084};
// Indexed by turn - 70. kBentArrowAnchors uses the same index, so the order of the two tables must
// stay the same.
constexpr int kBentArrows[8] = {28229, 28230, 28231, 28227, 28228, 28226, 28232, 28233};
// Turns 62..69 take consecutive ids from here: turn 65 draws 28130.
constexpr int kWaypointArrowFirst = 28127;

// Anchors by slot 1..12: road variant 0, road variant 1, roundabout road, restriction mark.
constexpr TAnchor kSlotAnchors[12][4] = {
    {{3.464f, 23.65f}, {3.464f, 19.32f}, {-1.116f, 23.65f}, {-5.0f, 22.32f}},
    {{2.0f, 15.964f}, {2.0f, 13.464f}, {-5.927f, 15.964f}, {-12.32f, 15.0f}},
    {{0.0f, 4.0f}, {0.0f, 4.0f}, {-9.162f, 4.0f}, {-15.0f, 5.0f}},
    {{2.0f, 3.464f}, {2.0f, 3.464f}, {-5.927f, -1.117f}, {-12.321f, -5.0f}},
    {{3.464f, 2.0f}, {3.464f, 2.0f}, {-1.117f, -5.927f}, {-5.0f, -12.32f}},
    {{4.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, -9.162f}, {5.0f, -15.0f}},
    {{15.964f, 2.0f}, {13.464f, 2.0f}, {15.964f, -5.928f}, {15.0f, -12.32f}},
    {{23.65f, 3.464f}, {19.32f, 3.464f}, {23.65f, -1.116f}, {22.32f, -5.0f}},
    {{25.0f, 4.0f}, {20.0f, 4.0f}, {25.0f, 4.0f}, {25.0f, 5.0f}},
    {{23.65f, 15.965f}, {19.32f, 13.465f}, {23.65f, 15.965f}, {22.32f, 15.0f}},
    {{15.965f, 23.65f}, {13.465f, 19.32f}, {15.965f, 23.65f}, {15.0f, 22.32f}},
    {{4.0f, 25.0f}, {4.0f, 20.0f}, {4.0f, 25.0f}, {5.0f, 25.0f}},
};
constexpr TAnchor kRingAnchor = {15.0f, 15.0f};
// Indexed by the intermediate-turn code less one: two entries for left turns, then two for right
// turns. The negative y values put the marks below the centre, where the arrows of that mode
// begin.
constexpr TAnchor kITAnchors[4] = {{15.0f, -43.0f}, {15.0f, -36.0f}, {-5.0f, -43.0f}, {-5.0f, -36.0f}};
// Arrows of kinds 1..13: ordinary, intermediate-turn mode.
constexpr TAnchor kArrowAnchors[13][2] = {
    {{6.0f, 31.311f}, {6.0f, 0.0f}},        {{6.0f, 23.371f}, {6.0f, 0.0f}},
    {{6.0f, 16.0f}, {6.0f, 0.0f}},          {{6.0f, 6.0f}, {6.0f, 0.0f}},
    {{6.0f, 6.0f}, {6.0f, 0.0f}},           {{18.0f, 6.0f}, {6.0f, 0.0f}},
    {{28.0f, 6.0f}, {40.0f, 0.0f}},         {{23.374f, 6.0f}, {28.602f, 0.0f}},
    {{31.312f, 6.0f}, {31.311f, 0.0f}},     {{36.0f, 16.0f}, {36.0f, 0.0f}},
    {{31.312f, 23.371f}, {31.312f, 0.0f}},  {{23.373f, 31.311f}, {23.373f, 0.0f}},
    {{16.0f, 26.0f}, {16.0f, 0.0f}},
};
// Indexed by (turn - 14) % 24, so turns 38..61 share these anchors just as they share the arrows.
constexpr TAnchor kRoundaboutArrowAnchors[24] = {
    {5.0f, 26.98f},     {5.0f, 19.896f},    {5.0f, 13.0f},      {5.0f, 3.141f},    {5.0f, -4.518f},
    {16.0f, 16.0f},     {19.897f, 15.961f}, {26.98f, 15.961f},  {31.0f, 15.961f},  {26.98f, 19.897f},
    {19.897f, 26.979f}, {13.0f, 31.0f},     {16.0f, 26.979f},   {16.0f, 19.897f},  {16.0f, 15.961f},
    {16.0f, 15.961f},   {16.0f, 15.961f},   {16.0f, 16.0f},     {19.897f, -4.518f}, {26.981f, 3.141f},
    {31.0f, 13.0f},     {26.98f, 19.896f},  {19.896f, 26.98f},  {16.0f, 31.0f},
};
constexpr TAnchor kBentArrowAnchors[8] = {{6.5f, 45.3f},  {6.5f, 36.5f},  {6.6f, 22.3f}, {41.4f, 22.2f},
                                          {36.5f, 36.5f}, {36.5f, 45.0f}, {23.0f, 6.5f}, {13.0f, 6.5f}};

constexpr int kAnchorRoundabout = 1;
constexpr int kAnchorWaypoint = 2;

// Halves away from zero.
int Nearest(float v) { return v >= 0.0f ? static_cast<int>(v + 0.5f) : static_cast<int>(v - 0.5f); }

// Exchanges bytes 0 and 2 of the value and keeps green and alpha: 0xFF7F5B00 becomes 0xFF005B7F.
uint32_t SwapRedBlue(uint32_t v) { return (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | (v >> 16 & 0xFFu); }

// Four groups of twelve exits, as SetAbstractGeometry numbers them: 14..25, 26..37, 38..49 and
// 50..61.
bool IsRoundabout(eAGTurn t) { return t >= 14 && t <= 61; }
bool IsBent(eAGTurn t) { return t >= 70 && t <= 77; }

// The pixel bytes of a colour value, byte 0 first.
void Bytes(uint32_t v, uint8_t* out) { std::memcpy(out, &v, 4); }


// Fills the pixels of columns x0..x1 - 1 and rows y0..y1 - 1 (clipped to the image) of a 24- or
// 32-bit image with the colour's bytes.
void FillBytes(pz::Offscreen& image, uint32_t colour, int x0, int y0, int x1, int y1)
{
    byte* data = image.GetImage();
    if (!data)
        return;
    const pz::Offscreen::PColorDepth depth = image.GetColorDepth();
    // Other depths go to FillColor, which takes no rectangle and is given the whole image. The
    // call that passes a real rectangle does so for an RGBA canvas.
    const int step = depth == pz::Offscreen::clrDepthRGBA ? 4 : depth == pz::Offscreen::clrDepthRGB ? 3 : 0;
    if (step == 0) {
        image.FillColor(static_cast<int32>(colour));
        return;
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, image.GetWidth()), y1 = std::min(y1, image.GetHeight());
    // Also catches a box in which nothing was placed, whose minimum of 10000 lies beyond its
    // maximum of 0.
    if (x0 >= x1 || y0 >= y1)
        return;
    uint8_t c[4];
    Bytes(colour, c);
    // One row by pixels, the others copied from it: row ends may hold padding.
    const std::size_t stride = std::size_t(image.GetStride()), width = std::size_t(x1 - x0);
    byte* first = data + std::size_t(y0) * stride + std::size_t(x0) * std::size_t(step);
    for (std::size_t x = 0; x < width; ++x)
        std::memcpy(first + x * std::size_t(step), c, std::size_t(step));
    // Copies the pixels of the row and not the full stride, so columns outside x0..x1 - 1 and any
    // padding keep their bytes.
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(first + std::size_t(y - y0) * stride, first, width * std::size_t(step));
}

void FillBytes(pz::Offscreen& image, uint32_t colour)
{
    FillBytes(image, colour, 0, 0, image.GetWidth(), image.GetHeight());
}

pz::Offscreen::POffscreenInfo InfoOf(int width, int height, pz::Offscreen::PColorDepth depth,
                                     pz::Offscreen::PColorTypes type, int alignment)
{
    // The last argument asks for a colour table just for the depths that have one.
    return pz::Offscreen::POffscreenInfo(width, height, depth, type, alignment,
                                         pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
}

} // namespace

// The service is fetched once, here. If there is none, the image can still be bound, compared and
// cloned, but Render returns -11.
CTurnAGIcon::CTurnAGIcon() : m_pService(SDK::GetIconDatabase()) {}

// The model pointer is taken as it is: an owned model is then shared by both images through
// m_pOwnedModel, while a borrowed one stays borrowed and must outlive both. m_Reference is not
// copied, because Render sets it again before any piece is merged.
CTurnAGIcon& CTurnAGIcon::operator=(const CTurnAGIcon& other)
{
    if (&other == this)
        return *this;
    m_pModel = other.m_pModel;
    m_pOwnedModel = other.m_pOwnedModel;
    m_pService = other.m_pService;
    m_nTurn = other.m_nTurn;
    m_nSlotMask = other.m_nSlotMask;
    m_nRestrictedMask = other.m_nRestrictedMask;
    m_nIntermediateTurns = other.m_nIntermediateTurns;
    m_nSlotOuter = other.m_nSlotOuter;
    m_nSlotInner = other.m_nSlotInner;
    m_nArrowOuter = other.m_nArrowOuter;
    m_nArrowInner = other.m_nArrowInner;
    m_bSlotVariant = other.m_bSlotVariant;
    m_bArrowVariant = other.m_bArrowVariant;
    m_bIntermediateMode = other.m_bIntermediateMode;
    m_nUid = other.m_nUid;
    return *this;
}

void CTurnAGIcon::SetUid()
{
    pz::Time now;
    now.SetUniversalTime();
    // A time stamp counted from UuidRefTime and cut to 32 bits, not a counter: two bindings in
    // quick succession can carry the same value. Equals does not look at it.
    m_nUid = static_cast<uint32_t>((now.GetTime() - UuidRefTime.GetTime()) / 1000);
}

// Binds the image to a model without copying it, so the caller keeps the model alive unless
// m_pOwnedModel holds it. Everything drawn later is derived here once; a change made to the model
// afterwards shows only after binding again.
void CTurnAGIcon::SetAbstractGeometry(const qor::IAbstractGeometry* model)
{
    // Binding again to the image's own copy must not release it, as the model is read below.
    if (m_pOwnedModel && m_pOwnedModel.get() != model)
        m_pOwnedModel.reset();
    m_pModel = model;
    // Cleared before the null check, so that nothing of the previous model survives. A model
    // without a usable route item leaves the turn at 0, which Render refuses.
    m_nTurn = 0;
    m_nSlotMask = 0;
    m_nRestrictedMask = 0;
    m_nIntermediateTurns = 0;
    if (!model) {
        PZ_ASSERT(model);
        SetUid();
        return;
    }
    const int left = model->GetLeftIntermediateTurns(), right = model->GetRightIntermediateTurns();
    // Codes 1 and 2 stand for one or two left turns, 3 and 4 for one or two right turns. The right
    // side is tested last and wins: left 2 with right 1 gives 3. Other counts set no code.
    if (left == 1 || left == 2)
        m_nIntermediateTurns = left;
    if (right == 1 || right == 2)
        m_nIntermediateTurns = right + 2;

    const int anchor = model->GetAnchorType();
    const bool drive = model->GetDriveSide() != 0;
    const qor::IList<qor::IAbstractGeometryItem>& items = model->GetItems();
    for (int i = 0, count = items.GetCount(); i < count; ++i) {
        const qor::IAbstractGeometryItem* item = items.GetItem(i);
        if (!item)
            continue;
        const int type = item->GetShapeType(), form = item->GetShapeForm(), arrow = item->GetArrowType();
        const int begin = item->GetBeginSlot(false), end = item->GetEndSlot(false);
        // A straight item of type 1 is a road at a slot. It is recorded when its end slot is -1
        // and otherwise passed over.
        if (type == 1 && form == qor::SF_Straight) {
            QOR_ASSERT_TEXT(anchor != kAnchorWaypoint, "!bWpMode");
            if (end == -1) {
                // A slot outside the mask's 16 bits would be a shift by a negative or too large count.
                if (begin < 1 || begin > 16) {
                    PZ_ASSERT(false);
                    continue;
                }
                // Slot 1 is bit 0, so slot 3 sets 0x0004. Slots 13..16 fit the mask, but PlaceAll
                // draws slots 1..12 and leaves them out.
                const uint16_t bit = static_cast<uint16_t>(1u << (begin - 1));
                m_nSlotMask |= bit;
                if (item->GetRestrictionType() != 0)
                    m_nRestrictedMask |= bit;
            }
            continue;
        }
        // What remains must be type 0, the route itself, which sets the turn number. If several
        // such items are accepted, the last one decides.
        if (type != 0) {
            PZ_ASSERT(false);
            continue;
        }
        if (anchor != kAnchorWaypoint) {
            // The route enters at slot 6. A roundabout may have route items that begin elsewhere,
            // and these are skipped without an assertion.
            if (begin != 6) {
                QOR_ASSERT_TEXT(anchor == kAnchorRoundabout, "false");
                continue;
            }
            if (anchor == kAnchorRoundabout) {
                QOR_ASSERT_TEXT(form == qor::EShapeForm::SF_CircleSegment,
                                "item.GetShapeForm() == qor::EShapeForm::SF_CircleSegment");
                // The exit slot picks the place within a group of twelve, the drive side and arrow
                // type pick the group. Exit 9 with arrow 2 gives 22 or 34, and with arrow 1 it
                // gives 46 or 58, which draw the same arrows as 22 and 34.
                if (arrow == 2)
                    m_nTurn = end + (drive ? 13 : 25);
                else if (arrow == 1)
                    m_nTurn = end + (drive ? 37 : 49);
                else
                    PZ_ASSERT(false);
                continue;
            }
            // Leaving by the slot of arrival is a U-turn, and the drive side alone chooses its
            // direction. This comes before the arrow test, so the arrow type is not looked at
            // here.
            if (end == 6) {
                m_nTurn = drive ? 7 : 6;
                continue;
            }
            if (arrow != 2) {
                PZ_ASSERT(false);
                continue;
            }
            const int direction = item->GetEndArrowDirection();
            // Turns 6 and 7 both belong to the U-turn, so exits after slot 6 move up by one: exit
            // 5 gives turn 5, exit 9 gives turn 10. The bent arrows exist for a few exits only:
            // direction 1 maps exits 2, 3, 4 and 7 to 70, 71, 72 and 76, and direction 3 maps 8,
            // 9, 10 and 5 to 73, 74, 75 and 77. Any other pair asserts and leaves the turn as it
            // was.
            if (direction == 0 && end >= 1 && end <= 12)
                m_nTurn = end <= 6 ? end : end + 1;
            else if (direction == 1 && (end == 2 || end == 3 || end == 4 || end == 7))
                m_nTurn = end == 7 ? 76 : 68 + end;
            else if (direction == 3 && (end == 8 || end == 5 || end == 9 || end == 10))
                m_nTurn = end == 8 ? 73 : end == 5 ? 77 : end == 9 ? 74 : 75;
            else
                PZ_ASSERT(false);
            continue;
        }
        // The four waypoint arrows get the even numbers 62, 64, 66 and 68. Each odd number above
        // them is the same arrow with the road from slot 3.
        if (form == qor::SF_Straight) {
            if (begin == -1 && end == 12 && arrow == 2)
                m_nTurn = 62;
            else if (begin == 6 && end == 12 && arrow == 2)
                m_nTurn = 66;
            else if (begin == 6 && end == -1 && arrow == 1)
                m_nTurn = 64;
            else if (begin == 6 && end == 12 && arrow == 1)
                m_nTurn = 68;
            else
                PZ_ASSERT(false);
        } else if (form == qor::SF_WaypointRoad) {
            // The arrow item must come before the road item, because the turn is still 0 otherwise
            // and nothing is added. Testing for the even numbers also keeps a second road item
            // from raising the turn twice.
            if (begin == 3 && (m_nTurn == 62 || m_nTurn == 64 || m_nTurn == 66 || m_nTurn == 68))
                ++m_nTurn;
        } else {
            PZ_ASSERT(false);
        }
    }
    // Done after the loop, when the turn is final. With the code at 0, Render draws a bent arrow
    // with its roads and not in intermediate mode.
    if (IsBent(m_nTurn))
        m_nIntermediateTurns = 0;
    SetUid();
}

// Binds this image to the source's model and derives the values again. The result is 0 even when
// there was nothing to take, and the image then keeps what it had.
int CTurnAGIcon::Assign(const qor::IIcon& other)
{
    const CTurnAGIcon* turn = icon::IIconBase::GetAGIcon(&other);
    // A turn image never bound has no model to give.
    if (!turn || turn == this || !turn->m_pModel)
        return 0;
    // Keep the source's own copy alive while this image is bound to it.
    std::shared_ptr<const CAbstractGeometry> owned = turn->m_pOwnedModel;
    SetAbstractGeometry(turn->m_pModel);
    // Shares ownership only if the source owns the model it is bound to. A borrowed model is
    // borrowed here too.
    if (owned.get() == turn->m_pModel)
        m_pOwnedModel = std::move(owned);
    m_pService = turn->m_pService;
    // Has to follow SetAbstractGeometry, which stamps an id of its own.
    m_nUid = turn->m_nUid;
    return 0;
}

// Gives a copy that does not depend on the caller's model: a borrowed model is copied into one the
// clone owns, while an owned one is already shared by the assignment. The caller owns the returned
// image.
qor::IIcon* CTurnAGIcon::Clone() const
{
    CTurnAGIcon* copy = new CTurnAGIcon();
    if (!copy)
        return nullptr;
    *copy = *this;
    if (m_pModel && !m_pOwnedModel) {
        std::shared_ptr<CAbstractGeometry> model(new CAbstractGeometry());
        model->Assign(*m_pModel);
        // The raw pointer is taken before the move, which leaves model empty.
        copy->m_pModel = model.get();
        copy->m_pOwnedModel = std::move(model);
    }
    return copy;
}

// Compares the values that choose the pieces, not the models, so images bound to different models
// are equal if they show the same junction. An icon that is no turn image is never equal.
bool CTurnAGIcon::Equals(const qor::IIcon& other) const
{
    const CTurnAGIcon* turn = icon::IIconBase::GetAGIcon(&other);
    return turn && turn->m_nTurn == m_nTurn && turn->m_nSlotMask == m_nSlotMask &&
           turn->m_nRestrictedMask == m_nRestrictedMask && turn->m_nIntermediateTurns == m_nIntermediateTurns;
}

// Kinds 0 and 1 are the outer and inner piece of an ordinary road, 2 and 3 those of a roundabout
// road. The index starts at 0: index 2 is slot 3, and its inner piece in variant 0 is 28200 - 1 -
// 37 = 28162. Roundabout roads have no variants, so the shift is not applied to them. Bad
// arguments give 0.
int CTurnAGIcon::GetSlotIcon(int slotIndex, int kind) const
{
    if (slotIndex < 0 || slotIndex > 11)
        return 0;
    const int variantShift = m_bSlotVariant ? 0 : kVariantStep;
    switch (kind) {
    case 0: return kRoadOuter1[slotIndex] - variantShift;
    case 1: return kRoadOuter1[slotIndex] - 1 - variantShift;
    case 2: return kRoundaboutRoadOuter[slotIndex];
    case 3: return kRoundaboutRoadOuter[slotIndex] - 1;
    default: return 0;
    }
}

int CTurnAGIcon::GetArrowIcon(eAGTurn turn) const
{
    // Intermediate mode takes precedence over the variant: turn 7 draws 28221 in that mode, else
    // 28184 or 28032.
    if (turn >= 1 && turn <= 13)
        return kArrows[turn - 1][m_bIntermediateMode ? 0 : m_bArrowVariant ? 1 : 2];
    if (turn >= 14 && turn <= 37)
        return kRoundaboutArrows[turn - 14];
    if (turn >= 38 && turn <= 61)
        return kRoundaboutArrows[turn - 38];
    if (turn >= 62 && turn <= 69)
        return kWaypointArrowFirst + turn - 62;
    if (IsBent(turn))
        return kBentArrows[turn - 70];
    return 0;
}

// The ids do not follow the order of the codes: the left pair is 28148 and 28150, the right pair
// 28149 and 28151.
int CTurnAGIcon::GetITIcon(eAGIntermediateTurns kind)
{
    switch (kind) {
    case 1: return 28148;
    case 2: return 28150;
    case 3: return 28149;
    case 4: return 28151;
    default: PZ_ASSERT(false); return 0;
    }
}

// Recolours one opaque pixel of an arrow design. White stands for the inner colour and m_Reference
// for the outer one; anything between is an edge and gets the mix in the same proportion. The two
// exact matches return the colour with its own alpha, a mix is opaque.
uint32_t CTurnAGIcon::ArrowColour(const uint8_t* s) const
{
    if (s[0] == 255 && s[1] == 255 && s[2] == 255 && s[3] == 255)
        return m_nArrowInner;
    if (std::memcmp(s, m_Reference, 4) == 0)
        return m_nArrowOuter;
    float t = 0.0f;
    // The share of the outer colour, averaged over the three channels. Against a reference of 0,
    // 91, 127 the pixel 128, 173, 191 gives 0.498, 0.5 and 0.5, so about half of each colour. No
    // channel of the reference may be 255, as that would divide by zero.
    for (int k = 0; k < 3; ++k)
        t += (float(s[k]) - 255.0f) / (float(m_Reference[k]) - 255.0f);
    t /= 3.0f;
    uint8_t outer[4], inner[4], mixed[4];
    Bytes(m_nArrowOuter, outer);
    Bytes(m_nArrowInner, inner);
    for (int k = 0; k < 3; ++k)
        mixed[k] = static_cast<uint8_t>(Nearest(float(outer[k]) * t + float(inner[k]) * (1.0f - t)));
    mixed[3] = 255;
    uint32_t v;
    std::memcpy(&v, mixed, 4);
    return v;
}

namespace {

// nearest((t * sa + d * (255 - sa)) / 255) in integers: an odd divisor never leaves a half, so
// this is exactly the double-precision rounding.
inline uint8_t Mix(int t, int d, int sa) { return static_cast<uint8_t>((2 * (t * sa + d * (255 - sa)) + 255) / 510); }

// D toward the colour T by sa, opaque.
inline void Blend(uint8_t* d, const uint8_t* t, int sa)
{
    // With t 200, d 100 and sa 51 the result is (200 * 51 + 100 * 204) / 255 = 120.
    d[0] = Mix(t[0], d[0], sa), d[1] = Mix(t[1], d[1], sa), d[2] = Mix(t[2], d[2], sa);
    d[3] = 255;
}

// Copying the bytes works at any address and breaks no aliasing rule, where a cast to a uint32_t
// pointer might.
inline uint32_t Load(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Merges the rows of one layer; the layer is a template argument so that each loop carries only
// its own rules. colourOf gives the arrow colour of an opaque piece pixel.
template <int Layer, class F>
void MergeRows(uint8_t* d0, std::size_t dStride, const uint8_t* s0, std::size_t sStride, int columns, int rows,
               const uint8_t* so, const uint8_t* si, const uint8_t* ao, F&& colourOf)
{
    // Covers bytes 0..2 and leaves byte 3, the alpha, outside, which holds where the lowest byte
    // of a value is stored first.
    const uint32_t rgb = 0x00FFFFFFu;
    const uint32_t colour = Layer == 0 ? Load(so) & rgb : Layer == 1 ? Load(si) & rgb : Load(ao) & rgb;
    const uint32_t whole = Layer == 0 ? Load(so) : Load(si);
    for (int row = 0; row < rows; ++row) {
        const uint8_t* s = s0 + std::size_t(row) * sStride;
        uint8_t* d = d0 + std::size_t(row) * dStride;
        for (int col = 0; col < columns; ++col, s += 4, d += 4) {
            const int sa = s[3], da = d[3];
            if (sa == 0) {
                // An open piece pixel only fills an open canvas pixel with the layer's colour.
                if (da == 0 && Layer != 4)
                    Store(d, Layer == 3 ? Load(s) : (Load(d) & ~rgb) | colour);
                continue;
            }
            const bool opaque = sa == 255;
            // The outer road pieces come first and share one colour, so where they overlap nothing
            // is mixed and the larger alpha is kept. On an open canvas pixel a partly covered
            // piece pixel sets the colour but leaves the alpha at 0.
            if (Layer == 0) {
                if (da == 0)
                    Store(d, opaque ? whole : (Load(d) & ~rgb) | colour);
                else if (da < 255)
                    d[3] = static_cast<uint8_t>(std::max(da, sa));
            } else if (Layer == 1) {
                const uint32_t dv = Load(d);
                // Mixing a colour with itself changes nothing, so a pixel already filled by a
                // neighbouring inner road is skipped.
                if (da == 255 && (dv & rgb) == colour)
                    continue;
                if (opaque)
                    Store(d, whole);
                else if (da == 255)
                    Blend(d, si, sa);
                else
                    Store(d, (dv & ~rgb) | colour);
            } else if (Layer == 2) {
                // Opaque arrow pixels are recoloured one by one and replace what is below. Edge
                // pixels carry the outer arrow colour: they are mixed into an opaque canvas pixel,
                // elsewhere they change the colour and keep the canvas alpha.
                if (opaque)
                    Store(d, colourOf(s));
                else if (da == 255)
                    Blend(d, ao, sa);
                else
                    Store(d, (Load(d) & ~rgb) | colour);
            } else if (Layer == 3) {
                // Restriction marks keep the colours of their design, and over a canvas pixel that
                // is not opaque their own alpha too.
                if (!opaque && da == 255)
                    Blend(d, s, sa);
                else
                    Store(d, Load(s));
            } else {
                // Intermediate-turn marks are coloured like the arrow, but a piece pixel that is
                // not opaque leaves a canvas pixel below full alpha untouched.
                if (opaque)
                    Store(d, colourOf(s));
                else if (da == 255)
                    // The same open colour as the arrow's.
                    Blend(d, ao, sa);
            }
        }
    }
}

} // namespace

// Merges a piece with its top left corner at x, y, which may lie outside the canvas. Images
// without pixels or not in RGBA are left alone without an error, since the merge steps four bytes
// a pixel.
void CTurnAGIcon::AlphaBlendMerge(pz::Offscreen& canvas, pz::Offscreen& piece, int x, int y, int layer) const
{
    byte* dst = canvas.GetImage();
    const byte* src = piece.GetImage();
    if (!dst || !src || canvas.GetColorDepth() != pz::Offscreen::clrDepthRGBA ||
        piece.GetColorDepth() != pz::Offscreen::clrDepthRGBA)
        return;
    uint8_t so[4], si[4], ao[4];
    Bytes(m_nSlotOuter, so);
    Bytes(m_nSlotInner, si);
    Bytes(m_nArrowOuter, ao);
    // Only the part of the piece over the canvas.
    const int c0 = std::max(0, -x), c1 = std::min(piece.GetWidth(), canvas.GetWidth() - x);
    // Columns are clipped in the same way: with x = -5 a piece 20 wide gives columns 5..19, and
    // with x = 50 on a canvas 64 wide it gives 0..13.
    const int r0 = std::max(0, -y), r1 = std::min(piece.GetHeight(), canvas.GetHeight() - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    const std::size_t sStride = std::size_t(piece.GetStride()), dStride = std::size_t(canvas.GetStride());
    const uint8_t* s = src + std::size_t(r0) * sStride + std::size_t(c0) * 4;
    // The pointers are formed after clipping, so that they start inside both images.
    uint8_t* d = dst + std::size_t(y + r0) * dStride + std::size_t(x + c0) * 4;
    // The designs' edges repeat few mixed colours: the last one's result is kept.
    // Only opaque pixels are asked for, so the empty start value is never found.
    uint32_t lastMixed = 0, lastColour = 0;
    auto colourOf = [&](const uint8_t* p) {
        const uint32_t v = Load(p);
        if (v == 0xFFFFFFFFu)
            return m_nArrowInner;
        if (v != lastMixed)
            lastMixed = v, lastColour = ArrowColour(p);
        return lastColour;
    };
    const int columns = c1 - c0, rows = r1 - r0;
    // Turns the run-time layer into the template argument; an unknown layer draws nothing.
    switch (layer) {
    case 0: MergeRows<0>(d, dStride, s, sStride, columns, rows, so, si, ao, colourOf); break;
    case 1: MergeRows<1>(d, dStride, s, sStride, columns, rows, so, si, ao, colourOf); break;
    case 2: MergeRows<2>(d, dStride, s, sStride, columns, rows, so, si, ao, colourOf); break;
    case 3: MergeRows<3>(d, dStride, s, sStride, columns, rows, so, si, ao, colourOf); break;
    case 4: MergeRows<4>(d, dStride, s, sStride, columns, rows, so, si, ao, colourOf); break;
    default: break;
    }
}

// Places one piece and widens the box by it, and draws it too unless measureOnly is set. Both
// modes compute the position in the same way, so a measured box holds for a later drawing at the
// same scale and offsets. On failure the box stays as it was.
int CTurnAGIcon::BlendNewIcon(int iconId, float anchorX, float anchorY, float scale, float& offsetX, float& offsetY,
                              int centreX, int centreY, int& minX, int& maxX, int& minY, int& maxY,
                              pz::Offscreen& canvas, int layer, bool reference, bool measureOnly) const
{
    const icon::IconImpl icon(static_cast<unsigned int>(iconId));
    qor::SizeType<int> natural;
    if (!m_pService || m_pService->GetSize(natural, icon) != 0)
        return -11;
    const int w = Nearest(float(natural.width) * scale), h = Nearest(float(natural.height) * scale);
    pz::Offscreen piece;
    if (!measureOnly) {
        // The piece takes the canvas's colour type, so the bytes of both have the same order when
        // they are merged.
        if (!piece.Create(w, h, pz::Offscreen::clrDepthRGBA, canvas.GetColorType(), canvas.GetInfo().GetPadding()) ||
            m_pService->Render(piece, icon) != 0)
            return -36;
    }
    float px = float(centreX) - anchorX * scale, py = float(centreY) - anchorY * scale;
    if (!reference)
        px += offsetX, py += offsetY;
    const int x = Nearest(px), y = Nearest(py);
    // The reference piece records how far rounding moved it, and the pieces after it move along,
    // which keeps roads and arrow in line with the ring. With centre 64, anchor 15 and scale 1.5
    // the position 41.5 becomes 42 and the offset 0.5; a road at 10.3 then lands on 10.8, so 11.
    if (reference && offsetX == 0.0f) {
        offsetX = float(x) - px;
        offsetY = float(y) - py;
    }
    minX = std::min(minX, x), minY = std::min(minY, y);
    // The maxima lie one past the last column and row, so maximum minus minimum is the size.
    maxX = std::max(maxX, x + w), maxY = std::max(maxY, y + h);
    if (!measureOnly)
        AlphaBlendMerge(canvas, piece, x, y, layer);
    return 0;
}

// Places the pieces of the current turn around the point n, n. The order is the stacking: roads,
// restriction marks, intermediate-turn marks, arrow. Variant flags and mode must be set before, as
// they choose ids and anchors.
void CTurnAGIcon::PlaceAll(pz::Offscreen& canvas, int n, float scale, float& offsetX, float& offsetY, TBox& box,
                           bool measureOnly) const
{
    const bool roundabout = IsRoundabout(m_nTurn);
    // False for the waypoint turns 62..69, which consist of their arrow alone.
    const bool roads = roundabout || IsBent(m_nTurn) || m_nTurn <= 13;
    // The result is dropped: a piece that cannot be had is left out and the others are still
    // placed.
    auto place = [&](int id, TAnchor a, int layer, bool reference) {
        BlendNewIcon(id, a.x, a.y, scale, offsetX, offsetY, n, n, box.minX, box.maxX, box.minY, box.maxY, canvas,
                     layer, reference, measureOnly);
    };
    if (roads && !m_bIntermediateMode) {
        // The outer pieces of all roads go before the first inner piece; otherwise the rim of one
        // road would cut across the inside of its neighbour where they meet.
        for (int layer = 0; layer <= 1; ++layer) {
            if (roundabout)
                place(layer == 0 ? kRingOuterIcon : kRingInnerIcon, kRingAnchor, layer, true);
            for (int slot = 1; slot <= 12; ++slot)
                if (m_nSlotMask & (1u << (slot - 1))) {
                    // Layers 0 and 1 become kinds 2 and 3, the roundabout pieces.
                    if (roundabout)
                        place(GetSlotIcon(slot - 1, layer + 2), kSlotAnchors[slot - 1][2], layer, false);
                    else
                        place(GetSlotIcon(slot - 1, layer), kSlotAnchors[slot - 1][m_bSlotVariant ? 1 : 0], layer,
                              false);
                }
        }
        for (int slot = 1; slot <= 12; ++slot)
            if (m_nRestrictedMask & (1u << (slot - 1)))
                place(kRestrictionIcon, kSlotAnchors[slot - 1][3], 3, false);
    }
    if (m_bIntermediateMode && m_nIntermediateTurns >= 1 && m_nIntermediateTurns <= 4)
        place(GetITIcon(m_nIntermediateTurns), kITAnchors[m_nIntermediateTurns - 1], 4, false);
    // Waypoint arrows keep this anchor. It does not matter where a lone piece lies, because Render
    // centres the finished box.
    TAnchor arrow = {0.0f, 0.0f};
    if (IsBent(m_nTurn))
        arrow = kBentArrowAnchors[m_nTurn - 70];
    else if (roads && m_nTurn >= 1 && m_nTurn <= 13)
        arrow = kArrowAnchors[m_nTurn - 1][m_bIntermediateMode ? 1 : 0];
    else if (roads && roundabout)
        arrow = kRoundaboutArrowAnchors[(m_nTurn - 14) % 24];
    place(GetArrowIcon(m_nTurn), arrow, 2, false);
}

void CTurnAGIcon::SetColours(const TTurnImageColors& colours, pz::Offscreen::PColorTypes type) const
{
    // Swapping here, once, lets the merge copy colour bytes without asking for the bitmap's colour
    // type.
    auto own = [type](uint32_t v) { return type != 0 ? SwapRedBlue(v) : v; };
    m_nArrowInner = own(colours.arrowInner);
    m_nArrowOuter = own(colours.arrowOuter);
    m_nSlotInner = own(colours.slotInner);
    m_nSlotOuter = own(colours.slotOuter);
    // The reference colour of the arrow designs: red 0, green 91, blue 127, opaque.
    Bytes(own(0xFF7F5B00u), m_Reference);
}

// Returns -11 without a model or service and -15 for a turn of 0, bad arguments or a bitmap that
// cannot be worked on. If no layout can be measured the result is still 0 and the bitmap gets the
// background alone. settings is cast unchecked and must point to a TTurnImageColors.
int CTurnAGIcon::Render(qor::IBitmap& bitmap, const void* settings) const
{
    if (!m_pModel || !m_pService)
        return -11;
    const qor::SizeType<int> size = bitmap.size();
    if (m_nTurn == 0 || size.width <= 0 || size.height <= 0 || !settings)
        return -15;
    const pz::Offscreen::PColorTypes type = icon::Service::getColorType(bitmap);
    SetColours(*static_cast<const TTurnImageColors*>(settings), type);

    void* pixels = bitmap.begin();
    // Calls end() on every way out after begin(). Declared before the images, it is destroyed
    // after them, so none of them outlasts the access to the pixels.
    struct TEnd {
        qor::IBitmap& bitmap;
        ~TEnd() { bitmap.end(); }
    } end{bitmap};
    if (!pixels)
        return -15;
    const pz::Offscreen::PColorDepth depth = icon::Service::getColorDepth(bitmap);
    if (depth == 0)
        return -15;

    // Bitmaps below 64 pixels are drawn at 64 and stretched down, so that the designs keep
    // their proportions.
    int n = std::min(size.width, size.height);
    const bool direct = n >= 64;
    pz::Offscreen work;
    if (direct) {
        // Draws straight into the bitmap's pixels. Once attached, work has to be detached on each
        // way out.
        if (!work.Attach(static_cast<const byte*>(pixels), InfoOf(size.width, size.height, depth, type,
                                                                   bitmap.alignment())))
            return -15;
    } else {
        const unsigned w = static_cast<unsigned>(size.width), h = static_cast<unsigned>(size.height);
        // The shorter side becomes 64 and the longer one follows: 32 x 48 is drawn at 64 x 96.
        const int workW = w > h ? int(w * 64u / h) : 64, workH = w > h ? 64 : int(h * 64u / w);
        if (!work.Create(workW, workH, depth, type, bitmap.alignment()))
            return -15;
        n = 64;
    }
    // Pieces are merged by their alpha, so the canvas always has one.
    pz::Offscreen canvas;
    // Twice the size, with the layout's centre in the middle, leaves n pixels for the pieces on
    // each side of it.
    if (!canvas.Create(2 * n, 2 * n, pz::Offscreen::clrDepthRGBA, type, bitmap.alignment())) {
        if (direct)
            work.Detach(false);
        return -15;
    }
    // Alpha 0 marks a canvas pixel as open, which is what the merge tests for.
    const uint32_t background = m_nArrowOuter & 0x00FFFFFFu;
    FillBytes(work, background);

    const bool roundabout = IsRoundabout(m_nTurn);
    // Roundabouts ignore the intermediate-turn code and are drawn with their ring and roads.
    const bool intermediate = !roundabout && m_nIntermediateTurns != 0;
    constexpr bool kVariants[4][2] = {{false, false}, {false, true}, {true, true}, {true, false}};
    // Starts inside out, so the first piece placed sets the minima, and a box without pieces can
    // be told by its minimum above its maximum.
    TBox box = {10000, 0, 10000, 0};
    float offsetX = 0.0f, offsetY = 0.0f, scale = 4.0f;
    int best = 0, bestVariant = 0;
    float bestScale = 0.0f;
    // In intermediate mode no roads are drawn and the arrow does not depend on the variant, so one
    // pass is enough.
    for (int v = 0; v < (intermediate ? 1 : 4); ++v) {
        SetVariants(kVariants[v][0], kVariants[v][1], intermediate);
        PlaceAll(canvas, n, scale, offsetX, offsetY, box, true);
        const int w = box.maxX - box.minX, h = box.maxY - box.minY;
        // Nothing measured (or only pieces of no size) gives no scale at all.
        if (box.minX <= box.maxX && box.minY <= box.maxY && std::max(w, h) > 0) {
            // The scale at which the longer side is n - 2, two pixels short to leave room for
            // rounding. The score grows with the shorter side: for n = 64 a box of 100 x 80 gives
            // 2.48 and 198, one of 100 x 90 gives 223 and wins. On a tie the earlier variant
            // stays.
            const float c = float(n - 2) * scale / float(std::max(w, h));
            const int score = Nearest(float(std::min(w, h)) * c);
            if (score > best)
                best = score, bestScale = c, bestVariant = v;
        }
        box = {10000, 0, 10000, 0};
    }
    if (best > 0) {
        scale = bestScale;
        // The loop leaves the flags of the last variant tried, so the winner's are set again.
        SetVariants(kVariants[bestVariant][0], kVariants[bestVariant][1], intermediate);
        // Only the canvas under the pieces is ever read (by the merge and the copy), so only that
        // part gets the background: measured first at the same scale and offsets.
        TBox under = box;
        // Copies, so that the drawing pass starts from the same offsets as this measurement and
        // arrives at the same positions.
        float underX = offsetX, underY = offsetY;
        PlaceAll(canvas, n, scale, underX, underY, under, true);
        FillBytes(canvas, background, under.minX, under.minY, under.maxX, under.maxY);
        PlaceAll(canvas, n, scale, offsetX, offsetY, box, false);
        const int w = box.maxX - box.minX, h = box.maxY - box.minY;
        QOR_ASSERT_TEXT(w <= n, "nTotalWidth <= nSize");
        QOR_ASSERT_TEXT(h <= n, "nTotalHeight <= nSize");
        // Centres the box in the n x n square at the top left of work: a width of 62 in 64 leaves
        // one column on either side.
        work.BitBlt((n - w) / 2, (n - h) / 2, w, h, canvas, box.minX, box.minY, pz::Offscreen::ropCopy);
    }
    if (!direct) {
        pz::Offscreen target;
        if (target.Attach(static_cast<const byte*>(pixels),
                          InfoOf(size.width, size.height, depth, type, bitmap.alignment())))
            target.StretchBlt(0, 0, size.width, size.height, work, 0, 0, work.GetWidth(), work.GetHeight(),
                              pz::Offscreen::PInterpolationMethod(5));
        target.Detach(false);
    }
    // In the direct case work still refers to the bitmap's pixels and lets go of them before end()
    // is called.
    if (direct)
        work.Detach(false);
    return 0;
}

} // namespace qorImpl
