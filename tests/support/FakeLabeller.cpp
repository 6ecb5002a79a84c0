/*
 * Stands in for the labeller in a test program: a few members write their call to the log of the
 * fake on top of the stack, the rest do nothing. ScopedFakeLabeller objects form that stack
 * through g_pFake, each remembering the one it covered. The collection flag lives in the fake
 * rather than in the labeller, so what SetCollectingLabelsState stores through one labeller is
 * what IsCollectingLabelsNeeded answers through another. With no fake installed, calls go unlogged
 * and the flag reads false.
 */
#include "support/FakeLabeller.h"

#include <Sphere/Labels/NCLabeller.h>

#include <string>

namespace {

qortest::ScopedFakeLabeller* g_pFake = nullptr;

// The installed fake's log, or nothing when none is installed.
void Note(const std::string& call)
{
    // The log pointer is public and a test may clear it, so it is checked as well as the fake.
    if (g_pFake && g_pFake->log)
        g_pFake->log->push_back(call);
}

} // namespace

namespace qortest {

ScopedFakeLabeller::ScopedFakeLabeller() : m_previous(g_pFake) { g_pFake = this; }

// Puts back the fake that was current at construction, so nested fakes must end in reverse order:
// with A then B installed, ending B makes A current again.
ScopedFakeLabeller::~ScopedFakeLabeller() { g_pFake = m_previous; }

ScopedFakeLabeller* ScopedFakeLabeller::Current() { return g_pFake; }

} // namespace qortest

// Nothing consumes the collected components here: without this the list would grow every frame.
void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*)
{
    Note("ComputeLevelFactor");
    GetCollectedComponents().clear();
}

void NCLabeller::EraseComponentLabels(IGraphicComponent*) { Note("EraseComponentLabels"); }

bool NCLabeller::IsCollectingLabelsNeeded()
{
    Note("IsCollectingLabelsNeeded");
    // The call is noted even when the answer is false for lack of a request.
    return g_pFake && g_pFake->collectingNeeded;
}

void NCLabeller::SetCollectingLabelsState(bool needed)
{
    Note(std::string("SetCollectingLabelsState(") + (needed ? "1" : "0") + ")");
    // Without a fake the request is dropped, and later questions still answer false.
    if (g_pFake)
        g_pFake->collectingNeeded = needed;
}

void NCLabeller::Init(renderer::IRenderer*, renderer::IFontRenderer*, pz::Envelope<int>& screen, int dpi,
                      int pixelRatio)
{
    // The order is left, top, right, bottom, dpi, pixel ratio: a screen of 0, 0, 800, 600 at 96
    // dpi and ratio 1 gives "Init(0,0,800,600,96,1)".
    Note("Init(" + std::to_string(screen.left) + "," + std::to_string(screen.top) + "," + std::to_string(screen.right) +
         "," + std::to_string(screen.bottom) + "," + std::to_string(dpi) + "," + std::to_string(pixelRatio) + ")");
}

void NCLabeller::ResetLabelsHeight(uint64 tileId) { Note("ResetLabelsHeight(" + std::to_string(tileId) + ")"); }
void NCLabeller::ClearLabelsList() { Note("ClearLabelsList"); }

// The rest of the class, neutral: nothing is placed, measured or drawn, so that the library's
// object is never pulled in beside these definitions.
NCLabeller::NCLabeller() {}
NCLabeller::~NCLabeller() {}
void NCLabeller::SetViewSize(pz::Envelope<int>&) {}
void NCLabeller::PrepareUpdate() {}
void NCLabeller::EndCollecting(C3DCameraView*, Camera*) {}
void NCLabeller::EraseLabelsFromPreviousFrame(C3DCameraView*) {}
void NCLabeller::UpdateElapsedTime() {}
void NCLabeller::PrepareRenderBatch(C3DCameraView*, Camera*) {}
void NCLabeller::ExecuteBatchLabelsRendering(bool) {}
void NCLabeller::AddVisibleItem(ILabelItem*, TComponentLabels*) {}
TComponentLabels* NCLabeller::AcquireComponentLabels(const pz::shared_ptr<IGraphicComponent>&, std::size_t) { return nullptr; }
void NCLabeller::ReserveTrol(pz::shared_ptr<ITrolReserve>) {}
void NCLabeller::SortVisibleLabels(TLabelPairs&) {}
// False for every pair makes all labels equivalent, which is still a valid ordering for a sort.
bool NCLabeller::LabelPrecedes(const TLabelPair&, const TLabelPair&) { return false; }
void NCLabeller::EraseExpiredLabels() {}
void NCLabeller::RemoveGroupElement(int) {}
void NCLabeller::TrolAdd(const pz::Envelope<int>&) {}
void NCLabeller::TrolAdd(pz::Vec2<int>*, int) {}
bool NCLabeller::TrolIntersects(const pz::Envelope<int>&) const { return false; }
bool NCLabeller::TrolIntersects(const NTSeg*, int) const { return false; }
bool NCLabeller::IsOverlapping(const NTSeg*, int, int&) const { return false; }
NTSOL* NCLabeller::GetPlacedScreenItems() { return nullptr; }
float NCLabeller::GetTextWidth(const char16_t*, int, float*) { return 0.0f; }
// The one yes among these neutral answers: text is allowed everywhere, and AddLabelText keeps no
// record that could change that.
bool NCLabeller::GetLabelTextAllowance(pz::Vec2<double>&, const char16_t*, int) const { return true; }
void NCLabeller::AddLabelText(pz::Vec2<double>&, const char16_t*, int) {}
uint32 NCLabeller::TextKey(const char16_t*) { return 0; }
void NCLabeller::CreateMasks(const pz::Envelope<int>&) {}
void NCLabeller::PrepareMatrices() {}
void NCLabeller::DrawCommands(pz::vector<RenderCommand>&, bool) {}
void NCLabeller::PlaceCountryLabels(C3DCameraView*, Camera*) {}
bool NCLabeller::PlaceLabel(const TLabelPair&, C3DCameraView*, Camera*) { return false; }
void NCLabeller::DeleteRecord(TComponentLabels*) {}
