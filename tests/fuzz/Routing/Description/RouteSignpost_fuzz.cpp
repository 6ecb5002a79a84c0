// Outside bytes as a map's sign text and phoneme text (UTF-16), parsed into a guidance point's
// signs with or without them, with a line format, a colour-scheme number and a scheme table of
// the input's own (layout in SignpostFuzzInput.h). Nothing may be read past the texts or the
// table, and the signs must stay consistent.
#include "Routing/Description/SignpostFuzzInput.h"
#include "support/FuzzPlatform.h"

#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Description/RDBuilder.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDSigns.h>

#include <cstring>

namespace {

// Language utilities that give the input's line format.
class FormatUtils : public DBReader::ILanguageUtils {
public:
    pz::TLanguageCode GetMapLanguage() const override { return pz::TLanguageCode(); }
    pz::TLanguageCode GetInterfaceLanguage() const override { return pz::TLanguageCode(); }
    bool GetCountryISOStr(char*, uint32) const override { return false; }
    bool GetCountryISOInt(uint32&, const char*) const override { return false; }
    bool GetCountryName(pz::StringW&, uint32) const override { return false; }
    const char16_t* GetString(uint32) const override { return m_format.c_str(); }
    uint32 GetMapPoiCategoriesCount() const override { return 0; }
    void AppendMapPoiCategoryName(pz::StringW&, uint32) const override {}
    uint32 GetMapPoiSubcategoriesCount(uint32) const override { return 0; }
    void AppendMapPoiSubcategoryName(pz::StringW&, uint32, uint32) const override {}
    bool LoadCountryNameTokens(const char*) override { return false; }
    uint32 GetLoadedCountriesCount() const override { return 0; }
    bool CheckPartialMatch(uint32, const pz::StringW&) const override { return false; }
    bool GetCountryIsoCode(pz::StringW&, uint32) const override { return false; }

    std::u16string m_format;
};

// The texts up to their first zero unit, as a map's texts end.
pz::StringW Text(const std::u16string& s) { return pz::StringW(s.c_str()); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    const qorfuzz::TSignpostInput in = qorfuzz::DecodeSignpostInput(data, size);
    const pz::StringW text = Text(in.text), phonemes = Text(in.phonemes);

    // Made once and kept to the end of the process, past the platform's own life.
    static FormatUtils* language = new FormatUtils;
    static auto* reader = new pz::shared_ptr<DBReader::CDBReader>(pz::make_shared<DBReader::CDBReader>(language));
    static auto* tools = new pz::shared_ptr<CDBTools>(CDBTools::CreateInstance(DBReader::eDBAccessShared, *reader));
    language->m_format = in.format;

    const bool content = CRDBuilder::ProcessSignpostInformation(phonemes, text, nullptr, nullptr);
    if (!(in.flags & 1))
        return 0;
    CRDSigns signs;
    const bool filled = CRDBuilder::ProcessSignpostInformation(phonemes, text, (in.flags & 4) ? tools->get() : nullptr, &signs);
    qorfuzz::Check(filled == content);
    // Every item came from a non-empty piece between separators.
    uint32 pieces = 0;
    for (uint32 i = 0, n = text.GetLength(); i < n; ++i)
        if (text.GetPtr()[i] != 0x0007 && (i + 1 == n || text.GetPtr()[i + 1] == 0x0007))
            ++pieces;
    qorfuzz::Check(signs.GetSigns().size() == pieces);
    for (const IRDSign* sign : signs.GetSigns()) {
        qorfuzz::Check(sign->GetType() <= 15 && sign->GetConnectionInfo() <= 3 && sign->GetShieldType() <= 9);
        qorfuzz::Check(sign->GetPictogramType() <= 255);
        qorfuzz::Check(sign->GetType() != 6 || sign->GetText().IsEmpty());
    }
    const pz::StringA& line = signs.GetDescription(true);
    qorfuzz::Check(line.IsEmpty() || line.GetPtr()[line.GetLength() - 1] == '.');

    DBReader::CMapBaseValues values;
    values.MAP_PROVIDER = (in.flags & 2) ? 2 : 12;
    for (const std::vector<uint8_t>& entry : in.table) {
        DBReader::CMapBaseValues::COLOR_SCHEME scheme;
        std::memcpy(scheme.m_Colors, entry.data(), 9);
        values.SIGN_COLOR_SCHEMES.push_back(scheme);
    }
    const bool coloured = CRDBuilder::AddSignpostColorScheme(&values, in.scheme, &signs);
    qorfuzz::Check(coloured == ((in.flags & 2) && in.scheme >= 1 && in.scheme <= in.table.size()));
    if (coloured) {
        const uint8_t* rgb = in.table[in.scheme - 1u].data();
        qorfuzz::Check(signs.GetBackgroundColor() == (0xFF000000u | uint32(rgb[0]) << 16 | uint32(rgb[1]) << 8 | rgb[2]));
    } else {
        CRDRouteLinkAttributes before, after;
        before.m_region = "DEU";
        after.m_region = "AUT";
        qorfuzz::Check(CRDBuilder(nullptr, nullptr, nullptr, nullptr, nullptr).AddSignpostColorScheme(before, after, &signs));
    }
    return 0;
}
