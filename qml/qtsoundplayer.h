#pragma once
// The host's player of MP3 prompts, which the services manager gives the engine's sound service
// when the SDK has no player of its own. So far it plays nothing: every sound is refused (-4); its
// volume is kept for the sounds it will play.
#include <API/SoundPlayer.h>

#include <QObject>

namespace Qorvane {

class QtSoundPlayer : public QObject, public qor::ISoundPlayer {
    Q_OBJECT
public:
    QtSoundPlayer();

    // Takes source and releases it: -4, nothing is played yet.
    int Play(qor::ISoundSource* source, const qor::ISoundPlayingPreferences& preferences,
             qor::ISoundPlayingListener* listener) override;
    // Lists are not played: the list is released, -4.
    int Play(qor::IList<qor::ISoundSource>* sources, const qor::ISoundPlayingPreferences& preferences,
             qor::ISoundPlayingListener* listener) override;
    // -11: no sound of listener plays.
    int Cancel(qor::ISoundPlayingListener* listener) override;
    // MP3 (2) only.
    bool CanPlayMimeType(qor::EMimeType type) const override;
    int PlayingSoundsCount() const override;
    // Deletes the player.
    void Release() override;

    double volume() const { return m_volume; }
    // Clamps to 0..1; not a number leaves the volume as it was.
    void setVolume(double volume);

private:
    double m_volume = 1.0;
};

} // namespace Qorvane
