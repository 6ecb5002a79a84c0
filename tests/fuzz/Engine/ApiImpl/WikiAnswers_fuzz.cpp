// Answers of the encyclopaedia's MediaWiki API from outside bytes: the search answer with the
// choice of its hit, the language-links answer with the language filter and the page it chooses,
// and the cleaning of an extract answer. Input: [kind] body bytes; the first byte modulo 3 picks
// search, language links or extract. Every reader must end on any input; the filter always keeps
// the base entry, and cleaning never makes the text longer.
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Search(const uint8_t* data, size_t size)
{
    pz::deque<qorImpl::wiki::TWikiSearchObj> hits;
    if (!qorImpl::wiki::ParseSearchAnswer(data, static_cast<unsigned long>(size), hits))
        return;
    const qorImpl::wiki::TWikiSearchObj* hit =
        qorImpl::wiki::ChooseSearchHit(hits, pz::StringA("Eiffel Tower"), qorImpl::CCoordinates(48.8584, 2.2945, 0.0));
    Check(!hit || hit->title.CompareNoCase("Eiffel Tower") == 0);
}

void Links(const uint8_t* data, size_t size)
{
    // No client behind the state: the filter asks for no image list.
    const qorImpl::PWikiState state = pz::make_shared<qorImpl::CWikiState>();
    if (!state)
        return;
    qorImpl::WikiTitleManager manager(pz::StringA("de"), pz::StringA("fr"), pz::StringA("Tour Eiffel"), state, 0);
    manager.AddBaseLang();
    qorImpl::wiki::ParseLanglinksAnswer(data, static_cast<unsigned long>(size), manager);
    Check(manager.FilterLanguagesList());
    for (const qorImpl::WikiTitleManager::TEntry& e : manager.GetEntries())
        Check(qorImpl::wiki::IsHostLanguage(e.language));
    Check(manager.GetLanguage().GetLength() >= 2);
}

void Extract(const uint8_t* data, size_t size)
{
    pz::RegExp* re = pz::RegExp::Produce();
    if (!re)
        return;
    pz::StringA text(reinterpret_cast<const char*>(data), static_cast<uint32>(size));
    const uint32 before = text.GetLength();
    if (qorImpl::wiki::CleanExtract(text, *re))
        Check(text.GetLength() <= before);
    pz::RegExp::Release(re);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: Search(data + 1, size - 1); break;
    case 1: Links(data + 1, size - 1); break;
    default: Extract(data + 1, size - 1); break;
    }
    return 0;
}
