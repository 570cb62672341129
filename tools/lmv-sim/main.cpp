// lmv-sim: the LMV laser distance sensor, simulated on a pseudo-terminal or
// behind a network serial server.
#include "bus.h"
#include "core/modbus/slavelist.h"
#include "ptylink.h"
#include "tcplink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Printed whole for --help, and on standard error after an option error.
const char usageText[] = R"(Usage: lmv-sim [options]
The LMV laser distance sensor as a Modbus RTU slave on a pseudo-terminal, or
behind a network serial server (--tcp).

Options:
  --link PATH               symbolic link to the port the program opens
                            (default $TMPDIR/lmv-sim/ttyLMV0, else /tmp/...)
  --tcp PORT                instead of a pseudo-terminal, serve RTU over TCP
                            like a serial server in transparent mode, on
                            127.0.0.1 only; 0 picks a free port
  --slave N                 slave address, 1-247 (default 1)
  --slaves LIST             several sensors on the one line, at the addresses
                            given as 1,2,3,4 or 1-4 (or 1-3,7); each has its
                            own registers, and its distance moves around
                            its address x 1000 + 234 mm
  --baud N                  the sensor's own baud rate (default 115200)
  --baud-needs-power-cycle  a written baud rate takes effect only after a restart
  --quiet                   print only "ready" and the answers to control lines
  --help                    show this text

The sensor serves 36 holding registers with functions 03, 06 and 16; an
address outside them is answered with exception 2, another function with
exception 1. It answers only requests to its own address that the program
sent at the sensor's own rate. A write of register 5 moves it to the new
address (1-247), a write of registers 6-7 to the new rate (one of 1200 2400
4800 9600 14400 19200 38400 57600 76800 115200), each once the reply is
out; other values are refused with exception 3.

Over TCP the raw RTU bytes travel unchanged, one client at a time; another
client is closed at once. A TCP link has no rate, so the sensor answers
whatever its own rate.

Control lines on standard input, one per line, each acknowledged with
"ok <line>" or "error <reason>". The lines from silent to set apply to every
sensor on the line; "slave N LINE" applies one of them to the sensor now at
address N alone:
  silent on|off    ignore every request / answer again
  late MS          send answers MS ms after the request (0: at once)
  twice on|off     send every answer twice / once again
  noise HEX        send these bytes just before the next answer
  corrupt-crc      the next answer carries a wrong CRC
  as-slave N|off   answers carry address N instead of the sensor's own
  exception CODE   answer the next request with exception CODE (1-10)
  short N          answer the next read with N registers fewer than asked
  flood BYTES      send BYTES random bytes once, as fast as the line takes
                   them; requests are still served meanwhile
  flood on|off     send random bytes without end / stop the flood
  drip on|off      send every answer one byte per second / at once again
  clamp REG MAX    writes store at most MAX in register REG
  set REG VALUE    put VALUE into register REG (address and rate stay);
                   the distance (2-3) moves on every read while register 4 is 1
  slave N LINE     one of the lines above for the sensor at address N only
  unplug           close the pty master: the program sees a hang-up and
                   the link disappears; over TCP close the connection and
                   stop listening, so connecting is refused
  replug           a new pty behind the same link; over TCP listen again
                   on the same port
  quit             end, as do the end of input and SIGTERM

Output, one line each:
  ready LINK       serving; LINK is tcp://127.0.0.1:PORT over TCP
  connect          a TCP client connected
  reject           another TCP client was closed, one is connected
  disconnect       the TCP client closed its connection
  rx HEX           a request arrived
  ignore WHY       it is not answered: slave N, baud N (the program's rate),
                   silent, or the framing error libmodbus reported
  refuse WHAT      a write refused with exception 3
  noise HEX, tx HEX  bytes sent
  drip HEX         an answer that leaves one byte per second
  flooded N        a flood of N bytes has been sent whole
  slave N, baud N  new address or rate, taken after the reply
  unplug, replug LINK

Without control input keep standard input open: sleep infinity | lmv-sim
)";

