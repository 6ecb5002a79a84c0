/*
 * Hands out storage objects through one callback slot shared by the whole process: Produce calls
 * the callback while one is set and otherwise creates a CDBStorage_Client, so setting or removing
 * it affects later calls only.
 */
#include <DBReader/DBStorage.h>
#include <DBReader/Storage/Client/StorageClient.h>

namespace DBReader {

namespace {

IDBStorage::TCreateCallback& CreateCallback()
{
    // Built on the first call, so it is ready even for callers that run during static
    // initialisation.
    static IDBStorage::TCreateCallback callback;
    return callback;
}

} // namespace

IDBStorage* IDBStorage::Produce(IDBStorageListener* listener)
{
    const TCreateCallback& create = CreateCallback();
    if (create)
        return create(listener);
    return new CDBStorage_Client(listener);
}

void IDBStorage::SetCreateCallback(const TCreateCallback& callback)
{
    CreateCallback() = callback;
}

void IDBStorage::RemoveCreateCallback()
{
    CreateCallback() = nullptr;
}

} // namespace DBReader
