#pragma once
// The engine's queue of sounds to play, as the API sees it: the host gives it one player per sound
// format, and it plays what it is handed through them. Only what the QML layer calls is declared
// here; the service's other operations join with the sound subsystem, in their slot order. The
// SDK gives no service yet (null and -45).
#include <API/SoundPlayer.h>

namespace qor {

class ISound;
class ISoundPlayingPreferences;

class ISoundPlayingService {
public:
    virtual ~ISoundPlayingService() = default;
    // Queues sound for its format's player; listener hears its start and its end (or cancel).
    virtual int Play(const ISound& sound, ISoundPlayingListener* listener, ISoundPlayingPreferences* preferences) = 0;
    // Deletes the service.
    virtual void Release() = 0;
    // Makes player the one for sounds of type: 0; -15 for a null player, -4 when it cannot play
    // type, -10 while the current player of type still plays.
    virtual int SetPlayer(ISoundPlayer* player, EMimeType type) = 0;
};

} // namespace qor
