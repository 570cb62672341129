#pragma once

#include <optional>
#include <string>

// What carries the bytes between the program and the sensor: a pseudo-terminal
// standing in for the USB-RS485 adapter, or a TCP connection standing in for
// an Ethernet serial server in transparent mode.
class Transport
{
public:
    virtual ~Transport() = default;

    // Starts serving at the sensor's rate; false with *error set.
    virtual bool plug(int baud, std::string *error) = 0;
    // Takes the line away: the program sees a hang-up or a dropped connection.
    virtual void unplug() = 0;
    virtual bool isPlugged() const = 0;

    // Where the program finds the line, as printed after "ready" and "replug".
    virtual std::string address() const = 0;

    // Requests come from and answers go to this descriptor; -1 while no
    // program is connected.
    virtual int dataFd() const = 0;
    // Another descriptor to wait on (a listening socket), else -1.
    virtual int listenFd() const { return -1; }

    // What became of a connection waiting on listenFd.
    enum class Arrival { None, Connected, Rejected };
    virtual Arrival acceptClient() { return Arrival::None; }
    // Called when dataFd is readable: true, with dataFd released, when the
    // program has closed its side instead of sending.
    virtual bool dropIfClosed() { return false; }

    // The rate the program has set on its side (0 if it cannot be read), or
    // none when the line has no rate.
    virtual std::optional<int> farBaud() const = 0;
};
