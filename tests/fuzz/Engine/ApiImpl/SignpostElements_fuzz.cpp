// Signpost texts from route data through the sign's layout and its elements: rows, ellipsis
// cutting of any text (right-to-left, marks, bytes that are no UTF-8), exit-number sizes and the
// shield text and size of any text rectangle, then the whole sign rendered into a small bitmap
// that takes the width the sign asks for. Nothing may crash, leak or search for ever.
//
// Input: width, height, flags (stage 0-2 in the low bits, bits 2 and 3 the shield's prefix and
// two-line rules, bit 4 a thick border, bit 5 road-information mode), the shield's text rectangle
// as four little-endian floats, then the signs: type, row, byte count n, n bytes of text as the
// route data holds it (UTF-8). The rectangle is also the German shield's in a countries resource
// written for the input, so road codes reach the search for their size.
#include "Platform/Graphics/FontFuzzInput.h"
#include "support/CountriesResource.h"
#include "support/FakeAdjustableBitmap.h"
#include "support/FakeRDSigns.h"
#include "support/FakeSdkServices.h"
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/Graphics/SoftDrawContext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Held {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    pz::FontRenderer* font = nullptr;
    std::string countries;

    Held()
    {
        countries = (std::filesystem::temp_directory_path() /
                     ("qor-fuzz-signpost-" + std::to_string(::getpid()) + ".proto"))
                        .string();
        registry = std::make_unique<qortest::ScopedRegistry>();
        sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = sdk.get();
        font = new pz::FontRenderer();
        const std::string& folder = qorfuzz::FontFolder();
        if (!qorfuzz::LoadRenderer(*font, folder + "Fonts2.chf", qorfuzz::ToU16(folder + "Font.sys")))
            std::abort();
    }
};

float FloatAt(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 19 || size > 4096)
        return 0;
    static Held* held = new Held();
    pz::FontRenderer& font = *held->font;
    const int width = data[0] * 2 + 8, height = data[1] / 2 + 8;
    const auto stage = static_cast<qorImpl::CSignpostIcon::eRenderStage>(data[2] % 3);
    const pz::Envelope<float> rect(FloatAt(data + 3), FloatAt(data + 7), FloatAt(data + 11), FloatAt(data + 15),
                                   false);

    qortest::FakeSigns signs;
    signs.background = 0xFFFFFFFFu;
    for (size_t i = 19; i + 3 <= size;) {
        qortest::FakeSign sign;
        sign.type = sign.pictogram = data[i] % 8;
        sign.row = data[i + 1] % 4;
        sign.column = 1;
        sign.shield = 1;
        sign.sameLevel = sign.row & 1;
        const size_t n = std::min<size_t>(data[i + 2], size - i - 3);
        sign.text.assign(reinterpret_cast<const char*>(data + i + 3), n);
        i += 3 + n;
        signs.store.push_back(sign);
    }
    signs.Link();

    // DEU's shield of type 1 has the input's text rectangle and text rules.
    resourcewriter::TCountries resource = qortest::GermanRoadShield(0x0000FF);
    resourcewriter::TCountryShield& shield = resource.countries[0].shields[0];
    shield.textRect = {FloatAt(data + 3), FloatAt(data + 7), FloatAt(data + 11), FloatAt(data + 15)};
    shield.usePrefix = (data[2] & 4) != 0;
    shield.allowTwoLines = (data[2] & 8) != 0;
    qortest::WriteCountriesFile(held->countries, resource);
    pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::CreateInstance(
        pz::StringW(held->countries.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    if (!countries)
        std::abort();
    // The resource is read by then; its file goes with the input.
    struct Release {
        const std::string& path;
        ~Release()
        {
            CCountryDataResource::SetInstance(nullptr);
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } release{held->countries};

    const bool roadInfo = (data[2] & 32) != 0;
    qorImpl::CSignpostDetails record(roadInfo);
    record.Assign(&signs, pz::StringW(u"DEU"));
    record.Normalize();
    qorImpl::CSignpostIcon& image = record.GetSignpostImage();
    image.SetLayoutProperties(0, 0, 255);
    pz::FontRenderer::PFontRestore restore(&font);
    if (!font.SetFont(font.m_pCurFont, 11, pz::FontRenderer::fsRegular))
        std::abort();
    qorImpl::TSIRowDescriptor::list rows;
    const pz::Envelope<int> area(0, 0, width, height, false);
    image.ProcessAvailableSpace(area, &font, rows);

    pz::SoftDrawContext32 dc;
    if (!dc.Create(width, height, pz::Offscreen::otMemory))
        return 0;
    const qor::IList<qor::ISignpostItem>& items = record.GetItems();
    for (int i = 0; i < items.GetCount() && !rows.empty(); ++i) {
        const qor::ISignpostItem* item = items.GetItem(i);
        qorImpl::TSIRowDescriptor& row = rows[static_cast<size_t>(i) % rows.size()];
        row.rowLeft = row.innerLeft = image.GetMargin();
        row.rowRight = row.innerRight = width - image.GetMargin();
        switch (item->GetType()) {
        case 2:
            image.RenderRoadCode(*item, 0, area, row, dc, &font, stage);
            break;
        case 4:
            image.RenderExitNumber(*item, 0, area, row, qorImpl::CSignpostIcon::kWhite, dc, &font, stage);
            break;
        case 6:
            image.RenderPictogram(*item, 0, area, row, dc, &font, stage);
            break;
        default:
            image.RenderText(*item, 0, area, row, dc, &font, stage);
            break;
        }
        // Each element moves the pen by at most a shield's largest side or a text's width.
        if (row.penX < row.innerLeft - width ||
            row.penX > row.innerLeft + int64_t(i + 1) * (4096 + 64 * width))
            std::abort();
    }

    // The shield of the last text in the given rectangle, at sizes a search walks through.
    pz::StringW lines[2];
    const qor::ISignpostItem* last = items.GetCount() ? items.GetItem(items.GetCount() - 1) : nullptr;
    const int count = qorImpl::CSignpostIcon::SplitShieldText(pz::StringW(last ? last->GetText().GetData() : u""),
                                                               data[2] & 4, data[2] & 8, lines);
    qorImpl::CSignpostIcon::TShieldGeometry geometry;
    for (unsigned fontSize : {2u, 10u, 40u}) {
        if (!font.SetFont(font.m_pCurFont, fontSize, pz::FontRenderer::fsRegular))
            std::abort();
        if (qorImpl::CSignpostIcon::GetShieldGeometry(rect, &font, lines, count, geometry) &&
            !(geometry.height > 0.0f && geometry.width > 0.0f))
            std::abort();
    }

    // The whole sign, in a bitmap that takes the width asked for.
    qortest::FakeAdjustableBitmap bitmap(width, height, 6, 4, qortest::FakeAdjustableBitmap::Fit::TakesWidth);
    qorImpl::TSignpostRenderParameters parameters;
    parameters.borderWidth = data[1] % 16;
    parameters.thickBorder = (data[2] & 16) != 0;
    parameters.maxRows = data[0] % 7;
    const uint32_t roadInfoValue = 0xFF000000u | (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8);
    image.Render(bitmap, roadInfo ? static_cast<const void*>(&roadInfoValue) : &parameters);
    if (bitmap.size().width > 64 * 1024)
        std::abort();
    return 0;
}
