// The layer base's style reading, filter questions and group surface.
#include <Sphere/Layers/RenderLayer.h>

#include <Renderer/IRenderer.h>
#include <Sphere/StyleContainer.h>

#include <cmath>

namespace {

// Style value ids the base reads.
constexpr long kStyleOrder = 1;
constexpr long kStyleMaxLevel = 53;
constexpr long kStyleFilter = 73;
constexpr uint32 kTopLevel = 17;

} // namespace

// Keeps the pointers as given, without copying what they point to. Without styles it stops early,
// before the style data is read.
void IRenderLayer::InitLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                             PrimitivesRenderer* primitives, MapOperations* operations,
                             pz::vector<IStyleContainer*>* styles)
{
    m_pSphere = globe;
    m_pRenderer = renderer;
    m_pCameraSpecific = viewState;
    m_pPrimitivesRenderer = primitives;
    m_pMapOperations = operations;
    m_pStyles = styles;
    if (!m_pStyles)
        return;
    InitStyleData();
    // Every style gets kLevelCount label slots up front.
    for (IStyleContainer* style : *m_pStyles)
        m_labelProperties[style].resize(kLevelCount);
}

void IRenderLayer::InitStyleData()
{
    // Levels and filters go back to their defaults first, so a repeated call does not mix old
    // filters with new ones.
    m_minLevel = 0;
    m_maxLevel = kTopLevel;
    m_filters.clear();
    if (!m_pStyles)
        return;
    FilterConditionCheck* checker = m_pMapOperations ? m_pMapOperations->GetConditionChecker() : nullptr;
    for (IStyleContainer* style : *m_pStyles) {
        if (!style)
            continue;
        IStyleContainer* filter = style->GetStyleAtId(kStyleFilter);
        if (filter && checker)
            checker->ExtractFilters(filter, m_filters[style]);
        // The first style that supplies a nonzero order decides it; later styles are not asked.
        if (m_order == 0) {
            unsigned int order = 0;
            if (style->GetUInt32Value(kStyleOrder, order))
                m_order = order;
        }
    }
    // A style's own maximum level counts only if it is the layer's sole style. Otherwise, or if
    // the value is 0, the maximum stays at 17.
    if (m_pStyles->size() == 1 && (*m_pStyles)[0]) {
        unsigned int level = 0;
        if ((*m_pStyles)[0]->GetUInt32Value(kStyleMaxLevel, level) && level != 0)
            m_maxLevel = level;
    }
}

bool IRenderLayer::HasFilterInStyle(const pz::StringW& name, IStyleContainer* style) const
{
    // Searched with find, since operator[] would add an empty entry for an unknown style.
    const auto found = m_filters.find(style);
    if (found == m_filters.end())
        return false;
    for (const ExpressionFilter& expression : found->second.m_expressions)
        if (expression.m_key.Compare(name.GetPtr()) == 0)
            return true;
    return false;
}

void IRenderLayer::InitGroupTrol()
{
    if (!m_pRenderer)
        return;
    pz::Envelope<int32> viewport;
    m_pRenderer->GetViewport(viewport);
    const int width = std::abs(viewport.right - viewport.left);
    const int height = std::abs(viewport.bottom - viewport.top);
    if (m_pGroupTrol) {
        // An existing surface is resized only when the viewport size has changed.
        if (m_pGroupTrol->GetWidth() != width || m_pGroupTrol->GetHeight() != height)
            m_pGroupTrol->Resize(width, height);
        return;
    }
    m_pGroupTrol = new pz::SoftDrawContext16();
    if (m_pGroupTrol)
        m_pGroupTrol->Create(width, height, pz::Offscreen::otMemory);
}

uint64 IRenderLayerWithTexture::GetNearestPowerOfTwo(uint64 n)
{
    // The logarithm of 0 is minus infinity, so 0 is answered separately.
    if (n == 0)
        return 0;
    const double value = double(n);
    const double lower = std::exp2(std::floor(std::log2(value)));
    const double upper = std::exp2(std::ceil(std::log2(value)));
    // A tie goes to the upper power: 5 gives 4, but 6 lies 2 away from both 4 and 8 and gives 8.
    // An exact power gives itself.
    return uint64(std::fabs(upper - value) > std::fabs(lower - value) ? lower : upper);
}
