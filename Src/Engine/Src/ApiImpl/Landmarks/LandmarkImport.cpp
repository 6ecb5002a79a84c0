#include <Engine/ApiImpl/LandmarkStoreImpl.h>

namespace qorImpl {

// Documents are not imported yet: nothing is started.
int CLandmarkStore::ImportLandmarks(const qor::IDataBuffer &,
                                    qor::ELandmarkFileFormat,
                                    const qor::IIcon &, int,
                                    qor::Listener<qor::IProgressListener>) {
  return -4;
}

int CLandmarkStore::ImportLandmarks(const qor::IString &,
                                    qor::ELandmarkFileFormat,
                                    const qor::IIcon &, int,
                                    qor::Listener<qor::IProgressListener>) {
  return -4;
}

void CLandmarkStore::CancelImportLandmarks() { m_pImportSession.reset(); }

} // namespace qorImpl
