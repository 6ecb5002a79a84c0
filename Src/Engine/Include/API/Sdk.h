#pragma once
// The one SDK object as the API sees it. Only what the handles, lists and strings call is declared
// so far; the SDK's own operations and the other factories join in their slot order.
#include <API/Shared.h>

#include <utility>

namespace qor {

class IString;
template <class T> class IList;
class IDataBuffer;
class ITime;
class IParameter;
class IChronometer;
class IIcon;
class IIconDatabase;
class IMarker;
class ILandmark;
struct FileSystemFile;
struct FileSystemFolder;
class ICoordinates;
class IGeographicArea;
class ICircleGeographicArea;
class IRectangleGeographicArea;
class IPolygonGeographicArea;
class ITilesCollectionGeographicArea;
class ILandmark;

// How much the SDK keeps of what it downloads, by which data root must be writable: 0 the phone
// root, 1 the memory-card root, others both.
enum EDataSavePolicy : int { DSP_Phone = 0, DSP_MemoryCard = 1, DSP_Both = 2, DSP_Default = 3 };

class ISdk {
public:
    virtual ~ISdk() = default;

    // Factories: int Produce(I*& out, arguments...); 0 and the new object (count 1, the caller's)
    // on success, a negative result otherwise. A factory this SDK lacks gives null and -45.
    virtual int Produce(IString*& out) { return Missing(out); }
    virtual int Produce(IString*& out, const char* text, int length) { return (void)text, (void)length, Missing(out); }
    virtual int Produce(IString*& out, const char16_t* text, int length)
    {
        return (void)text, (void)length, Missing(out);
    }
    virtual int Produce(IString*& out, const char32_t* text, int length)
    {
        return (void)text, (void)length, Missing(out);
    }
    virtual int Produce(IList<IString>*& out) { return Missing(out); }
    virtual int Produce(IList<int>*& out) { return Missing(out); }

    // Deletes an object whose last reference went (nothing for null).
    virtual void Release(IShared* object) = 0;
    // Appends a function that the SDK runs at its shut-down (the default instances' clean-ups).
    virtual void RegisterAPICleanup(void (*cleanup)()) = 0;
    // The UTF-8 text for a result code, valid until the next call.
    virtual const char* GetErrDetailsA(int code, bool speech) = 0;

    virtual int Produce(IDataBuffer*& out) { return Missing(out); }
    virtual int Produce(ITime*& out) { return Missing(out); }
    virtual int Produce(IList<FileSystemFile>*& out) { return Missing(out); }
    virtual int Produce(IList<FileSystemFolder>*& out) { return Missing(out); }

    // Positions and geographic areas.
    virtual int Produce(ICoordinates*& out) { return Missing(out); }
    virtual int Produce(IList<ICoordinates>*& out) { return Missing(out); }
    virtual int Produce(ICircleGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IRectangleGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IPolygonGeographicArea*& out) { return Missing(out); }
    virtual int Produce(ITilesCollectionGeographicArea*& out) { return Missing(out); }
    virtual int Produce(IList<IGeographicArea>*& out) { return Missing(out); }
    virtual int Produce(ILandmark*& out) { return Missing(out); }

    virtual int Produce(IParameter*& out) { return Missing(out); }
    // A text parameter; name null: none.
    virtual int Produce(IParameter*& out, const IString& key, const IString& value, const IString* name)
    {
        return (void)key, (void)value, (void)name, Missing(out);
    }
    virtual int Produce(IList<IParameter>*& out) { return Missing(out); }
    virtual int Produce(IChronometer*& out) { return Missing(out); }
    // The default icon.
    virtual int Produce(IIcon*& out) { return Missing(out); }
    // The SDK's icon database; null when it has none.
    virtual IIconDatabase* IconDatabase() { return nullptr; }
    virtual int Produce(IMarker*& out) { return Missing(out); }

protected:
    template <class P> static int Missing(P*& out)
    {
        out = nullptr;
        return -45;
    }
};

// 1 in the foreground (active), 0 in the background.
enum EBackgroundEvent : int { BE_Background = 0, BE_Foreground = 1 };
// 1 the card was removed or is about to be.
enum EMmcEvent : int { MMC_Inserted = 0, MMC_Removed = 1 };

class ITimerService;
class IApiCallLogger;
class IProgressListener;
template <class I> class Listener;
class String;

// Called once a crash record is on disk, with whether it could be written.
using CrashCallback = void (*)(bool success);

// Makes the one SDK of the process (call it once, on the API thread that will tick it): the SDK
// and 0, the SDK that exists already and -5, or null and the failure's code.
std::pair<ISdk*, int> CreateSDKInstance(const String& apiVersion, unsigned int appVariant, const String& phonePath,
                                        const String& mmcPath, const Listener<ITimerService>& timer,
                                        EDataSavePolicy savePolicy, const String& language,
                                        const String& ttsLanguage, bool useExceptions,
                                        const Listener<IApiCallLogger>& logger,
                                        const Listener<IProgressListener>& progress, CrashCallback crashCallback);

} // namespace qor
