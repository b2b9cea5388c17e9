// Opening a serial port may take a while: a network serial server has a name to look up
// and a connection to make. A PortOpening is such an opening under way, moved on by the
// caller's own waits, so that nothing blocks while it goes on.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/serial_device.h"
#include "platform/wait.h"

class PortOpening {
 public:
  virtual ~PortOpening() = default;
  // Moves the opening on as far as it goes without blocking; true once it is done, when
  // take() gives the device, or null with code() saying why.
  virtual bool step() = 0;
  virtual std::unique_ptr<SerialDevice> take() = 0;
  virtual int code() const = 0;
  // What a wait should watch while the opening is under way (fd -1: nothing), and the
  // milliseconds until step() is due although nothing came (its time limit; -1: none).
  virtual WaitDescriptor wait_on() const = 0;
  virtual int due_in_ms() const = 0;
};

// Starts opening the device that COM port port_number names (see open_serial_port);
// its name goes into name (size bytes) at once. A tty opens on the spot; a network
// port looks its host up in a thread of its own and connects without blocking.
std::unique_ptr<PortOpening> start_serial_port(int port_number, char* name, size_t size);

// An opening that is done from the start: device, or null with code.
std::unique_ptr<PortOpening> finished_opening(std::unique_ptr<SerialDevice> device, int code);

// Waits (in poll(), not spinning) until opening is done; an opening still under way when
// an ending signal comes gives up with kSerialNoAnswer. Returns the device, or
// null with *code set.
std::unique_ptr<SerialDevice> finish_opening(PortOpening& opening, int* code);
