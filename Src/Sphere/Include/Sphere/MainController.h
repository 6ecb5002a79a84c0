#pragma once
// Stand-in for the sphere render controller of the scene layer until it lands here: no scene can
// be rendered yet, so none is produced, and the data providers take no sources from a style yet.
// Its owner replaces the bodies in this file.
#include <Platform/STL/shared_ptr.h>

class IStyleContainer;

class MainController {
public:
    virtual ~MainController() = default;
    // A new shared controller; empty on failure.
    static pz::shared_ptr<MainController> Produce() { return pz::shared_ptr<MainController>(); }

    // The source set-up of a new style: the style's source list (child 1 of its root) is meant to
    // register its imagery sources with the data providers. Nothing is registered yet; a host or a
    // test may set a procedure in its place (null removes it).
    using TSourcesFromStyle = void (*)(IStyleContainer* sources);
    static void SetSourcesFromStyle(IStyleContainer* sources)
    {
        if (TSourcesFromStyle proc = SourcesFromStyleProc())
            proc(sources);
    }
    static void SetSourcesFromStyleProc(TSourcesFromStyle proc) { SourcesFromStyleProc() = proc; }

private:
    static TSourcesFromStyle& SourcesFromStyleProc()
    {
        static TSourcesFromStyle proc = nullptr;
        return proc;
    }
};
