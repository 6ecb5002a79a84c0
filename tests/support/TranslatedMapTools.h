#pragma once
// Map tools over a map reader whose language utilities answer from a translations resource that
// the resource writer wrote to a file, in one language.
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/STL/shared_ptr.h>

#include "support/TranslationsResource.h"

#include <string>

namespace qortest {

class TranslatedMapTools {
public:
    // Writes resource to path and loads language from it; Tools() is null when that failed.
    TranslatedMapTools(const std::string& path, const resourcewriter::TTranslations& resource, const char* language)
        : m_strings(path), m_utils(m_strings)
    {
        WriteTranslationsFile(path, resource);
        if (m_strings.SetCurrentLanguage(pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeDefault)))
            m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::make_shared<DBReader::CDBReader>(&m_utils));
    }
    TranslatedMapTools(const TranslatedMapTools&) = delete;
    TranslatedMapTools& operator=(const TranslatedMapTools&) = delete;

    CDBTools* Tools() const { return m_tools.get(); }

private:
    // In this order, so that the tools go before the utilities and the strings they read.
    FileProtoStrings m_strings;
    StringsLanguageUtils m_utils;
    pz::shared_ptr<CDBTools> m_tools;
};

} // namespace qortest
