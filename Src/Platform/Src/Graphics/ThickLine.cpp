#include <Platform/Graphics/ThickLine.h>
#include <Platform/Utils/PlatformThreadData.h>

namespace pz {

bool _PThickLineEngine::InitCoreData(_PThickLineCoreData* data)
{
    Platform::PThreadData* self = Platform::GetThreadDataPtr(false);
    if (self && self->m_pWorkBuff) {
        unsigned char* buff = static_cast<unsigned char*>(self->m_pWorkBuff);
        data->m_pScratch[0] = buff;
        data->m_pScratch[1] = buff + self->m_nWorkBuffSize / 2;
    }
    if (data->m_Scratch.size() < 1024)
        data->m_Scratch.resize(1024);
    return data->m_Scratch.size() >= 1024;
}

void _PThickLineEngine::EmptyCoreData(_PThickLineCoreData* data)
{
    vector<unsigned char>().swap(data->m_Scratch);
}

} // namespace pz
