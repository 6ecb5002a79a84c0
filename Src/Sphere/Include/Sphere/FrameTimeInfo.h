#pragma once
// The source of the last frame's duration that the scene asks for. Never deleted through this
// interface, so it has no virtual destructor and its one slot is GetLastFrameTime.
class FrameTimeInfo {
public:
    virtual double GetLastFrameTime() = 0;

protected:
    ~FrameTimeInfo() = default;
};
