#pragma once
// The host's audio side: sound sources the engine hands over, the player that plays them, the
// listener of one playback and the audio session. Optional operations answer "not supported"
// (-4) or nothing, so that a player without speech languages needs no code for them.
#include <API/List.h>
#include <API/ProgressListener.h>

namespace qor {

class ILanguage;
class ISoundPlayingPreferences;
class ISoundSessionInterruptionListener;
class IAudioFocusChangeListener;
class ISoundSessionRequestPreferences;

// Kinds whose values belong to the sound service.
enum EMimeType : int;
enum ETtsMimeType : int;
enum EAudioFocus : int;
enum EAudioStreamType : int;

class ISoundSource {
public:
    virtual ~ISoundSource() = default;
    virtual int Assign(const ISoundSource& other) = 0;
    virtual int Read(void* buffer, int size) = 0;
    virtual int Seek(int offset, int origin) = 0;
    virtual int Tell() = 0;
    virtual int GetSize() const = 0;
    virtual EMimeType GetMimeType() const = 0;
    virtual int GetId() const { return -1; }
    virtual ETtsMimeType GetTtsMimeType() const { return static_cast<ETtsMimeType>(0); }
    virtual const char* GetLanguageCode() const { return nullptr; }
    virtual const char* GetRegionCode() const { return nullptr; }
    virtual const char* GetScriptCode() const { return nullptr; }
    virtual void Release() = 0;
};

class ISoundPlayingListener : public IProgressListener {
public:
    virtual void onVolumeChangedByKeys(int volume) { (void)volume; }
    virtual void NotifyAudioFocusChange(EAudioFocus focus, EAudioStreamType stream) = 0;
    virtual void NotifyAudioFocusError(int error) = 0;
};

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual int Play(ISoundSource* source, const ISoundPlayingPreferences& prefs, ISoundPlayingListener* listener) = 0;
    virtual int Play(IList<ISoundSource>* sources, const ISoundPlayingPreferences& prefs,
                     ISoundPlayingListener* listener)
    {
        return (void)sources, (void)prefs, (void)listener, -4;
    }
    virtual int Cancel(ISoundPlayingListener* listener) = 0;
    virtual bool CanPlayMimeType(EMimeType type) const = 0;
    virtual int GetTtsSupportLevel(const IString& language, const IString& region, const IString& script) const
    {
        return (void)language, (void)region, (void)script, 0;
    }
    virtual int GetLanguageList(IList<ILanguage>*& out) const { return NotSupported(out); }
    virtual int GetDefaultLanguage(ILanguage*& out) const { return NotSupported(out); }
    virtual int SetLanguage(ILanguage& language) { return (void)language, -4; }
    virtual int GetLanguage(ILanguage*& out) const { return NotSupported(out); }
    virtual bool CanPlayTtsMimeType(ETtsMimeType type) const { return (void)type, false; }
    virtual int PlayingSoundsCount() const = 0;
    virtual void Release() = 0;

private:
    template <class P> static int NotSupported(P*& out)
    {
        out = nullptr;
        return -4;
    }
};

class ISoundSession {
public:
    virtual ~ISoundSession() = default;
    virtual int RegisterInterruptionListener(ISoundSessionInterruptionListener* listener) = 0;
    virtual void UnregisterInterruptionListener() = 0;
    virtual int RequestAudioFocus(IAudioFocusChangeListener* listener, const ISoundSessionRequestPreferences& prefs) = 0;
    virtual int AbandonAudioFocus(IAudioFocusChangeListener* listener) = 0;
    virtual void NotifyCarPlayConnected() {}
    virtual void NotifyCarPlayDisconnected() {}
    // Cores reserved for audio; the out pointer is left as it was by default.
    virtual void GetExclusiveCores(IList<int>*& out) { (void)out; }
    virtual int GetNativeOutputSampleRate() { return 0; }
    virtual int GetAudioLowLatencyOutputFrameSize() { return 0; }
};

} // namespace qor
