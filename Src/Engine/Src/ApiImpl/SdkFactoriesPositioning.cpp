// The SDK's factories of the positioning and recorder API: the position service, recorders,
// records folders, log metadata and the data sources.
#include "SdkFactories.h"

#include <API/List.h>
#include <APIExtensions/Recorder.h>
#include <APIExtensions/RecordsFolder.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::IRecorder*& out, std::shared_ptr<qor::RecorderConfiguration> configuration)
{
    return RecorderImpl::Produce(out, std::move(configuration));
}
int CSdk::Produce(qor::ILogMetadata*& out, const qor::String& path) { return RecordsFolderImpl::ProduceMeta(out, path); }
int CSdk::Produce(qor::IRecordsFolder*& out, const qor::String& folder)
{
    return RecordsFolderImpl::Produce(out, folder);
}

int CSdk::Produce(qor::IPositionService*& out) { return Made(out, SDK::GetPositionService()); }

namespace sdk_factories_positioning {
// The producer's source goes into the caller's shared pointer (releasing what it held) and, as a
// plain pointer, into out; its result is handed on.
int Source(qor::sense::IDataSource*& out, TDataSourcePtr& shared, int result, TDataSourcePtr made)
{
    shared = std::move(made);
    out = shared.get();
    return result;
}
} // namespace sdk_factories_positioning

int CSdk::Produce(qor::sense::IDataSource*& out, std::shared_ptr<qor::sense::IDataSource>& shared, bool live)
{
    TDataSourcePtr made;
    const int result = live ? SenseDataSource::ProduceLiveDS(made) : SenseDataSource::ProduceDummy(made);
    return sdk_factories_positioning::Source(out, shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IDataSource*& out, const qor::String& path,
                  std::shared_ptr<qor::sense::IDataSource>& shared)
{
    TDataSourcePtr made;
    const int result = SenseDataSource::ProduceLogDS(made, path);
    return sdk_factories_positioning::Source(out, shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IDataSource*& out, const qor::Route& route,
                  std::shared_ptr<qor::sense::IDataSource>& shared)
{
    TDataSourcePtr made;
    const int result = SenseDataSource::ProduceSimulationDS(made, route);
    return sdk_factories_positioning::Source(out, shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IDataSource*& out, std::shared_ptr<qor::sense::IDataSource> source,
                  std::shared_ptr<qor::sense::IDataSource>& shared)
{
    TDataSourcePtr made;
    const int result = SenseDataSource::ProduceExternalDS(made, std::move(source));
    return sdk_factories_positioning::Source(out, shared, result, std::move(made));
}
int CSdk::Produce(qor::sense::IDataSource*& out, const qor::IList<qor::sense::EDataType>& types,
                  std::shared_ptr<qor::sense::IDataSource>& shared)
{
    using TTypes = qor::List<qor::sense::EDataType>;
    // The default list when no copy can be made.
    qor::IList<qor::sense::EDataType>* made = qor::ApiFactory<qor::IList<qor::sense::EDataType>>(types);
    const TTypes copy = made ? TTypes(made, qor::AdoptTag{}) : TTypes();
    return Produce(out, ExternalDataSource::produce(copy), shared);
}

} // namespace qorImpl
