#include <Sphere/Layers/StyleSizeFactors.h>

#include <atomic>

namespace {
// Read by the threads that prepare layers, set by the engine's start-up and shutdown.
std::atomic<CStyleSizeFactors::TSource> g_source{nullptr};
} // namespace

void CStyleSizeFactors::SetSource(TSource source) { g_source.store(source); }

TStyleSizeFactors CStyleSizeFactors::Get()
{
    const TSource source = g_source.load();
    return source ? source() : TStyleSizeFactors();
}
