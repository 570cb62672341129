#pragma once

#include "transport.h"

#include <string>

// A pseudo-terminal pair standing in for the USB-RS485 adapter: the simulator
// talks on the master side, the program opens the slave side through a stable
// symbolic link.
class PtyLink : public Transport
{
public:
    explicit PtyLink(std::string linkPath);
    ~PtyLink() override;
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;

    // Opens a new pair in raw mode at the given rate and points the link at it.
    bool plug(int baud, std::string *error) override;
    // Closes the master (the program's side hangs up) and removes the link.
    void unplug() override;

    bool isPlugged() const override { return masterFd >= 0; }
    std::string address() const override { return linkPath; }
    int dataFd() const override { return masterFd; }

    std::optional<int> farBaud() const override;

private:
    bool publishLink(const std::string &target, std::string *error);

    std::string linkPath;
    int masterFd = -1;
    int slaveFd = -1; // kept open so the master never reads EIO between clients
};

// The rate of the tty behind fd as a plain integer; 0 on failure. Kept apart
// because <asm/termbits.h> and <termios.h> cannot share a translation unit.
int ttyOutputBaud(int fd);
bool setTtyBaud(int fd, int baud);