// Absent options keep these values; slaves starts as the single address 1.
struct Options
{
    std::string link;
    // 0 asks the TCP link for a free port; -1 means a pseudo-terminal.
    int tcpPort = -1; // none: a pseudo-terminal
    std::vector<int> slaves{1};
    int baud = 115200;
    bool baudNeedsPowerCycle = false;
    bool quiet = false;
};

// Written only by the signal handler and read by the main loop, hence volatile sig_atomic_t.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

// Set once by --quiet, before any line is printed.
bool quiet = false;

// Printed whatever the options: the ready line and the answers to control lines.
void announce(const std::string &line)
{
    // Flushed after every line, so a reader on a pipe sees each line as soon as it is printed, not
    // when a buffer fills.
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The traffic and events, one line each; left out with --quiet.
void say(const std::string &line)
{
    if (!quiet)
        announce(line);
}

std::string defaultLink()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/lmv-sim/ttyLMV0";
}

// Rejects empty text, trailing characters, overflow and values outside low..high, leaving *value
// untouched: "12x" stops at 'x', and "99999999999" sets ERANGE. strtol skips leading whitespace,
// so " 7" passes.
bool parseInt(const std::string &text, int low, int high, int *value)
{
    char *end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || parsed < low || parsed > high)
        return false;
    *value = int(parsed);
    return true;
}

// Returns -1 for anything that is not a hex digit, which parseHexBytes treats as failure.
int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "AA BB" or "AABB" to bytes; false on anything else.
bool parseHexBytes(const std::string &text, Bytes *bytes)
{
    // Spaces anywhere are dropped, so "0A FF" and "0AFF" both give the bytes 0x0A 0xFF; an odd
    // digit count fails and leaves *bytes as it was.
    std::string digits;
    for (const char c : text) {
        if (c != ' ')
            digits += c;
    }
    if (digits.empty() || digits.size() % 2 != 0)
        return false;
    Bytes parsed;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = nibble(digits[i]), low = nibble(digits[i + 1]);
        if (high < 0 || low < 0)
            return false;
        parsed.push_back(uint8_t(high << 4 | low));
    }
    *bytes = parsed;
    return true;
}

// Returns an empty text on success, else what is wrong.
std::string parseOptions(int argc, char **argv, Options *options)
{
    // The default link is filled in even when --tcp is chosen; makeTransport uses it only for a
    // pseudo-terminal.
    options->link = defaultLink();
    bool linkGiven = false;
    bool slaveGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last falls through to the unknown-or-incomplete
        // error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--baud-needs-power-cycle") {
            options->baudNeedsPowerCycle = true;
        } else if (arg == "--quiet") {
            options->quiet = true;
        } else if (arg == "--link" && hasValue) {
            options->link = argv[++i];
            linkGiven = true;
        } else if (arg == "--tcp" && hasValue) {
            if (!parseInt(argv[++i], 0, 65535, &options->tcpPort))
                return "--tcp takes a port from 0 to 65535";
        } else if (arg == "--slave" && hasValue) {
            int slave = 0;
            // A second --slave, or one after --slaves, is refused; the --slaves branch refuses the
            // reverse order.
            if (slaveGiven || !parseInt(argv[++i], 1, 247, &slave))
                return "--slave takes one address from 1 to 247, in place of --slaves";
            options->slaves = {slave};
            slaveGiven = true;
        } else if (arg == "--slaves" && hasValue) {
            const slavelist::Parsed parsed = slavelist::parse(argv[++i]);
            if (slaveGiven || parsed.fault != slavelist::Fault::None)
                return "--slaves takes addresses from 1 to 247 as 1,2,3 or 1-3, each once, in place of "
                       "--slave";
            options->slaves = parsed.slaves;
            slaveGiven = true;
        } else if (arg == "--baud" && hasValue) {
            if (!parseInt(argv[++i], 1, 4000000, &options->baud))
                return "--baud takes a rate in bits per second";
        } else {
            return "unknown or incomplete option " + arg;
        }
    }
    // Only an explicit --link conflicts with --tcp; the default link set above does not.
    if (linkGiven && options->tcpPort >= 0)
        return "--link and --tcp exclude each other";
    return std::string();
}

