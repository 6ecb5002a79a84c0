/*
 * Stores the address of a reference, so preferences() has an object from construction on.
 */
#include "followingpositionsettings.h"

namespace Qorvane {

FollowingPositionSettings::FollowingPositionSettings(qor::IFollowPositionPreferences& preferences, QObject* parent)
    : QObject(parent), m_preferences(&preferences)
{
}

} // namespace Qorvane
