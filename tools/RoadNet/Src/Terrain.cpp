/*
 * Gives a network made-up terrain, the same for the same network and options: a height per node,
 * then a surface, an elevation profile and sometimes another draw type per link.
 */
#include <RoadNet/Terrain.h>

#include <random>

namespace roadnet {

std::vector<float> EvenProfile(uint32_t lengthM, uint32_t stepM, float startM, float endM)
{
    std::vector<float> samples;
    if (stepM == 0)
        return samples;
    // For 25 m in steps of 10 from 100 to 200 this gives 100, 140 and 180, then 200 below. A
    // length of 0 still gives both ends.
    for (uint32_t at = 0; at < lengthM || samples.empty(); at += stepM)
        samples.push_back(lengthM ? startM + (endM - startM) * float(at) / float(lengthM) : startM);
    samples.push_back(endM);
    return samples;
}

void AddTerrain(TNetwork& network, const TTerrainOptions& options)
{
    std::mt19937 gen(options.seed * 40503u + 0x7E44u);
    // Raw draws only: the distributions of the standard library differ between libraries.
    const auto draw = [&gen](uint32_t n) { return n ? uint32_t(gen() % n) : 0u; };
    network.elevationStepM = options.stepM;
    std::vector<float> heights(network.nodes.size(), 0.0f);
    for (float& h : heights)
        h = float(draw(options.maxHeightM + 1));
    const uint32_t kinds = kDrawLastWalkCycle - kDrawFirstWalkCycle + 1;
    uint32_t next = 0;
    for (TLink& link : network.links) {
        // The draw comes first, so ferries and motorways use up a number too.
        if (draw(1000) < options.walkCyclePerMille && !link.IsFerry() && !link.IsMotorway())
            link.drawType = kDrawFirstWalkCycle + next++ % kinds;
        link.surface = draw(options.maxSurface + 1);
        link.elevations = EvenProfile(link.length, options.stepM, heights[link.from], heights[link.to]);
        // The end samples stay exact, so links meeting at a node agree on its height.
        for (size_t i = 1; i + 1 < link.elevations.size(); ++i)
            link.elevations[i] += float(int(draw(2 * options.noiseM + 1)) - int(options.noiseM));
    }
}

} // namespace roadnet
