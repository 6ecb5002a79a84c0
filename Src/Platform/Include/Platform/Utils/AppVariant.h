#pragma once
// The identity of the hosting application build: one process-wide variant word of four fields,
// the application name it gives, and the engine's fixed version numbers and build revision.
//
//   bits  31..24 product | 23..16 flavor | 15..4 client | 3..0 hosting
//
// Flavors: 0x20 candidate, 0x30 beta, 0x40 alpha, 0xFF no variant given, any other a release.
#include <Platform/Types.h>

namespace pz {
class TAppVariant {
public:
    static constexpr uint32 kFlavorCandidate = 0x20;
    static constexpr uint32 kFlavorBeta = 0x30;
    static constexpr uint32 kFlavorAlpha = 0x40;
    static constexpr uint32 kFlavorNone = 0xFF;
    // What start-up stores when the application gives no variant: flavor 255, client 4095.
    static constexpr uint32 kDefaultVariant = 0xFFFFF0;

    // Process-wide variant word, 0 until set; written once during start-up.
    static uint32 m_nAppVariant;
    static void SetAppVariant(uint32 variant) { m_nAppVariant = variant; }
    static uint32 GetAppVariant() { return m_nAppVariant; }

    // The fields put together unmasked: callers keep client below 4096, hosting below 16 and
    // product and flavor below 256.
    static uint32 MakeAppVariant(uint32 client, uint32 product, uint32 hosting, uint32 flavor)
    {
        return (product << 24) | (flavor << 16) | (client << 4) | hosting;
    }
    // The form the online services know: 0xFFFFFFFF without a variant; else the flavor kept in
    // bits 16-23 and in the low bits the product, or the client when the product is 0.
    static uint32 GetCompatibleAppVariant(uint32 variant);
    static uint32 GetCompatibleAppVariant() { return GetCompatibleAppVariant(m_nAppVariant); }
    // The application name of the stored word; empty for products above 3.
    static const char* GetAppName();

    static uint32 GetMajorVersion() { return 7; }
    static uint32 GetMinorVersion() { return 1; }
    static uint32 GetYearVersion() { return 23; }
    static uint32 GetWeekVersion() { return 43; }
    static const char* GetBuildRevision() { return "9C0907E7"; }
};
} // namespace pz
