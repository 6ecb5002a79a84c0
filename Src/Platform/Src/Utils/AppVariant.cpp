#include <Platform/Utils/AppVariant.h>

namespace pz {
uint32 TAppVariant::m_nAppVariant = 0;

uint32 TAppVariant::GetCompatibleAppVariant(uint32 variant)
{
    const uint32 flavor = variant & 0xFF0000;
    if (flavor == (kFlavorNone << 16))
        return 0xFFFFFFFF;
    const uint32 low = variant > 0xFFFFFF ? variant >> 24 : (variant & 0xFFF0) >> 4;
    return low | flavor;
}

namespace app_variant_detail {

const char* AppName(uint32 product, uint32 flavor)
{
    // Rows by product; columns beta, alpha, candidate, any other flavor.
    static const char* const kNames[4][4] = {
        {"PellucorBeta", "PellucorAlpha", "PellucorCandidate", "Pellucor"},
        {"PellucorServiceBeta", "PellucorService", "PellucorService", "PellucorService"},
        {"PellucorWEB", "PellucorWEB", "PellucorWEB", "PellucorWEB"},
        {"PellucorADASBeta", "PellucorADASAlpha", "PellucorADASCandidate", "PellucorADAS"},
    };
    if (product > 3)
        return "";
    const unsigned column = flavor == TAppVariant::kFlavorBeta        ? 0
                            : flavor == TAppVariant::kFlavorAlpha     ? 1
                            : flavor == TAppVariant::kFlavorCandidate ? 2
                                                                      : 3;
    return kNames[product][column];
}

} // namespace app_variant_detail

const char* TAppVariant::GetAppName() { return app_variant_detail::AppName(m_nAppVariant >> 24, (m_nAppVariant >> 16) & 0xFF); }

} // namespace pz
