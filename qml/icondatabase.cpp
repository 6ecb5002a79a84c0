/*
 * Takes the SDK's icon database if an SDK exists, and presents an empty list model without rows or
 * data.
 */
#include "icondatabase.h"

#include <API/Sdk.h>

namespace Qorvane {

IconDatabase::IconDatabase(QObject* parent)
    : QAbstractListModel(parent), m_database(qor::SDKPtr ? qor::SDKPtr->IconDatabase() : nullptr)
{
}

int IconDatabase::rowCount(const QModelIndex&) const
{
    return 0;
}

QVariant IconDatabase::data(const QModelIndex&, int) const
{
    return QVariant();
}

} // namespace Qorvane
