/*
 * Copies public transport translations, alerts and ticket purchase data between engine objects and
 * other implementations of the same interfaces. Assign reads another object through its interface,
 * while SetValues and GetValues move the fields together as engine strings and lists. Assigning an
 * object to itself returns 0 and changes nothing.
 */
#include <Engine/ApiImpl/PTInformation.h>

namespace qorImpl {

int CPTTranslation::Assign(const qor::IPTTranslation& other)
{
    if (&other == this)
        return 0;
    m_text.Assign(other.GetText());
    m_language.Assign(other.GetLanguage());
    return 0;
}

void CPTTranslation::SetValues(const CString& text, const CString& language)
{
    m_text.Assign(text);
    m_language.Assign(language);
}

void CPTTranslation::GetValues(CString& text, CString& language) const
{
    text.Assign(m_text);
    language.Assign(m_language);
}

namespace {

void CopyTranslations(CPTTranslationList& to, const qor::IPTAlert& from, int count,
                      const qor::IPTTranslation* (qor::IPTAlert::*at)(int) const)
{
    // The target is emptied first, so it ends up with the source's items alone. Null items are
    // skipped, which can leave the copy shorter than count.
    to.Clear();
    for (int i = 0; i < count; ++i)
        if (const qor::IPTTranslation* item = (from.*at)(i))
            to.Append(*item);
}

} // namespace

int CPTAlert::Assign(const qor::IPTAlert& other)
{
    if (&other == this)
        return 0;
    // An engine alert hands over its whole lists through GetValues; another implementation is read
    // item by item through the getters passed to CopyTranslations.
    if (const CPTAlert* engine = dynamic_cast<const CPTAlert*>(&other)) {
        engine->GetValues(m_urls, m_headers, m_descriptions);
        return 0;
    }
    CopyTranslations(m_urls, other, other.GetCountUrlTranslations(), &qor::IPTAlert::GetUrlTranslation);
    CopyTranslations(m_headers, other, other.GetCountHeaderTextTranslations(), &qor::IPTAlert::GetHeaderTextTranslation);
    CopyTranslations(m_descriptions, other, other.GetCountDescriptionTextTranslations(),
                     &qor::IPTAlert::GetDescriptionTextTranslation);
    return 0;
}

void CPTAlert::GetValues(CPTTranslationList& urls, CPTTranslationList& headers, CPTTranslationList& descriptions) const
{
    urls.Assign(m_urls);
    headers.Assign(m_headers);
    descriptions.Assign(m_descriptions);
}

int CPTBuyTicketInformation::Assign(const qor::IPTBuyTicketInformation& other)
{
    if (&other == this)
        return 0;
    m_url.Assign(other.GetBuyTicketURL());
    // The result is that of the index list alone; the URL has already been replaced by then.
    return m_indexes.Assign(other.GetSolutionPartIndexes());
}

void CPTBuyTicketInformation::SetValues(const CString& url, const CListImpl<int, int>& indexes)
{
    m_url.Assign(url);
    m_indexes.Assign(indexes);
}

void CPTBuyTicketInformation::GetValues(CString& url, CListImpl<int, int>& indexes) const
{
    url.Assign(m_url);
    indexes.Assign(m_indexes);
}

} // namespace qorImpl
