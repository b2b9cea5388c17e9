// One open serial device: a tty (a real port, a USB adapter, a pseudo-terminal) or a
// network serial server. Every call is non-blocking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The failure codes of opening a port; each is also the program's exit status when the
// link cannot be opened at start-up.
enum SerialOpenCode : int {
  kSerialOpened = 0,
  kSerialNoSuchDevice = 2,
  kSerialPermissionDenied = 3,
  kSerialInUse = 4,
  kSerialNotATerminal = 5,
  kSerialOtherFailure = 6,
};

// The reason text printed after the port-open message for a code.
const char* serial_open_reason(int code);
// The reason the latest opening that failed with code failed, in words: the text of
// serial_open_reason with what the opening found out (the process that holds the port,
// whom a device it may not open belongs to).
std::string serial_open_failure_reason(int code);

// What a device's output_pending() tells about the line, which decides how the kit hands
// it bytes (see LinePace).
enum class OutputQueue {
  // The line's own transmit queue, draining at the line's rate: a tty. A UART or a USB
  // adapter counts its bytes; a pseudo-terminal always reads 0, so its line is held by the
  // pace alone.
  kLine,
  // Bytes a network server has not acknowledged: they tell when the server has them, not
  // when its line has carried them, so the line is held by the pace alone.
  kNetwork,
  // An in-memory device that takes every byte at once and is not paced (tests only).
  kInstant,
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Reads up to length bytes; returns the count, 0 when none is waiting, -1 when the
  // device is gone (unplugged, hung up).
  virtual int read_some(uint8_t* data, size_t length) = 0;
  // Writes up to length bytes; returns the count taken (0 when the device is full),
  // -1 when the device is gone.
  virtual int write_some(const uint8_t* data, size_t length) = 0;
  // Bytes the kernel still holds for sending (0 when it cannot be told).
  virtual int output_pending() = 0;
  // What output_pending() counts.
  virtual OutputQueue output_queue() const { return OutputQueue::kLine; }
  // The descriptor to poll, or -1 for an in-memory device.
  virtual int descriptor() const = 0;
  // True when the device went away because the board refused it: a network serial
  // server whose first line said that the board is in use by another connection.
  virtual bool board_in_use() const { return false; }
};

// Opens the device that COM port `port_number` (1 or 2) names: VOK_COM1/VOK_COM2,
// else /dev/ttyS0 or /dev/ttyS1. Returns the device, or null with *code and the
// device's name in name (size bytes) filled in.
std::unique_ptr<SerialDevice> open_serial_port(int port_number, int* code, char* name, size_t size);

// The device name that COM port `port_number` uses: the one set for this run, else
// VOK_COM1/VOK_COM2, else the default.
const char* serial_port_name(int port_number);
// The name of COM port `port_number` when nothing names another: /dev/ttyS0, /dev/ttyS1.
const char* default_serial_port_name(int port_number);
// Gives COM port `port_number` the device name for this run (the device given on the
// command line), in the place of what the environment names.
void set_serial_port_name(int port_number, const char* name);
// True when path names a character device (a link to one included): a tty, a
// pseudo-terminal, a USB adapter.
bool is_character_device(const char* path);
// Why a device may not be opened, for permission denied: the group to join when a group
// other than root's may read and write it, else its owner and mode.
std::string serial_permission_advice(const char* path);
// The device a word that is neither a number nor a path names, as users name one: NAME
// in this folder (a link to the simulated board), else /dev/NAME; empty when neither is
// a character device. A port named by such a word is looked up so at every opening.
std::string device_of_word(const char* word);
// Forgets the names set with set_serial_port_name, and what the latest failed opening
// found out.
void reset_serial_port_names();
