#pragma once
// The API's plain screen records: a point, a size and a rectangle (x, y, width, height).
namespace qor {

template <class T> struct XyType {
    T x {};
    T y {};
    bool operator==(const XyType& o) const { return x == o.x && y == o.y; }
    bool operator!=(const XyType& o) const { return !(*this == o); }
};

template <class T> struct SizeType {
    T width {};
    T height {};
    bool operator==(const SizeType& o) const { return width == o.width && height == o.height; }
};

template <class T> struct RectType {
    T x {};
    T y {};
    T width {};
    T height {};
    bool operator==(const RectType& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const RectType& o) const { return !(*this == o); }
};

} // namespace qor
