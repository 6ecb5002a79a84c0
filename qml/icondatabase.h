#pragma once
// The QML object "IconDatabase" (ServicesManager.iconDatabase): the rows of the SDK's icon
// database. So far it only takes the SDK's database; its rows and roles come later.
#include <QAbstractListModel>

namespace qor {
class IIconDatabase;
}

namespace Qorvane {

class IconDatabase : public QAbstractListModel {
    Q_OBJECT
public:
    // Takes the SDK's database once; none when no SDK exists.
    explicit IconDatabase(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    qor::IIconDatabase* m_database; // the SDK's, for the SDK's whole life
};

} // namespace Qorvane
