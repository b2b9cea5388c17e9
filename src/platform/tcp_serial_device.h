// A serial line reached over the network: a serial server (ser2net and the like) that
// passes the bytes of its port on a TCP connection unchanged, in raw mode.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/serial_device.h"

class PortOpening;
struct addrinfo;

// The failure codes of opening a network port, beside those of SerialOpenCode; each is
// also the program's exit status when the link cannot be opened at start-up.
enum TcpOpenCode : int {
  kSerialConnectionRefused = 7,
  kSerialNoAnswer = 8,
  kSerialBadAddress = 9,
};

// How long a connection attempt may wait for the server's answer, and how long the look-
// up of the server's name may take before it.
constexpr int kTcpConnectMs = 2000;
constexpr int kTcpLookUpMs = 5000;

// True when name asks for a network port: it begins with "tcp:".
bool is_tcp_port_name(const char* name);

// Cuts "tcp:HOST:PORT" (HOST may be "[v6 address]") into host and port, each buffer of
// size bytes; false when the name has no host or no port, or a part does not fit.
bool parse_tcp_port_name(const char* name, char* host, char* port, size_t size);

// Looks a host up as getaddrinfo does (stream sockets of any family): 0 and *addresses,
// or a getaddrinfo error.
using TcpResolver = int (*)(const char* host, const char* port, struct addrinfo** addresses);

// Starts connecting to the server that name ("tcp:HOST:PORT") gives, without blocking: a
// host written as numbers is connected to at once, a name is first looked up by resolve
// (getaddrinfo when null) in a thread of its own, for at most kTcpLookUpMs. Each address
// is then tried in turn, all of them within kTcpConnectMs.
std::unique_ptr<PortOpening> start_tcp_opening(const char* name, TcpResolver resolve = nullptr);

// As start_tcp_opening, waiting until it is done (less when the program is asked to end);
// returns the device, or null with *code set.
std::unique_ptr<SerialDevice> open_tcp_serial(const char* name, int* code);
