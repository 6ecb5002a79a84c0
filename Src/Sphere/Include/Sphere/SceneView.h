#pragma once
// Stand-in for the scene view of the scene layer until it lands here: so far only its map style,
// loaded from a style file or buffer into the view's style holder and handed on. The view's
// labeller, scene and frame flags are not here yet: ClearLabelsList, InitStyle and
// SetForceRedrawFlag stand for them and do nothing; their owner replaces the bodies in this file.
#include <Platform/STL/shared_ptr.h>
#include <Sphere/StyleContainer.h>

namespace pz {
class Stream;
}

class SceneView {
public:
    virtual ~SceneView() = default;

    // Loads a style file: 0 on success; -3 when the file cannot be opened; -1 when a style id is
    // asked for and the header cannot be read (the current style stays), or when the style does
    // not decode completely (the view is then left without a style root and nothing is handed on).
    virtual int SetStyleFromProtoFile(const char16_t* path, bool pathIsFinal, unsigned long* styleId);
    // The same over the caller's bytes, which are not copied: 0 or -1.
    virtual int SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId);
    // Replaces the style holder by a new one decoded from the stream at its position (the path is
    // not used); a null stream leaves the new holder empty.
    void ReadProto(const char16_t* path, pz::Stream* stream);

    // The style holder, whose child 0 is the style root; null before the first load.
    IStyleContainer* GetStyleContainer() const { return m_StyleContainer.get(); }
    pz::shared_ptr<CStyleContainer> GetCStyleContainer() const { return m_StyleContainer; }

    // The view is drawn again at the next frame.
    virtual void SetForceRedrawFlag() {}

protected:
    // The view's labeller empties its label list.
    virtual void ClearLabelsList() {}
    // The scene takes the new style root for this view.
    virtual void InitStyle(IStyleContainer* root) { (void)root; }

private:
    // From the header on: the identifier when asked for, the struct at 64, the hand-offs.
    int SetStyleFromStream(pz::Stream& stream, unsigned long* styleId);
    // ReadProto's decode with its result (pz::eDone when the struct decoded whole): the loaders
    // decode through it, so that a failure is logged under ReadProto's name whichever loader ran.
    int ReadProto(pz::Stream* stream);

    pz::shared_ptr<CStyleContainer> m_StyleContainer;
};