// Random bytes sent as fast as the line takes them, once or without end.
class Flood
{
public:
    // total keeps the requested size, so writeSome can report it once the whole burst is out.
    void start(long long bytes) { left = bytes, total = bytes, endless = false; }
    // Leaves left as it was; stop() clears both.
    void startEndless() { endless = true; }
    void stop() { left = 0, endless = false; }
    bool pending() const { return endless || left > 0; }

    // Writes what the descriptor takes now; the whole burst once it is out.
    std::optional<long long> writeSome(int fd)
    {
        // Writes until the descriptor refuses more; the main loop polls for POLLOUT and calls
        // again while pending() holds.
        while (pending()) {
            const size_t size = endless ? chunk.size() : size_t(std::min<long long>(left, chunk.size()));
            for (size_t i = 0; i < size; ++i)
                chunk[i] = uint8_t(generator());
            const ssize_t written = write(fd, chunk.data(), size);
            if (written <= 0)
                return std::nullopt; // full for now (EAGAIN), or gone
            // A flood of 100000 bytes goes out as 65536 and then 34464 bytes, or in smaller
            // partial writes, and the write that brings left to 0 returns 100000.
            if (!endless && (left -= written) == 0)
                return total;
        }
        return std::nullopt;
    }

private:
    std::array<uint8_t, 64 * 1024> chunk{};
    // A fixed seed makes the byte sequence repeat from run to run.
    std::mt19937 generator{2024};
    long long left = 0;
    long long total = 0;
    bool endless = false;
};

using Clock = std::chrono::steady_clock;

// One reply waiting in the outbox until its due time, with any noise that goes out ahead of it.
struct Outgoing
{
    Clock::time_point due;
    Bytes noise;
    Answer answer;
    // The sensor that produced the answer, which takes the new address or rate once the reply is
    // sent; it points into a station owned by bus.
    Sensor *from = nullptr;
};

// Owns the transport and the bus and runs the poll loop in run(); requests, control lines and
// timers all act on the outbox, the drip queue and the flood between polls.
class Simulator
{
public:
    // transport is declared before bus, so it is built first, in the order this list reads.
    explicit Simulator(const Options &options)
        : transport(makeTransport(options)), bus(options.slaves, options.baud, options.baudNeedsPowerCycle)
    {
    }

    int run();

private:
    static std::unique_ptr<Transport> makeTransport(const Options &options);
    bool plug();
    void takeClient();
    void serveRequest();
    Station *addressee(Sensor::Received received, const Bytes &request);
    void answer(Station &station, const Bytes &request);
    void post(Outgoing out);
    bool readControlInput();
    std::string control(const std::string &line);
    std::string lineControl(const std::string &command, const std::string &first, bool *done);
    static std::string stationControl(const std::string &line, Station &station);
    static void applyFaults(Faults &faults, Bytes &frame, uint8_t requestFunction);
    void sendDue();
    void dripDue();
    void queue(const char *label, const Bytes &bytes);
    void send(const char *label, const Bytes &bytes);
    int pollTimeoutMs() const;

    std::unique_ptr<Transport> transport;
    Bus bus;
    bool drip = false;
    std::deque<Outgoing> outbox;
    Flood flood;
    std::deque<uint8_t> dripping;
    Clock::time_point nextDrip;
    std::string pendingInput;
    bool quitRequested = false;
};

std::unique_ptr<Transport> Simulator::makeTransport(const Options &options)
{
    if (options.tcpPort >= 0)
        return std::make_unique<TcpLink>(options.tcpPort);
    return std::make_unique<PtyLink>(options.link);
}

// Opens the pty or the TCP listener at the first sensor's rate and hands the data descriptor to
// every sensor; it is used at start and on replug, and failure is reported on standard error.
bool Simulator::plug()
{
    std::string error;
    if (!transport->plug(bus.first().sensor.baud(), &error)) {
        std::fprintf(stderr, "lmv-sim: %s\n", error.c_str());
        return false;
    }
    bus.attach(transport->dataFd());
    return true;
}

void Simulator::takeClient()
{
    // A newly connected client's descriptor replaces the one the sensors read and write.
    switch (transport->acceptClient()) {
    case Transport::Arrival::Connected:
        bus.attach(transport->dataFd());
        say("connect");
        return;
    case Transport::Arrival::Rejected:
        say("reject");
        return;
    case Transport::Arrival::None:
        return;
    }
}

