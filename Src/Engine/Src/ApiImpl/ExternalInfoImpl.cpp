// The external-information front over the engine's encyclopaedia and business clients.
#include <Engine/ApiImpl/ExternalInfoImpl.h>

#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>

namespace qorImpl {

template class TExternalInfo<CWikiInfo, CYelpInfo>;

CExternalInfo* NewExternalInfo()
{
    CExternalInfo* made = new CExternalInfo();
    if (!made)
        return nullptr;
    const CWikiInfo* wiki = made->GetWiki();
    const CYelpInfo* yelp = made->GetYelp();
    if (wiki && wiki->GetState() && yelp && yelp->GetState())
        return made;
    delete made;
    return nullptr;
}

} // namespace qorImpl
