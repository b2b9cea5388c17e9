// The seams through which the program reaches the world. main() puts the real ones in
// place; tests put fakes in their place.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/clock.h"
#include "platform/console_sink.h"
#include "platform/key_source.h"
#include "platform/program_runner.h"
#include "platform/serial_device.h"

using SerialPortOpener = std::unique_ptr<SerialDevice> (*)(int port_number, int* code, char* name,
                                                           size_t size);

class PortOpening;
// Starts opening COM port port_number without blocking (null: open_port is used, and the
// opening is done at once).
using SerialPortStarter = std::unique_ptr<PortOpening> (*)(int port_number, char* name,
                                                           size_t size);

struct Seams {
  KeySource* keys = nullptr;
  ConsoleSink* console = nullptr;
  Clock* clock = nullptr;
  ProgramRunner* runner = nullptr;
  SerialPortOpener open_port = nullptr;
  SerialPortStarter start_port = nullptr;
};

// The seams in force.
Seams& seams();
