#pragma once
// The preferences module's enumerations the graph search takes as arguments.

class IRoutePreferencesModule {
public:
    // 0 either direction, 1 only in the link's direction-flag-set direction, 2 only against it.
    enum EAccessDirection { eAccessBoth = 0, eAccessWithFlag = 1, eAccessAgainstFlag = 2 };
};
