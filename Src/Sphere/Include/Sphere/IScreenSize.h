#pragma once
// The size of one drawing surface in device pixels, as a view asks for it. Views never own or
// delete their screen through this interface, so its destructor is not virtual.
class IScreenSize {
public:
    // The stored width, truncated.
    virtual int GetWidth() const = 0;
    // The stored height, truncated.
    virtual int GetHeight() const = 0;

protected:
    ~IScreenSize() = default;
};
