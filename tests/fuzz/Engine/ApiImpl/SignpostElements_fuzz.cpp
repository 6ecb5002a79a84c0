// Signpost texts from route data through the sign's layout and its elements: rows, ellipsis
// cutting of any text (right-to-left, marks, bytes that are no UTF-8), exit-number sizes and the
// shield text and size of any text rectangle. Nothing may crash, leak or search for ever.
//
// Input: width, height, flags (stage 0-2 in the low bits, bits 2 and 3 the shield's prefix and
// two-line rules), the shield's text rectangle as four little-endian floats, then the signs:
// type, row, byte count n, n bytes of text as the route data holds it (UTF-8).
#include "Platform/Graphics/FontFuzzInput.h"
#include "support/FakeRDSigns.h"
#include "support/FakeSdkServices.h"
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/Graphics/SoftDrawContext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Held {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    pz::FontRenderer* font = nullptr;

    Held()
    {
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
    qorImpl::CSignpostDetails record(false);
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
        if (row.penX < row.innerLeft - width || row.penX > 64 * width)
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
    return 0;
}
