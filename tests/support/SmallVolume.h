#pragma once
// Runs one test of the current program again inside a private mount namespace (`unshare -rm`)
// with a small tmpfs mounted at a fresh folder, for the cases that need a nearly full volume.
// The child finds the volume's path in QOR_SMALL_VOLUME and leaves a mark outside the volume, so
// that a child which ran no test at all does not pass for one that passed.
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qortest {

// The volume's path inside the child; null in the parent run.
inline const char* SmallVolume() { return std::getenv("QOR_SMALL_VOLUME"); }

// In the child: records that the test ran.
inline void MarkSmallVolumeRun()
{
    if (const char* mark = std::getenv("QOR_SMALL_VOLUME_MARK"))
        std::ofstream(mark) << "ran";
}

// The child's exit status for the test `filter` on a tmpfs of `size` (as mount's size= takes
// it), or -1 with `why` when this machine gives no namespace or no tmpfs.
inline int RunOnSmallVolume(const std::string& filter, const std::string& size, std::string& why)
{
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
        why = "unshare -rm is refused here (neither root nor user namespaces)";
        return -1;
    }
    QTemporaryDir volume, marks;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0 || !volume.isValid() || !marks.isValid()) {
        why = "no path to this program or no scratch folder";
        return -1;
    }
    const std::string mark = marks.path().toStdString() + "/ran";
    // Positional arguments carry the paths, so that no path is spliced into the shell text.
    const std::string command = "unshare -rm sh -c 'mount -t tmpfs -o size=\"$3\" none \"$0\" || exit 77; "
                                "QOR_SMALL_VOLUME=\"$0\" QOR_SMALL_VOLUME_MARK=\"$2\" exec env -u GTEST_TOTAL_SHARDS "
                                "-u GTEST_SHARD_INDEX -u GTEST_FILTER \"$1\" --gtest_filter=\"$4\"' '" +
                                volume.path().toStdString() + "' '" + self + "' '" + mark + "' '" + size + "' '" +
                                filter + "'";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (code == 77) {
        why = "tmpfs cannot be mounted in the namespace";
        return -1;
    }
    return code == 0 && !QFile::exists(QString::fromStdString(mark)) ? -3 : code;
}

} // namespace qortest