int Simulator::run()
{
    // Exit status 1 when the link cannot be opened; 2 is kept for option errors in main.
    if (!plug())
        return 1;
    // Announced even with --quiet, since SimProcess::start waits for this line.
    announce("ready " + transport->address());

    // The stop signals are only let through while waiting in ppoll(), so a
    // signal never slips in between the check and the wait.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    // waiting receives the mask in force before the block, so removing the two signals from it
    // gives ppoll a mask under which only they are let through.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);

    while (!stopRequested && !quitRequested) {
        // ppoll() skips a negative descriptor: no pty, no client, no listener.
        const short dataEvents = short(POLLIN | (flood.pending() ? POLLOUT : 0));
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0},
                         {transport->dataFd(), dataEvents, 0},
                         {transport->listenFd(), POLLIN, 0}};
        const int timeoutMs = pollTimeoutMs();
        // For example, 1500 ms becomes {1 s, 500000000 ns}.
        timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
        // A null timeout waits without limit when nothing is due; the signal mask is swapped in
        // only for the duration of the call.
        const int ready = ppoll(fds, 3, timeoutMs < 0 ? nullptr : &timeout, &waiting);
        // EINTR is how a stop signal arrives; the loop condition then sees stopRequested.
        if (ready < 0 && errno != EINTR) {
            std::perror("lmv-sim: ppoll");
            return 1;
        }
        // POLLHUP counts because a closed standard input may report only that; readControlInput
        // then returns false and the loop ends with status 0.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP)) && !readControlInput())
            break;
        // A control line may have unplugged meanwhile.
        if (ready > 0 && (fds[1].revents & POLLIN) && fds[1].fd == transport->dataFd())
            serveRequest();
        // Comparing with the current descriptor skips a listener that a control line has just
        // closed.
        if (ready > 0 && (fds[2].revents & POLLIN) && fds[2].fd == transport->listenFd())
            takeClient();
        // The flood writes only when the poll reported room, and "flooded" is printed once a
        // counted burst completes.
        if (ready > 0 && (fds[1].revents & POLLOUT) && fds[1].fd == transport->dataFd()) {
            if (const std::optional<long long> sent = flood.writeSome(transport->dataFd()))
                say("flooded " + std::to_string(*sent));
        }
        // Queued answers and drips are checked on every pass, including the timeout wake-ups that
        // pollTimeoutMs arranges.
        sendDue();
        dripDue();
    }
    return 0;
}

int Simulator::pollTimeoutMs() const
{
    // -1 means nothing is queued, so ppoll may wait for input alone.
    if (outbox.empty() && dripping.empty())
        return -1;
    Clock::time_point due = dripping.empty() ? outbox.front().due : nextDrip;
    if (!outbox.empty())
        due = std::min(due, outbox.front().due);
    // An overdue item gives 0; truncation to whole milliseconds can also give 0 just before the
    // due time, so the loop may poll again at once until the item is due.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
    return std::max(0, int(wait.count()));
}

void Simulator::serveRequest()
{
    // When the transport reports the connection closed, the replies, drips and flood meant for it
    // are dropped, so none of them reach a later client.
    if (transport->dropIfClosed()) {
        outbox.clear();
        dripping.clear();
        flood.stop();
        say("disconnect");
        return;
    }
    Bytes request;
    std::string why;
    // Only the first sensor reads the line; its result tells whether the request was broken, for
    // itself, or for another address.
    const Sensor::Received received = bus.first().sensor.receive(&request, &why);
    if (received == Sensor::Received::Broken) {
        say("ignore " + why);
        return;
    }
    // Printed before the request is addressed, so requests() also lists requests that are then
    // ignored.
    say("rx " + hexText(request));
    if (Station *station = addressee(received, request))
        answer(*station, request);
}

