// The legacy instruction texts over any translations resource: the texts of the roundabout,
// ordinal, sign and direction ids come from the resource and reach the formatter. Whatever they
// hold, every element gets a terminated text, and a text that is no format of the expected kind
// stands as it is.
#include "support/FuzzPlatform.h"
#include "support/LegacyPathFakes.h"

#include <DBTools/ProtoStrings.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/RoutingEngine.h>

#include <cstdint>
#include <memory>
#include <string>

using qorfuzz::Check;

namespace {

class ResourceStrings : public CProtoStrings {
public:
    explicit ResourceStrings(std::u16string path) : m_Path(std::move(path)) {}
    bool GetResPath(pz::StringW& path) override { return path.SetString(m_Path.c_str()); }

private:
    std::u16string m_Path;
};

// The fake's texts are the resource's.
class ResourceLanguage : public qortest::FakeIsoLanguageUtils {
public:
    const char16_t* GetString(uint32 id) const override
    {
        const char16_t* text = strings ? strings->GetString(id, true) : nullptr;
        return text ? text : u"";
    }
    const CProtoStrings* strings = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("LegacyTexts.proto");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    std::unique_ptr<ResourceStrings> strings(new ResourceStrings(qorfuzz::ToU16(path)));
    strings->SetCurrentLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource));
    ResourceLanguage language;
    language.strings = strings.get();
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(&language);
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, reader);

    // Roundabout exits 1 to 12, then the sign codes with signs, then a removed junction model.
    for (int32 round = 1; round <= 15; ++round) {
        qortest::legacypath::Route route;
        qortest::legacypath::Segment& s = route.AddSegment();
        qortest::legacypath::Element& e = route.AddElement();
        if (round <= 12) {
            e.guidance.exit = round;
        } else if (round <= 14) {
            e.guidance.legacy = round == 13 ? 0x54B195D8u : 0x41D7866Bu;
            e.guidance.Sign(4, "A1");
            e.guidance.Sign(4, "%s%n%d");
        } else {
            e.guidance.geometry.m_removed = 1;
            e.guidance.legacy = 0x9E8E5292u;
        }
        TPathSegmentData entry;
        Check(CLegacyLayer::FillPathElement(qortest::described::Unowned<IRDSegment>(&s),
                                            qortest::described::Unowned<IRDRouteElement>(&e), entry, false,
                                            tools.get()));
        const char16_t* text = entry.m_instruction.GetPtr();
        Check(text != nullptr);
        // A roundabout format without one plain "%s" is shown as it stands.
        if (round <= 8) {
            const std::u16string format = language.GetString(0x9E8E5292u);
            if (format.find(u'%') == std::u16string::npos)
                Check(std::u16string(text) == format);
        }
    }
    return 0;
}
