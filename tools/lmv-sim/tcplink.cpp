#include "tcplink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TcpLink::TcpLink(int listenPort) : port(listenPort) {}

TcpLink::~TcpLink()
{
    unplug();
}

bool TcpLink::plug(int, std::string *error)
{
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // A replug rebinds the port while the dropped connection lingers in TIME_WAIT.
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof local;
    if (bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        *error = "listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        unplug();
        return false;
    }
    port = ntohs(local.sin_port);
    return true;
}

void TcpLink::unplug()
{
    closeClient();
    if (listener >= 0)
        close(listener);
    listener = -1;
}

std::string TcpLink::address() const
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

// A serial server in transparent mode serves one client; a second one is
// closed at once rather than left waiting without answers.
Transport::Arrival TcpLink::acceptClient()
{
    const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (accepted < 0)
        return Arrival::None;
    if (client >= 0) {
        close(accepted);
        return Arrival::Rejected;
    }
    client = accepted;
    // Answers go out as soon as they are written, as the server forwards
    // what the serial line gives.
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return Arrival::Connected;
}

bool TcpLink::dropIfClosed()
{
    char byte;
    const ssize_t got = recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return false;
    closeClient();
    return true;
}

void TcpLink::closeClient()
{
    if (client >= 0)
        close(client);
    client = -1;
}