// The first sensor's libmodbus checked a request to its own address; one to
// another address it only framed, so its CRC is checked here.
Station *Simulator::addressee(Sensor::Received received, const Bytes &request)
{
    if (received == Sensor::Received::Request)
        return &bus.first();
    // The first byte of a request is the slave address; bus.at looks it up among the addresses the
    // sensors hold now.
    Station *station = bus.at(request[0]);
    if (!station)
        say("ignore slave " + std::to_string(request[0]));
    else if (!crcHolds(request))
        say("ignore Invalid CRC");
    else
        return station;
    return nullptr;
}

void Simulator::answer(Station &station, const Bytes &request)
{
    Sensor &sensor = station.sensor;
    Faults &faults = station.faults;
    // When the transport knows the program's rate, a rate different from the sensor's leaves the
    // request unanswered.
    const std::optional<int> programBaud = transport->farBaud();
    if (programBaud && *programBaud != sensor.baud()) {
        say("ignore baud " + std::to_string(*programBaud));
        return;
    }
    if (faults.silent) {
        say("ignore silent");
        return;
    }
    // A pending exception code answers this one request in place of the normal reply, and exchange
    // resets it to 0.
    Answer answer = faults.exceptionCode
                        ? sensor.answerException(request, std::exchange(faults.exceptionCode, 0))
                        : sensor.answer(request);
    for (const std::string &note : answer.notes)
        say(note);
    // With no frame nothing is queued, and the one-shot noise, CRC and short faults stay for the
    // next reply.
    if (answer.frame.empty())
        return;
    // Faults are applied before the copy is made, so a reply sent twice repeats the altered bytes;
    // the copy carries only the frame, so an address or rate change happens once.
    applyFaults(faults, answer.frame, request[1]);
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(faults.lateMs);
    Answer copy;
    copy.frame = answer.frame;
    post({due, std::move(faults.noise), std::move(answer), &sensor});
    // A moved-from vector is in an unspecified state; clearing it makes sure the one-shot noise is
    // gone.
    faults.noise.clear();
    // The copy has the same due time, and post() puts it after the original, so the two leave back
    // to back.
    if (faults.twice)
        post({due, Bytes(), copy, &sensor});
}

// Answers leave in the order they fall due: a late sensor's answer does not
// hold up the next sensor's.
void Simulator::post(Outgoing out)
{
    // upper_bound places the new reply after every reply due at the same time or earlier. If
    // sensor 1, late by 100 ms, posts first and sensor 2, with no delay, posts next, sensor 2's
    // reply leaves first.
    const auto later =
        std::upper_bound(outbox.begin(), outbox.end(), out.due,
                         [](Clock::time_point due, const Outgoing &queued) { return due < queued.due; });
    outbox.insert(later, std::move(out));
}

void Simulator::applyFaults(Faults &faults, Bytes &frame, uint8_t requestFunction)
{
    // Only a read answered normally is shortened; an exception reply to a read carries function
    // 0x83 and is left whole.
    if (faults.shortBy > 0 && requestFunction == 0x03 && frame[1] == 0x03) {
        const int byteCount = frame[2];
        // A byte count of 8 (four registers) shortened by 1 keeps 6, and shortened by 10 keeps 0;
        // shortBy is reset to 0 either way.
        const int kept = std::max(0, byteCount - 2 * std::exchange(faults.shortBy, 0));
        frame[2] = uint8_t(kept);
        // The address, function and count bytes, then the kept data, then two CRC bytes: 3 + 6 + 2
        // = 11 in the example above.
        frame.resize(size_t(3 + kept + 2));
        replaceCrc(frame);
    }
    // Unlike the one-shot faults, asSlave stays in force until it is turned off.
    if (faults.asSlave) {
        frame[0] = uint8_t(faults.asSlave);
        replaceCrc(frame);
    }
    // This comes last, so the CRC recomputed above does not undo the corruption; flipping every
    // bit of the final byte changes it in every case.
    if (std::exchange(faults.corruptCrc, false))
        frame.back() ^= 0xFF;
}

