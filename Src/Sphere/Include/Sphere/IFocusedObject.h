#pragma once
// What a scene offers as the object a camera is initialised with (the scene passes itself).

class IFocusedObject {
public:
    virtual ~IFocusedObject() = default;
    // -1: no zoom level of its own.
    virtual int GetCurrentZoomLevel(bool) { return -1; }
};
