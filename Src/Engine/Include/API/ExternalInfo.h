#pragma once
// Place information for the application: encyclopaedia and business details of a landmark.
#include <API/Listener.h>

namespace qor {

class IIcon;
class ILandmark;
class IProgressListener;
class IString;

// The width in pixels of an encyclopaedia image asked for; another value asks for that width.
enum EExternalImageQuality : int {
    EIQ_Low = 480,
    EIQ_Medium = 720,
    EIQ_High = 1080,
};

// One object per application request for the encyclopaedia and business details of one landmark
// at a time. It is not reference counted: the application owns it and ends it with Release,
// exactly once. Texts not available yet read as an empty text, image counts as -1 and the rating
// as -1.0; every result code is the online source's.
class IExternalInfo {
public:
    virtual ~IExternalInfo() = default;

    // ---- Encyclopaedia ----
    virtual bool HasWikiInfo(const ILandmark& landmark) const = 0;
    virtual int RequestWikiInfo(const ILandmark& landmark, Listener<IProgressListener> listener) = 0;
    virtual const IString& GetWikiPageTitle() = 0;
    virtual const IString& GetWikiPageLanguage() = 0;
    virtual const IString& GetWikiPageDescription() = 0;
    virtual const IString& GetWikiPageURL() = 0;
    virtual int GetWikiImagesCount() const = 0;
    virtual int RequestWikiImage(Listener<IProgressListener> listener, IIcon& icon, int index,
                                 EExternalImageQuality quality) = 0;
    virtual int RequestWikiImageInfo(Listener<IProgressListener> listener, int index, IString& description) = 0;
    virtual int GetWikiImageDescription(int index, IString& description) = 0;
    virtual int GetWikiImageURL(int index, IString& url) = 0;
    virtual int GetWikiImagePath(int index, EExternalImageQuality quality, IString& path) = 0;
    virtual int GetWikiImageTitle(int index, IString& title) = 0;
    virtual void CancelWikiInfo() = 0;
    virtual void CancelWikiImageContentRequest(Listener<IProgressListener> listener) = 0;
    virtual void CancelWikiImageInfoRequest(Listener<IProgressListener> listener) = 0;

    // ---- Business ----
    virtual bool HasYelpInfo(const ILandmark& landmark) const = 0;
    virtual int RequestYelpInfo(const ILandmark& landmark, Listener<IProgressListener> listener) = 0;
    virtual const IString& GetYelpName() = 0;
    virtual const IString& GetYelpAddress() = 0;
    virtual const IString& GetYelpURL() = 0;
    virtual double GetYelpRating() = 0;
    virtual const IString& GetYelpPhoneNumber() = 0;
    virtual int GetYelpImagesCount() const = 0;
    virtual int GetYelpImagePath(int index, IString& path) = 0;
    virtual int RequestYelpImage(Listener<IProgressListener> listener, IIcon& icon, int index) = 0;
    virtual void CancelYelpInfo() = 0;
    virtual void CancelYelpImageRequest(Listener<IProgressListener> listener) = 0;

    // Cancels both sources' requests, then destroys the object.
    virtual void Release() = 0;
};

} // namespace qor
