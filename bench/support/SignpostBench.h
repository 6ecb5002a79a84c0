#pragma once
// What the signpost benchmarks share: the SDK with a font renderer (and, when asked, an icon
// service over an empty database lent to the SDK), made once, and signs of destination rows.
#include "support/FakeRDSigns.h"
#include "support/FakeSdkServices.h"
#include "support/FontFolder.h"
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconService.h>
#include <IconDbWriter/IconDbWriter.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qorbench {

inline const char* const kSignpostTexts[5] = {"Frankfurt am Main", "Flughafen Köln/Bonn", "Würzburg-Heidingsfeld",
                                              "Aschaffenburg Innenstadt", "Kreuz Offenbach-Ost"};

// The SDK (its lists copy items through it) and the font; with lend, both the font and an icon
// service become the SDK's.
struct SignpostHeld {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    std::unique_ptr<qortest::ScopedFolder> folder;
    std::unique_ptr<pz::FontRenderer> font;
    std::unique_ptr<icon::Service> service;
    bool ok = false;

    explicit SignpostHeld(bool lend)
    {
        registry = std::make_unique<qortest::ScopedRegistry>();
        sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = sdk.get();
        folder = std::make_unique<qortest::ScopedFolder>("signpost-bench");
        font = qortest::LoadLinkedRenderer(*folder, 11);
        if (!font)
            return;
        if (lend) {
            const std::string path = folder->File("ro.db");
            std::string error;
            if (!icondbwriter::WriteIconDb(path, {}, error))
                return;
            service = std::make_unique<icon::Service>();
            if (service->Open(std::filesystem::path(path).u16string().c_str(), false, true) != 0)
                return;
            registry->Lend(registry->m_pFontRenderer, font.get());
            registry->Lend(registry->m_pIconService, service.get());
        }
        ok = true;
    }
    ~SignpostHeld()
    {
        registry->Lend(registry->m_pFontRenderer, static_cast<pz::FontRenderer*>(nullptr));
        registry->Lend(registry->m_pIconService, static_cast<icon::Service*>(nullptr));
        service.reset();
        font.reset();
        folder.reset();
        sdk.reset();
        qor::SDKPtr = nullptr;
        registry.reset();
    }
};

// The program's one SDK, made on first use (lend as for SignpostHeld); reset it before the
// platform stops.
inline std::unique_ptr<SignpostHeld>& TheSignpostHeld(bool lend)
{
    static std::unique_ptr<SignpostHeld> held;
    if (!held)
        held = std::make_unique<SignpostHeld>(lend);
    return held;
}

// rows destination texts, one a row, in the colours.
inline void FillSignpostRows(qortest::FakeSigns& signs, int rows, uint32_t background, uint32_t border,
                             uint32_t text)
{
    signs.background = background;
    signs.border = border;
    signs.text = text;
    signs.store.clear();
    for (int i = 0; i < rows; ++i) {
        qortest::FakeSign sign;
        sign.type = 1;
        sign.text = kSignpostTexts[i];
        sign.row = uint8_t(i + 1);
        sign.column = 1;
        signs.store.push_back(sign);
    }
    signs.Link();
}

} // namespace qorbench