void Simulator::sendDue()
{
    // Every reply that is already due leaves in this pass, in outbox order.
    while (!outbox.empty() && outbox.front().due <= Clock::now()) {
        const Outgoing out = std::move(outbox.front());
        outbox.pop_front();
        if (!out.noise.empty())
            queue("noise", out.noise);
        queue("tx", out.answer.frame);
        // The new address or rate is taken only after the reply has been written or, while
        // dripping, queued.
        if (out.answer.newSlave) {
            out.from->setSlave(out.answer.newSlave);
            say("slave " + std::to_string(out.answer.newSlave));
        }
        if (out.answer.newBaud) {
            out.from->setBaud(out.answer.newBaud);
            say("baud " + std::to_string(out.answer.newBaud));
        }
    }
}

// While dripping, the bytes join the queue that leaves one byte per second,
// the first a second from now when the queue was empty.
void Simulator::queue(const char *label, const Bytes &bytes)
{
    if (!drip) {
        send(label, bytes);
        return;
    }
    // A new burst starts its schedule one second from now; bytes added to a queue that is already
    // running keep the existing schedule.
    if (dripping.empty())
        nextDrip = Clock::now() + std::chrono::seconds(1);
    dripping.insert(dripping.end(), bytes.begin(), bytes.end());
    // Printed when the bytes are queued, not as each byte leaves, and no tx line follows for them.
    say(std::string("drip ") + hexText(bytes));
}

void Simulator::dripDue()
{
    // With no descriptor the byte keeps waiting; unplug and disconnect clear the queue in any
    // case.
    if (dripping.empty() || nextDrip > Clock::now() || transport->dataFd() < 0)
        return;
    const uint8_t byte = dripping.front();
    dripping.pop_front();
    if (write(transport->dataFd(), &byte, 1) != 1)
        say(std::string("ignore write: ") + std::strerror(errno));
    // Stepping from the schedule rather than from now keeps the one-second cadence; if the loop
    // falls behind, pollTimeoutMs returns 0 until it catches up.
    nextDrip += std::chrono::seconds(1);
}

void Simulator::send(const char *label, const Bytes &bytes)
{
    // Repeats partial writes until every byte is out; any failure other than EINTR gives up,
    // prints why, and prints no tx line.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(transport->dataFd(), bytes.data() + done, bytes.size() - done);
        if (written <= 0 && errno != EINTR) {
            say(std::string("ignore write: ") + std::strerror(errno));
            return;
        }
        done += size_t(std::max<ssize_t>(written, 0));
    }
    say(std::string(label) + " " + hexText(bytes));
}

// False at the end of input.
bool Simulator::readControlInput()
{
    char chunk[4096];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    // End of input and read errors end the run; only an interrupted read returns true, so that
    // reading is tried again.
    if (got <= 0)
        return got < 0 && errno == EINTR;
    pendingInput.append(chunk, size_t(got));
    size_t newline;
    // After quit, the remaining lines stay unread in pendingInput.
    while ((newline = pendingInput.find('\n')) != std::string::npos && !quitRequested) {
        std::string line = pendingInput.substr(0, newline);
        pendingInput.erase(0, newline + 1);
        // A CR before the newline is dropped, so CRLF input is accepted and echoed without it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines get no acknowledgement.
        if (line.empty())
            continue;
        const std::string error = control(line);
        // Each line gets one answer, which SimProcess::send waits for: "ok late 50", or "error no
        // register 99".
        announce(error.empty() ? "ok " + line : "error " + error);
    }
    return true;
}

// A line for the whole line first, else one for every sensor, or for one
// after "slave N".
std::string Simulator::control(const std::string &line)
{
    std::istringstream words(line);
    std::string command, first;
    // Only the first two words are read here; stationControl reads the whole line again itself.
    words >> command >> first;
    bool done = false;
    const std::string lineError = lineControl(command, first, &done);
    if (done)
        return lineError;
    // Checked after lineControl, so "slave" lines never reach the loop below: "slave 2 late 50"
    // applies "late 50" to the station now at address 2.
    if (command == "slave") {
        int address = 0;
        // A malformed address and an address with no sensor get the same reply.
        Station *station = parseInt(first, 1, 247, &address) ? bus.at(address) : nullptr;
        if (!station)
            return "no sensor at address " + first;
        std::string rest;
        // std::ws skips the spaces after the address, so rest starts at the command.
        std::getline(words >> std::ws, rest);
        return stationControl(rest, *station);
    }
    // Every sensor takes a line alike, so a bad one fails at the first.
    for (const std::unique_ptr<Station> &station : bus.all()) {
        const std::string error = stationControl(line, *station);
        if (!error.empty())
            return error;
    }
    return std::string();
}

