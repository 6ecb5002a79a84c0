#include <Sphere/SceneView.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/DecStat.h>
#include <Sphere/MainController.h>
#include <Sphere/StyleFile.h>

int SceneView::SetStyleFromProtoFile(const char16_t* path, bool pathIsFinal, unsigned long* styleId)
{
    pz::BuffBinFile file;
    if (!CStyleFile::OpenFile(path, pathIsFinal, file))
        return -3;
    return SetStyleFromStream(file, styleId);
}

int SceneView::SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId)
{
    if (length < 0)
        return -1;
    pz::BinMem in(const_cast<unsigned char*>(data), static_cast<unsigned long>(data ? length : 0), false);
    return SetStyleFromStream(in, styleId);
}

void SceneView::ReadProto(const char16_t* path, pz::Stream* stream)
{
    (void)path;
    ReadProto(stream);
}

int SceneView::ReadProto(pz::Stream* stream)
{
    return CStyleFile::Decode(stream, m_StyleContainer, PZ_FUNC_NAME);
}

int SceneView::SetStyleFromStream(pz::Stream& stream, unsigned long* styleId)
{
    if (styleId && !CStyleFile::ReadStyleId(stream, *styleId))
        return -1;
    CStyleFile::SeekToStruct(stream);
    // A style that did not decode whole has no root: there is nothing to hand on, and the caller
    // must not take the load for a success.
    if (ReadProto(&stream) != pz::eDone)
        return -1;
    IStyleContainer* root = m_StyleContainer->GetStyleAtId(0);
    MainController::SetSourcesFromStyle(root ? root->GetStyleAtId(1) : nullptr);
    ClearLabelsList();
    InitStyle(root);
    SetForceRedrawFlag();
    return 0;
}
