#pragma once

#include "transport.h"

// A TCP server standing in for an Ethernet serial server in transparent mode:
// the RTU bytes travel unchanged over the connection, one client at a time,
// and there is no rate. It listens on the loopback address only, so nothing
// outside this machine can reach it.
class TcpLink : public Transport
{
public:
    // Port 0 lets the system pick a free one, which replugging then keeps.
    explicit TcpLink(int port);
    ~TcpLink() override;
    TcpLink(const TcpLink &) = delete;
    TcpLink &operator=(const TcpLink &) = delete;

    // Listens; the rate is not used.
    bool plug(int baud, std::string *error) override;
    // Closes the connection and stops listening, so new connections are
    // refused until the next plug.
    void unplug() override;
    bool isPlugged() const override { return listener >= 0; }

    std::string address() const override;
    int dataFd() const override { return client; }
    int listenFd() const override { return listener; }
    std::optional<int> farBaud() const override { return std::nullopt; }

    Arrival acceptClient() override;
    bool dropIfClosed() override;

private:
    void closeClient();

    int port;
    int listener = -1;
    int client = -1;
};