// The lines about the line itself rather than a sensor; *done when it is one.
std::string Simulator::lineControl(const std::string &command, const std::string &first, bool *done)
{
    *done = true;
    int a = 0;
    if (command == "flood" && (first == "on" || first == "off")) {
        if (first == "on")
            flood.startEndless();
        else
            flood.stop();
    } else if (command == "flood" && parseInt(first, 1, 1000000000, &a)) {
        flood.start(a);
    } else if (command == "drip" && (first == "on" || first == "off")) {
        drip = first == "on";
        // Turning drip off discards the bytes still waiting to drip.
        if (!drip)
            dripping.clear();
    } else if (command == "unplug" && transport->isPlugged()) {
        // Queued replies, drips and the flood belong to the closed link, so they are dropped.
        transport->unplug();
        outbox.clear();
        dripping.clear();
        flood.stop();
        say("unplug");
    } else if (command == "replug" && !transport->isPlugged()) {
        // Reopens at the first sensor's current rate, which a written rate may have changed.
        if (!plug())
            return "replug failed";
        say("replug " + transport->address());
    } else if (command == "quit") {
        // The main loop ends after this line has been acknowledged.
        quitRequested = true;
    } else {
        *done = false;
    }
    return std::string();
}

std::string Simulator::stationControl(const std::string &line, Station &station)
{
    std::istringstream words(line);
    std::string command, first, second;
    words >> command >> first >> second;
    Faults &faults = station.faults;
    int a = 0, b = 0;
    if (command == "silent" && (first == "on" || first == "off")) {
        faults.silent = first == "on";
    } else if (command == "late" && parseInt(first, 0, 60000, &a)) {
        faults.lateMs = a;
    } else if (command == "twice" && (first == "on" || first == "off")) {
        faults.twice = first == "on";
    } else if (command == "noise") {
        // The hex is taken from after the first space, so spaced bytes such as "noise 0A FF"
        // survive the word split.
        if (!parseHexBytes(line.substr(line.find(' ') + 1), &faults.noise))
            return "noise takes bytes in hex";
    } else if (command == "corrupt-crc") {
        faults.corruptCrc = true;
    } else if (command == "as-slave" && first == "off") {
        faults.asSlave = 0;
    } else if (command == "as-slave" && parseInt(first, 0, 255, &a)) {
        faults.asSlave = a;
    } else if (command == "exception" && parseInt(first, 1, MODBUS_EXCEPTION_MAX - 1, &a)) {
        faults.exceptionCode = a;
    } else if (command == "short" && parseInt(first, 1, 125, &a)) {
        faults.shortBy = a;
    } else if (command == "clamp" && parseInt(first, 0, 0xFFFF, &a) && parseInt(second, 0, 0xFFFF, &b)) {
        // clamp and set fail with "no register" when the sensor has no such register.
        if (!station.sensor.clamp(a, b))
            return "no register " + first;
    } else if (command == "set" && parseInt(first, 0, 0xFFFF, &a) && parseInt(second, 0, 0xFFFF, &b)) {
        if (!station.sensor.setRegister(a, b))
            return "no register " + first;
    } else {
        // Any unknown command or bad argument ends here, with the whole line quoted.
        return "cannot do: " + line;
    }
    return std::string();
}

} // namespace

int main(int argc, char **argv)
{
    // --help is looked for before parsing, so it wins even among bad options.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usageText, stdout);
            return 0;
        }
    }
    Options options;
    const std::string error = parseOptions(argc, argv, &options);
    if (!error.empty()) {
        std::fprintf(stderr, "lmv-sim: %s\n\n%s", error.c_str(), usageText);
        // Status 2 marks a usage error.
        return 2;
    }
    // Set before the simulator prints anything.
    quiet = options.quiet;

    struct sigaction stop = {};
    stop.sa_handler = requestStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    // A write to a TCP client that has gone fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    Simulator simulator(options);
    return simulator.run();
}
