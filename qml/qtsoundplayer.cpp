#include "qtsoundplayer.h"

#include <API/List.h>

#include <algorithm>
#include <cmath>


namespace Qorvane {

QtSoundPlayer::QtSoundPlayer() : QObject(nullptr) {}

int QtSoundPlayer::Play(qor::ISoundSource* source, const qor::ISoundPlayingPreferences&, qor::ISoundPlayingListener*)
{
    // The player owns what it is handed, played or not.
    if (source)
        source->Release();
    return -4;
}

int QtSoundPlayer::Play(qor::IList<qor::ISoundSource>* sources, const qor::ISoundPlayingPreferences&,
                        qor::ISoundPlayingListener*)
{
    if (sources)
        sources->Release();
    return -4;
}

int QtSoundPlayer::Cancel(qor::ISoundPlayingListener*)
{
    return -11;
}

bool QtSoundPlayer::CanPlayMimeType(qor::EMimeType type) const
{
    return static_cast<int>(type) == 2;
}

int QtSoundPlayer::PlayingSoundsCount() const
{
    return 0;
}

void QtSoundPlayer::Release()
{
    delete this;
}

void QtSoundPlayer::setVolume(double volume)
{
    // Not a number is no volume: the one set stays.
    if (std::isnan(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 1.0);
}

} // namespace Qorvane
