#include "ptylink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

std::string systemError(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void makeParentDirectories(const std::string &path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

} // namespace

PtyLink::PtyLink(std::string path) : linkPath(std::move(path)) {}

PtyLink::~PtyLink()
{
    unplug();
}

bool PtyLink::plug(int baud, std::string *error)
{
    char slaveName[256] = {};
    if (openpty(&masterFd, &slaveFd, slaveName, nullptr, nullptr) != 0) {
        *error = systemError("openpty");
        masterFd = slaveFd = -1;
        return false;
    }
    fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    // Never block on a full line when the program has stopped reading.
    fcntl(masterFd, F_SETFL, fcntl(masterFd, F_GETFL) | O_NONBLOCK);
    fcntl(slaveFd, F_SETFD, FD_CLOEXEC);

    // Raw 8N1 so a client that does not configure the line still gets bytes
    // unchanged; a client that does (QSerialPort, libmodbus) sets its own.
    struct termios settings;
    tcgetattr(slaveFd, &settings);
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slaveFd, TCSANOW, &settings);
    setTtyBaud(slaveFd, baud);

    if (!publishLink(slaveName, error)) {
        unplug();
        return false;
    }
    return true;
}

// The link is replaced atomically so a reconnecting client never sees it
// missing while a new pair is published.
bool PtyLink::publishLink(const std::string &target, std::string *error)
{
    struct stat existing;
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        *error = linkPath + " exists and is not a symbolic link";
        return false;
    }
    makeParentDirectories(linkPath);
    const std::string temporary = linkPath + ".new";
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        *error = systemError("symlink");
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        *error = systemError("rename");
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void PtyLink::unplug()
{
    if (masterFd < 0)
        return;
    unlink(linkPath.c_str());
    close(slaveFd);
    close(masterFd);
    masterFd = slaveFd = -1;
}

// On Linux the termios of a pty master are those of its slave, so this is the
// rate the program opened its port with.
std::optional<int> PtyLink::farBaud() const
{
    return masterFd >= 0 ? ttyOutputBaud(masterFd) : 0;
}
