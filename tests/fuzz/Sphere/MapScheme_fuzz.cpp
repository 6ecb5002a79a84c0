// The map scheme resource over outside bytes. Byte 0 picks the form: even, the rest follows the
// 12-byte file id and goes through Init; odd, the rest is a translations section inside a
// one-scheme file. Every loaded file then chooses a language and reads its strings. Every run
// ends; a failed load leaves no data, a loaded one at least one scheme, references outside the
// file only where the file wrote them so, and sorted keyed lists (the leak check covers the rest).
#include "support/FuzzPlatform.h"
#include <Sphere/MapSchemeData.h>

#include <cstdint>
#include <cstring>
#include <string>

using qorfuzz::Check;
using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;

namespace {

template <class C> void CheckSorted(const C& items)
{
    for (size_t k = 1; k < items.size(); ++k)
        Check(items[k - 1].m_Id <= items[k].m_Id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = qorfuzz::ScratchPath("MapScheme.proto");
    std::string file = "xq_mapscheme";
    if (data[0] % 2 == 0) {
        file.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        // 03 | scheme "d" | 5: the input as the translations section | 04
        file += "\x03\x0A\x03\x0A\x01\x64\x2A";
        qorfuzz::AppendVarint(file, size - 1);
        file.append(reinterpret_cast<const char*>(data + 1), size - 1);
        file += '\x04';
    }
    if (!qorfuzz::WriteFile(path, file.data(), file.size()))
        return 0;
    CMapSchemeResource resource;
    const std::u16string wide = qorfuzz::ToU16(path);
    if (!resource.Init(wide.c_str())) {
        Check(resource.GetData() == nullptr);
        return 0;
    }
    TData& loaded = const_cast<TData&>(*resource.GetData());
    Check(!loaded.m_Schemes.empty());
    for (const TData::TScheme& scheme : loaded.m_Schemes) {
        CheckSorted(scheme.m_PoiLabelInfos);
        CheckSorted(scheme.m_CityLabelInfos);
        CheckSorted(scheme.m_ChainInfos);
        CheckSorted(scheme.m_SymbolInfos);
    }
    for (size_t k = 1; k < loaded.m_Textures.size(); ++k)
        Check(std::strcmp(loaded.m_Textures[k - 1].m_Id.GetString(), loaded.m_Textures[k].m_Id.GetString()) <= 0);
    for (const char* language : {"eng", "deu-AUT"}) {
        TData::TTranslationsDecoder translations(loaded, pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeResource));
        if (translations.Choose()) {
            Check(translations.m_ChosenSize != 0);
            Check(uint64_t(translations.m_ChosenOffset) + translations.m_ChosenSize <= file.size());
            translations.Load();
        }
    }
    return 0;
}
