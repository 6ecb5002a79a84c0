#pragma once
// A benchmark fixture made on first use and never destroyed: the platform goes before statics
// do, so what it opened stays open to the end, and only its folder is removed at exit.
#include <QDir>
#include <QString>

#include <cstdlib>
#include <string>

namespace qorbench {

// The one T of the process; folderOf(T) names the folder to remove at exit.
template <class T, class F> T& LastingFixture(F folderOf)
{
    static T* fixture = [&] {
        T* made = new T();
        static const std::string root = folderOf(*made);
        std::atexit([] { QDir(QString::fromStdString(root)).removeRecursively(); });
        return made;
    }();
    return *fixture;
}

} // namespace qorbench
