#pragma once
// What a touch controller asks of its view: every gesture threshold is in millimetres on the
// screen, and only the view knows its density.

class IViewTouchController {
public:
    virtual ~IViewTouchController() = default;
    // Pixels for a length on the screen (the scene view rounds half away from zero).
    virtual int mm2pix(double millimetres) const = 0;
    virtual double pix2mm(int pixels) const = 0;
};
