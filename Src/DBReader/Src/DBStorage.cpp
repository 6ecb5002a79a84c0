#include <DBReader/DBStorage.h>

namespace DBReader {

namespace {

IDBStorage::TCreateCallback& CreateCallback()
{
    static IDBStorage::TCreateCallback callback;
    return callback;
}

} // namespace

IDBStorage* IDBStorage::Produce(IDBStorageListener* listener)
{
    const TCreateCallback& create = CreateCallback();
    return create ? create(listener) : nullptr;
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
