#include "MapDescription.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace mapdemodata {

bool DemoMapDescription(const std::string& townJson, const std::vector<TCountryShape>& countries,
                        std::string& description, std::string& error)
{
    (void)countries;
    QJsonParseError parse;
    const QJsonDocument town = QJsonDocument::fromJson(QByteArray::fromStdString(townJson), &parse);
    if (!town.isObject()) {
        error = "the town's description: " + parse.errorString().toStdString();
        return false;
    }
    QJsonObject out = town.object();
    description = QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
    return true;
}

} // namespace mapdemodata
