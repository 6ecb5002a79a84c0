// The SDK's factories of its own objects: settings files, languages, voices and the file
// system's records.
#include "SdkFactories.h"

#include <API/FileSystem.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>
#include <Engine/ApiImpl/VoiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::ISettingsService*& out, const qor::IString* name)
{
    // The constructor has no result: a request of it the heap refused (the path, an entry read
    // from the file) would leave a service missing what it could not store, whose next write
    // would drop that from the file. Such a service is not handed out.
    const uint64 refused = pz::MemMgr::GetThreadRefusals();
    CSettingsService* made = new CSettingsService(name);
    if (made && pz::MemMgr::GetThreadRefusals() != refused) {
        delete made;
        made = nullptr;
    }
    return Made(out, made);
}

int CSdk::Produce(qor::ILanguage*& out) { return Made(out, new CLanguage()); }
int CSdk::Produce(qor::IList<qor::ILanguage>*& out)
{
    return Made(out, new CObjListImpl<qor::ILanguage, CLanguage, qor::Language>());
}
int CSdk::Produce(qor::IVoice*& out) { return Made(out, new CVoice()); }
int CSdk::Produce(qor::IList<qor::IVoice>*& out) { return Made(out, new CObjListImpl<qor::IVoice, CVoice, qor::Voice>()); }

// No mount record is defined yet.
int CSdk::Produce(qor::IList<qor::MountInfo>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::FileSystemFile>*& out)
{
    return Made(out, new CListImpl<qor::FileSystemFile, qor::FileSystemFile>());
}
int CSdk::Produce(qor::IList<qor::FileSystemFolder>*& out)
{
    return Made(out, new CListImpl<qor::FileSystemFolder, qor::FileSystemFolder>());
}

} // namespace qorImpl
