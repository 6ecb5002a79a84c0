#pragma once
// The external-information front: one object per application request that owns the
// encyclopaedia client and the business client and hands each operation to one of them. Of its
// own it adds only the ownership, an empty text for every text a client does not have yet, and a
// Release that cancels both clients before the object goes. It keeps no other state, takes no
// lock and judges no argument: results are the clients' unchanged.
//
// The clients are template parameters so that tests can stand recording doubles in for them;
// CExternalInfo is the front over the engine's clients.
#include <API/ExternalInfo.h>
#include <API/Landmark.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/unique_ptr.h>

#include <utility>

namespace qorImpl {

class CWikiInfo;
class CYelpInfo;

template <class Wiki, class Yelp> class TExternalInfo : public qor::IExternalInfo, public pzAlloc {
public:
    using Listener = qor::Listener<qor::IProgressListener>;

    // The empty text first (a member), then the encyclopaedia client, then the business client.
    // A client that could not be allocated stays null: the factory hands such a front back.
    TExternalInfo()
    {
        m_pWiki.reset(new Wiki());
        m_pYelp.reset(new Yelp());
    }
    // Members go in reverse: the empty text, then the business client (whose destructor cancels
    // its requests), then the encyclopaedia client.
    ~TExternalInfo() override = default;
    TExternalInfo(const TExternalInfo&) = delete;
    TExternalInfo& operator=(const TExternalInfo&) = delete;

    bool HasWikiInfo(const qor::ILandmark& landmark) const override { return m_pWiki->HasInfo(&landmark); }
    int RequestWikiInfo(const qor::ILandmark& landmark, Listener listener) override
    {
        return m_pWiki->RequestInfo(&landmark, std::move(listener));
    }
    const qor::IString& GetWikiPageTitle() override { return Text(m_pWiki->GetPageTitle()); }
    const qor::IString& GetWikiPageLanguage() override { return Text(m_pWiki->GetPageLanguage()); }
    const qor::IString& GetWikiPageDescription() override { return Text(m_pWiki->GetPageDescription()); }
    const qor::IString& GetWikiPageURL() override { return Text(m_pWiki->GetPageURL()); }
    int GetWikiImagesCount() const override { return m_pWiki->GetImagesCount(); }
    int RequestWikiImage(Listener listener, qor::IIcon& icon, int index, qor::EExternalImageQuality quality) override
    {
        return m_pWiki->RequestImage(std::move(listener), icon, index, quality);
    }
    int RequestWikiImageInfo(Listener listener, int index, qor::IString& description) override
    {
        return m_pWiki->RequestImageInfo(std::move(listener), index, &description);
    }
    int GetWikiImageDescription(int index, qor::IString& out) override { return m_pWiki->GetImageDescription(index, &out); }
    int GetWikiImageURL(int index, qor::IString& out) override { return m_pWiki->GetImageURL(index, &out); }
    int GetWikiImagePath(int index, qor::EExternalImageQuality quality, qor::IString& out) override
    {
        return m_pWiki->GetImagePath(index, quality, &out);
    }
    int GetWikiImageTitle(int index, qor::IString& out) override { return m_pWiki->GetImageTitle(index, &out); }
    void CancelWikiInfo() override { m_pWiki->CancelInfo(); }
    void CancelWikiImageContentRequest(Listener listener) override
    {
        m_pWiki->CancelImageContentRequest(std::move(listener));
    }
    void CancelWikiImageInfoRequest(Listener listener) override { m_pWiki->CancelImageInfoRequest(std::move(listener)); }

    bool HasYelpInfo(const qor::ILandmark& landmark) const override { return m_pYelp->HasInfo(&landmark); }
    int RequestYelpInfo(const qor::ILandmark& landmark, Listener listener) override
    {
        return m_pYelp->RequestInfo(&landmark, std::move(listener));
    }
    const qor::IString& GetYelpName() override { return Text(m_pYelp->GetYelpName()); }
    const qor::IString& GetYelpAddress() override { return Text(m_pYelp->GetYelpAddress()); }
    const qor::IString& GetYelpURL() override { return Text(m_pYelp->GetYelpURL()); }
    double GetYelpRating() override { return m_pYelp->GetYelpRating(); }
    const qor::IString& GetYelpPhoneNumber() override { return Text(m_pYelp->GetPhoneNumber()); }
    int GetYelpImagesCount() const override { return m_pYelp->GetImagesCount(); }
    int GetYelpImagePath(int index, qor::IString& out) override { return m_pYelp->GetImagePath(index, &out); }
    int RequestYelpImage(Listener listener, qor::IIcon& icon, int index) override
    {
        return m_pYelp->RequestImage(std::move(listener), icon, index);
    }
    void CancelYelpInfo() override { m_pYelp->CancelInfo(); }
    void CancelYelpImageRequest(Listener listener) override { m_pYelp->CancelImageRequest(std::move(listener)); }

    // Both clients cancel before the memory goes: a late transfer then finds a detached client
    // state, never the freed front.
    void Release() override
    {
        m_pWiki->CancelInfo();
        m_pYelp->CancelInfo();
        delete this;
    }

    Wiki* GetWiki() const { return m_pWiki.get(); }
    Yelp* GetYelp() const { return m_pYelp.get(); }

private:
    const qor::IString& Text(const qor::IString* text) const { return text ? *text : m_Empty; }

    pz::unique_ptr<Wiki> m_pWiki;
    pz::unique_ptr<Yelp> m_pYelp;
    CString m_Empty;
};

using CExternalInfo = TExternalInfo<CWikiInfo, CYelpInfo>;
extern template class TExternalInfo<CWikiInfo, CYelpInfo>;

} // namespace qorImpl

namespace qorImpl {

// A new front whose clients and their shared states could all be allocated; null otherwise (what
// was made is freed): a client without its state would answer nothing.
CExternalInfo* NewExternalInfo();

} // namespace qorImpl
