/*
 * Replaces three collaborators of the render container, the margin computer, the map texture and
 * the map operations, with recording versions. Construction, destruction and the setup calls all
 * go through Note into one log, so a test can check their order across the three classes. Init and
 * PrepareMapTexture also keep their pointers in the fake, since the log holds only text. The
 * geometry and texture computations give empty results and leave no line. MapOperations is the
 * exception: it really stores what Init gets and passes filter checks on to its condition checker.
 */
#include "support/FakeRenderContainerSeams.h"

#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>

#include <cstdio>

namespace {

qortest::ScopedFakeRenderContainerSeams* g_pFake = nullptr;

void Note(const std::string& line)
{
    // No null check on log: the constructor below puts ownLog in place of a null argument.
    if (g_pFake)
        g_pFake->log->push_back(line);
}

// "name(value)" with the shortest form of the float (1, 0, 0.5).
std::string WithFloat(const char* name, float value)
{
    char buffer[64];
    // %g keeps up to six significant digits and drops trailing zeros, so 0.5 gives
    // "SetCosArcMedian(0.5)" and 0.1f prints as 0.1. snprintf cuts the text at 63 characters,
    // which the short names used here do not reach.
    std::snprintf(buffer, sizeof buffer, "%s(%g)", name, double(value));
    return buffer;
}

} // namespace

namespace qortest {

// In the initializer, log inside the parentheses is the parameter, not the member. A log passed in
// is not owned and must outlive the fake; sharing one merges these lines with those of other
// fakes.
ScopedFakeRenderContainerSeams::ScopedFakeRenderContainerSeams(std::vector<std::string>* log)
    : log(log ? log : &ownLog), m_previous(g_pFake)
{
    g_pFake = this;
}

// Brings back the covered fake, so nested ones must end last installed first. Objects whose "~"
// lines a test expects must be destroyed before this runs.
ScopedFakeRenderContainerSeams::~ScopedFakeRenderContainerSeams() { g_pFake = m_previous; }

ScopedFakeRenderContainerSeams* ScopedFakeRenderContainerSeams::Current() { return g_pFake; }

} // namespace qortest

CMarginPointsCreator::CMarginPointsCreator() { Note("CMarginPointsCreator()"); }

CMarginPointsCreator::~CMarginPointsCreator() { Note("~CMarginPointsCreator()"); }

// The value is only logged, not kept: GetCosArcMedian answers 0 whatever was set.
void CMarginPointsCreator::SetCosArcMedian(float median) { Note(WithFloat("SetCosArcMedian", median)); }

// The computations answer neutrally: nothing the seam tests drive reaches them.
float CMarginPointsCreator::GetCosArcMedian() const { return 0.f; }

float CMarginPointsCreator::GetInvCosArcMedian() const { return 0.f; }

CMarginPointsCreator::TFactors CMarginPointsCreator::GetFactors() const { return {0.f, 0.f}; }

void CMarginPointsCreator::ComputeSinCosTable() {}

int CMarginPointsCreator::GetArea32(int, int) const { return 0; }

pz::Vec2<int> CMarginPointsCreator::GetVectorsTable(float, int, pz::Vec2<int>&) const { return {}; }

pz::Vec2<int> CMarginPointsCreator::GetVectorsTable2D(float, int, int, pz::Vec2<int>*& second) const
{
    // second is a reference to the caller's pointer. Setting it to null keeps the caller from
    // going on with an uninitialised one.
    second = nullptr;
    return {};
}

pz::Vec2<float> CMarginPointsCreator::ComputeValue2D(int, int, pz::Vec2<float>*& second) const
{
    second = nullptr;
    return {};
}

pz::Vec2<float> CMarginPointsCreator::ComputeValue(float, float) const { return {}; }

void CMarginPointsCreator::ComputeRoadMarginsEnd(const pz::Vec2<int>&, const pz::Vec2<int>&, pz::Vec2<int>&,
                                                 pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&, float, bool) const
{
}

void CMarginPointsCreator::ComputeRoadMarginsEnd2(const pz::Vec2<int>&, const pz::Vec2<int>&, pz::Vec2<int>&,
                                                  pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&,
                                                  pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&, bool, float,
                                                  float) const
{
}

void CMarginPointsCreator::ComputeRoadMarginsEndHW(const pz::Vec2<int>&, const pz::Vec2<int>&, pz::Vec2<int>&,
                                                   pz::Vec2<int>&, pz::Vec2<int>&, unsigned, bool, float) const
{
}

void CMarginPointsCreator::ComputeRoadMarginsEndHW_HQ(const pz::Vec2<int>&, const pz::Vec2<int>&, pz::Vec2<int>&,
                                                      pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&, bool, bool,
                                                      float) const
{
}

void CMarginPointsCreator::ComputeRoadMarginsEndHW2_HQ(const pz::Vec2<int>&, const pz::Vec2<int>&, pz::Vec2<int>&,
                                                       pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&,
                                                       pz::Vec2<int>&, pz::Vec2<int>&, pz::Vec2<int>&,
                                                       pz::Vec2<int>&, bool, float) const
{
}

bool CMarginPointsCreator::ComputeMarginPoints(const pz::Vec2<int>*, int, int& count, float, pz::Vec2<int>*, float,
                                               pz::Vec2<int>*, bool, const int*, int*) const
{
    // The count is set along with the false answer, so a caller that loops over count points
    // without testing the result makes no pass. The output arrays are not touched.
    count = 0;
    return false;
}

