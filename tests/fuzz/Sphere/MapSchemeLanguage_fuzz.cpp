// The language selection and cloning of a loaded map scheme resource over outside bytes: byte 0
// picks the requested languages, the rest is the translations section of a file with two schemes,
// a POI category with a subcategory and a generic category. Every run ends, a failed selection
// changes no name, and a clone either has names or is not made (the leak check covers the rest).
#include "support/FuzzPlatform.h"
#include <Sphere/MapSchemeData.h>

#include <cstdint>
#include <string>
#include <vector>

using qorfuzz::Check;
using mapcustomization::CMapSchemeResource;

namespace {

std::vector<std::u16string> Names(const CMapSchemeResource& resource)
{
    std::vector<std::u16string> out;
    const auto add = [&out](const pz::StringW& s) { out.emplace_back(s.GetString(), s.GetLength()); };
    for (unsigned k = 0; k < resource.GetSchemeCount(); ++k)
        add(resource.GetScheme(k).GetName());
    for (unsigned k = 0; k < resource.GetPoiCategoriesCount(); ++k) {
        const mapcustomization::CPoiCategory& category = resource.GetPoiCategory(k);
        add(category.GetName());
        add(category.GetSynonym());
        for (unsigned s = 0; s < category.GetSubcategoriesCount(); ++s) {
            add(category.GetSubcategory(s).GetName());
            add(category.GetSubcategory(s).GetSynonym());
        }
    }
    for (unsigned k = 0; k < resource.GetGenericPoiCategoriesCount(); ++k) {
        add(resource.GetGenericPoiCategory(k).GetName());
        add(resource.GetGenericPoiCategory(k).GetSynonym());
    }
    return out;
}

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kLanguages[] = {"eng", "eng-USA", "deu-AUT", "fra", "qaa", "eng-ZZZ", "deu", "ita"};
    static const std::string path = qorfuzz::ScratchPath("MapSchemeLanguage.proto");
    // "xq_mapscheme" 03 | 1: "d" | 1: "n" | 2: id 10, subcategory 11 | 3: id 1 | 5: input | 04
    static const char kHead[] = "xq_mapscheme\x03\x0A\x03\x0A\x01\x64\x0A\x03\x0A\x01\x6E\x12\x06\x08\x0A\x1A\x02\x08"
                                "\x0B\x1A\x02\x28\x01\x2A";
    std::string file(kHead, sizeof kHead - 1);
    qorfuzz::AppendVarint(file, size - 1);
    file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    file += '\x04';
    if (!qorfuzz::WriteFile(path, file.data(), file.size()))
        return 0;
    const std::u16string wide = qorfuzz::ToU16(path);
    CMapSchemeResource resource;
    if (!resource.Init(wide.c_str()))
        return 0;
    const pz::TLanguageCode first = Code(kLanguages[data[0] & 7]);
    const pz::TLanguageCode second = Code(kLanguages[(data[0] >> 3) & 7]);
    for (const pz::TLanguageCode* language : {&first, &second}) {
        const std::vector<std::u16string> before = Names(resource);
        if (!resource.SelectLanguage(*language))
            Check(Names(resource) == before);
    }
    const std::vector<std::u16string> before = Names(resource);
    const pz::shared_ptr<CMapSchemeResource> copy = resource.Clone(second);
    Check(Names(resource) == before);
    if (copy)
        Check(Names(*copy).size() == before.size());
    return 0;
}
