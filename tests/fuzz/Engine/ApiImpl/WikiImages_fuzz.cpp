// Image-list answers of the encyclopaedia's MediaWiki API from outside bytes: the answer read into
// an images manager, then filtered, cleaned, ordered and de-duplicated. Input: the answer's body.
// The reader and the filter must end on any input; every image left has a cache file inside the
// cache folder (a name without a folder separator or a zero byte), ends in ".jpg", and no two
// share an address ignoring case.
#include "support/FuzzPlatform.h"

#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

// The data path, and so the cache folder, is the run's own.
bool DataPath()
{
    static const bool set = [] {
        const std::string res = qorfuzz::ScratchPath("res"), data = qorfuzz::ScratchPath("data");
        ::mkdir(res.c_str(), 0700);
        ::mkdir(data.c_str(), 0700);
        return pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(qorfuzz::ToU16(res).c_str(), false,
                                                                       qorfuzz::ToU16(data).c_str(), true);
    }();
    return set;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!DataPath())
        return 0;
    // No client behind the state: completion asks nothing of one.
    const qorImpl::PWikiState state = pz::make_shared<qorImpl::CWikiState>();
    if (!state)
        return 0;
    qorImpl::WikiImagesManager manager(state, 0, pz::StringW(u"Eiffel Tower"));
    {
        pz::ThreadSyncLock lock(manager.GetSync());
        if (!qorImpl::wiki::ParseImageListAnswer(data, static_cast<unsigned long>(size), manager))
            return 0;
    }
    if (!manager.FilterImagesList())
        return 0;
    qorfuzz::Check(manager.IsListCompleted());
    const pz::StringW folder = qorImpl::wiki::ImageCacheFolder();
    std::set<std::string> addresses;
    for (const qorImpl::CWikiImage& image : manager.GetImages()) {
        const pz::StringA& name = image.GetImageFileName();
        qorfuzz::Check(name.GetLength() >= 4 && std::strlen(name.GetPtr()) == name.GetLength());
        qorfuzz::Check(name.Find('/') < 0 && name.Find('\\') < 0);
        qorfuzz::Check(pz::strcmp_nocase(name.GetPtr() + name.GetLength() - 4, ".jpg") == 0);
        qorfuzz::Check(image.GetImageFilePath().Compare(folder.GetPtr()) == 0);
        std::string lower(image.GetImageURL().GetPtr());
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        qorfuzz::Check(addresses.insert(lower).second);
    }
    return 0;
}