void CMarginPointsCreator::ComputeMarginPointsWithTexture(pz::Vec2<int>*, int, float, int& count, pz::Vec2<int>*,
                                                          pz::Vec2<float>*, float, float, bool) const
{
    // There is no return value here, so the zero count is the only sign that no points were
    // written.
    count = 0;
}

void CMarginPointsCreator::ComputeTexturedPath(pz::Vec2<int>*, int, float, int& count, pz::Vec2<int>*,
                                               pz::Vec2<float>*, pz::Envelope<float>) const
{
    count = 0;
}

CMapTexture::CMapTexture() { Note("CMapTexture()"); }

CMapTexture::~CMapTexture() { Note("~CMapTexture()"); }

void CMapTexture::PrepareMapTexture(renderer::IRenderer* renderer, int a, int b, int c)
{
    // The three integers go into the text in call order: 1, 2, 3 gives "PrepareMapTexture(1,2,3)".
    Note("PrepareMapTexture(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
    // One entry per call, repeats included, so the entries line up with the "PrepareMapTexture"
    // lines logged while this fake is current.
    if (g_pFake)
        g_pFake->preparedFor.push_back(renderer);
}

// Logged only; GetWorldToScreenFactor below still answers 0.
void CMapTexture::SetWorldToScreenFactor(float factor) { Note(WithFloat("SetWorldToScreenFactor", factor)); }

void CMapTexture::SetScreenToWorldFactor(float factor) { Note(WithFloat("SetScreenToWorldFactor", factor)); }

// The atlas's other members do nothing here and answer zeros.
void CMapTexture::ContextReset() {}

void CMapTexture::UnprepareMapTexture(renderer::IRenderer*) {}

void CMapTexture::DestroyMapTexture() {}

void CMapTexture::ResetMapTexture() {}

void CMapTexture::GetLinksTextureCoordinates(float, float& vStart, float& vEnd, float& uStart, float& uEnd, bool,
                                             float) const
{
    vStart = vEnd = uStart = uEnd = 0.0f;
}

void CMapTexture::GetLinksTextureCoordinates(float, unsigned short& vStart, unsigned short& vEnd,
                                             unsigned short& uStart, unsigned short& uEnd, bool, float) const
{
    vStart = vEnd = uStart = uEnd = 0;
}

void CMapTexture::GetPolygonTextureCoordinate(float& u, float& v) const { u = v = 0.0f; }

void CMapTexture::GetArrowTextureCoordinates(pz::Vec2<float>* points) const
{
    // A null array skips the loop. Otherwise six elements are overwritten, so the caller's array
    // must hold at least six.
    for (int i = 0; points && i < 6; ++i)
        points[i] = pz::Vec2<float>();
}

// Unlike the other coordinate getters, this one leaves the envelope as the caller set it.
void CMapTexture::GetTextureCoordinatesByType(TTextureType, pz::Envelope<float>&) const {}

float CMapTexture::GetWorldToScreenFactor() const { return 0.0f; }

float CMapTexture::GetScreenToWorldFactor() const { return 0.0f; }

// Returns the size as given, with no rounding: 300 stays 300.
int CMapTexture::roundPoT(int v, unsigned) { return v; }

MapOperations::MapOperations() { Note("MapOperations()"); }

// Only notes the call: the texture, margin creator and pool from Init are not deleted here and
// remain their owner's to free.
MapOperations::~MapOperations() { Note("~MapOperations()"); }

void MapOperations::Init(CMapTexture* texture, CMarginPointsCreator* margins, NCFBOPoolMgr* pool)
{
    // The class name is part of the line, which keeps it apart from a plain "Init" written to the
    // same log by another fake.
    Note("MapOperations::Init");
    // this is kept too, so a test can tell which MapOperations was initialised when there are
    // several.
    if (g_pFake)
        g_pFake->inits.push_back({this, texture, margins, pool});
    // From here on the work is done even without a fake: the conditions are set up for
    // CheckFilter, and the pointers are stored for the getters below.
    m_conditionChecker.InitConditions();
    m_pMapTexture = texture;
    m_pMarginPointsCreator = margins;
    m_pFBOPoolMgr = pool;
}

// Returns the pointer given to Init and leaves no line in the log, as do the next two getters.
CMapTexture* MapOperations::GetMapTexture() const { return m_pMapTexture; }

CMarginPointsCreator* MapOperations::GetMarginPointsCreator() const { return m_pMarginPointsCreator; }

NCFBOPoolMgr* MapOperations::GetFBOPoolMgr() const { return m_pFBOPoolMgr; }

bool MapOperations::CheckFilter(const TFilterAttributes& attributes, MasterFilter& filter)
{
    // A real answer, not a fixed one: it comes from the checker that Init set up, so Init has to
    // be called first.
    return m_conditionChecker.CheckFilter(attributes, filter);
}

// The recording operations know no layer types: the seam tests build no layers.
LayerTypeInfo MapOperations::GetLayerTypeInfo(const pz::StringW&, const pz::StringW&, unsigned) const
{
    // Every name gets the same default-constructed info, including one just passed to
    // InsertLayerTypeInfo, which stores nothing.
    return LayerTypeInfo();
}

void MapOperations::InsertLayerTypeInfo(pz::StringW&, LayerTypeInfo&) {}

// False for every name, in keeping with an insert that keeps nothing to remove.
bool MapOperations::RemoveLayerTypeInfo(pz::StringW&) { return false; }
