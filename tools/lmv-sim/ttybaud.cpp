// termios2 carries the rate as a plain integer, so rates without a B-constant
// (14400, 76800) are read and set like any other.
#include <asm/termbits.h>
#include <sys/ioctl.h>

int ttyOutputBaud(int fd)
{
    struct termios2 settings;
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return int(settings.c_ospeed);
}

bool setTtyBaud(int fd, int baud)
{
    struct termios2 settings;
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = settings.c_ospeed = unsigned(baud);
    return ioctl(fd, TCSETS2, &settings) == 0;
}
