#pragma once
// Resource-URL handling shared by the file layer, the file utilities and the folder listing:
// "qrc:" followed by one or more '/' at the start of a path stands for the Qt resource root ":/".
#include <Platform/Types.h>

#include <QRegularExpression>
#include <QString>

namespace pz {

// "^qrc:\/+", compiled once for the process on first use and only read afterwards.
const QRegularExpression& _QrcPrefixExpression();
// The path as a Qt string; when it begins with "qrc:/" (case-sensitive) its prefix is replaced by
// ":/", so "qrc:/a/b" and "qrc:///a/b" both give ":/a/b". A null path gives an empty string.
QString _RemoveQrcPrefixIfExists(const wchar* path);

} // namespace pz
