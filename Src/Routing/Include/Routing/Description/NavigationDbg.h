#pragma once
// The navigation side of the API's debug service: one process-wide word of modifier bits, 0 at
// start. Written on the API thread only, so a plain value; the test is inline because the
// navigation asks it on its hot path.
class NavigationDbg {
public:
    NavigationDbg() = delete;

    static void SetModifiers(int value) { modifiers = value; }
    static int GetModifiers() { return modifiers; }
    // mask and the stored word share a set bit.
    static bool IsModifierSet(int mask) { return (modifiers & mask) != 0; }

private:
    static int modifiers;
};
