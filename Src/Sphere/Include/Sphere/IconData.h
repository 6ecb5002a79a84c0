#pragma once
// The icon blobs of a style by icon id, over its icons container (the root's child 98). Made
// when a style is applied and replaced with the next one; the container is not owned.
#include <Platform/IO/MemStream.h>

class IStyleContainer;

class IconData {
public:
    explicit IconData(IStyleContainer* icons) : m_icons(icons) {}
    // Copies the icon's blob into out, positioned at its start; false with out untouched when
    // there is no icons container, no such icon or no blob, or when out cannot hold the blob (a
    // fixed buffer too small, or no memory).
    bool GetIconData(unsigned int id, pz::BinMem& out) const;

private:
    IStyleContainer* m_icons;
};
