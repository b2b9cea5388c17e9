#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/port_opening.h"
#include "platform/process_name.h"
#include "platform/serial_device.h"
#include "platform/tcp_serial_device.h"
#include "platform/uucp_lock.h"

namespace {

// What the latest failed opening found out beyond its code, for the reason in words.
struct OpenFailure {
  int code = kSerialOpened;
  std::string reason;
};
OpenFailure open_failure;

// What a process's name may hold to be shown as it is.
constexpr char kPlainNameCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-";

void note_failure(int code, std::string reason) {
  open_failure.code = code;
  open_failure.reason = std::move(reason);
}

int code_of_errno(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return kSerialNoSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return kSerialPermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return kSerialInUse;
    default:
      return kSerialOtherFailure;
  }
}

bool device_gone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

class TtyDevice : public SerialDevice {
 public:
  TtyDevice(int fd, std::unique_ptr<UucpLock> lock) : fd_(fd), lock_(std::move(lock)) {}
  ~TtyDevice() override {
    ioctl(fd_, TIOCNXCL);
    close(fd_);  // also drops the flock
    lock_->release();
  }

  int read_some(uint8_t* data, size_t length) override {
    ssize_t n = read(fd_, data, length);
    if (n > 0) return static_cast<int>(n);
    // With VMIN 1 an empty line reads as EAGAIN; end-of-file is a hung-up tty (a
    // pseudo-terminal whose other side closed, an adapter pulled out), which poll()
    // reports as readable for ever.
    if (n == 0) return -1;
    if (errno == EAGAIN || errno == EINTR) return 0;
    // A tty that fails with EIO has been unplugged or hung up.
    return device_gone(errno) ? -1 : 0;
  }

  int write_some(const uint8_t* data, size_t length) override {
    ssize_t n = write(fd_, data, length);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EINTR) return 0;
    return device_gone(errno) ? -1 : 0;
  }

  int output_pending() override {
    int pending = 0;
    if (ioctl(fd_, TIOCOUTQ, &pending) != 0) return 0;
    return pending;
  }

  int descriptor() const override { return fd_; }

 private:
  int fd_;
  std::unique_ptr<UucpLock> lock_;
};

// 9600 baud, 8 data bits, no parity, 1 stop bit, raw, no flow control.
bool set_line(int fd) {
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN 1 with O_NONBLOCK: an empty line reads as EAGAIN, not as end-of-file.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

void raise_modem_lines(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has no modem lines: that is fine
}

int fail_open_errno(const char* path, int error) {
  int code = code_of_errno(error);
  if (code == kSerialPermissionDenied) note_failure(code, serial_permission_advice(path));
  return code;
}

// The UUCP lock of the device; kSerialOpened, or the code why the port is not ours.
int take_uucp_lock(const char* path, UucpLock* lock) {
  UucpLockAttempt attempt = lock->take(path);
  if (attempt.result == UucpLockResult::kTaken) return kSerialOpened;
  if (attempt.result == UucpLockResult::kRefused) {
    note_failure(kSerialInUse, "refused: its lock file " + attempt.file + " is " + attempt.kind +
                                   ", not a lock file (remove it if nobody uses the port)");
    return kSerialInUse;
  }
  std::string program = process_command_name(attempt.holder);
  // The name is the other program's own choice: only plain words of it are shown.
  if (program.empty() || program.find_first_not_of(kPlainNameCharacters) != std::string::npos)
    program = "another program";
  note_failure(kSerialInUse, "in use by " + program + " (process " +
                                 std::to_string(attempt.holder) + ", lock file " + attempt.file +
                                 ")");
  return kSerialInUse;
}

std::unique_ptr<SerialDevice> open_tty(const char* path, int* code) {
  note_failure(kSerialOpened, "");
  std::string found;
  if (std::strchr(path, '/') == nullptr) {
    found = device_of_word(path);
    if (found.empty()) {
      *code = kSerialNoSuchDevice;
      note_failure(*code, std::string("no such device: neither ./") + path + " nor /dev/" + path +
                              " is one");
      return nullptr;
    }
    path = found.c_str();
  }
  auto lock = std::make_unique<UucpLock>();
  *code = take_uucp_lock(path, lock.get());
  if (*code != kSerialOpened) return nullptr;
  int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *code = fail_open_errno(path, errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    close(fd);
    *code = kSerialNotATerminal;
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *code = errno == EWOULDBLOCK ? kSerialInUse : fail_open_errno(path, errno);
    close(fd);
    return nullptr;
  }
  if (ioctl(fd, TIOCEXCL) != 0 || !set_line(fd)) {
    *code = fail_open_errno(path, errno);
    close(fd);
    return nullptr;
  }
  raise_modem_lines(fd);
  *code = kSerialOpened;
  return std::make_unique<TtyDevice>(fd, std::move(lock));
}

}  // namespace

const char* serial_open_reason(int code) {
  switch (code) {
    case kSerialNoSuchDevice:
      return "no such device";
    case kSerialPermissionDenied:
      return "permission denied";
    case kSerialInUse:
      return "in use by another program";
    case kSerialNotATerminal:
      return "not a terminal";
    case kSerialConnectionRefused:
      return "connection refused";
    case kSerialNoAnswer:
      return "no answer from the serial server";
    case kSerialBadAddress:
      return "unknown host or port (the form is tcp:HOST:PORT)";
    default:
      return "the device could not be set up";
  }
}

std::string serial_open_failure_reason(int code) {
  if (code == open_failure.code && !open_failure.reason.empty()) return open_failure.reason;
  return serial_open_reason(code);
}

namespace {

// The device names given for this run, by COM port (empty: none given).
struct SerialPortNames {
  std::array<std::string, 2> given;
};
SerialPortNames port_names;

std::string& given_name(int port_number) { return port_names.given[port_number == 2 ? 1 : 0]; }

}  // namespace

const char* default_serial_port_name(int port_number) {
  return port_number == 2 ? "/dev/ttyS1" : "/dev/ttyS0";
}

void set_serial_port_name(int port_number, const char* name) { given_name(port_number) = name; }

bool is_character_device(const char* path) {
  struct stat device;
  return stat(path, &device) == 0 && S_ISCHR(device.st_mode);
}

std::string serial_permission_advice(const char* path) {
  struct stat device;
  if (stat(path, &device) != 0) return "permission denied";
  // A group the user can join helps only when it may read and write the device; root's
  // group is joined by nobody for a serial port.
  const bool group_reads_and_writes = (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  struct group* group =
      group_reads_and_writes && device.st_gid != 0 ? getgrgid(device.st_gid) : nullptr;
  if (group && group->gr_name[0]) {
    const std::string name = group->gr_name;
    return "permission denied (join the group " + name +
           ", which may read and write it: " + "sudo usermod -aG " + name +
           " $USER, then log in again)";
  }
  struct passwd* owner = getpwuid(device.st_uid);
  const std::string user =
      owner && owner->pw_name[0] ? owner->pw_name : "user " + std::to_string(device.st_uid);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(device.st_mode & 07777));
  return "permission denied (the device belongs to " + user + ", mode " + mode +
         ", and no group may read and write it: its owner or root must change that)";
}

std::string device_of_word(const char* word) {
  for (const char* folder : {"./", "/dev/"}) {
    std::string path = std::string(folder) + word;
    if (is_character_device(path.c_str())) return path;
  }
  return "";
}

void reset_serial_port_names() {
  port_names = SerialPortNames();
  open_failure = OpenFailure();
}

const char* serial_port_name(int port_number) {
  const std::string& given = given_name(port_number);
  if (!given.empty()) return given.c_str();
  const char* name = std::getenv(port_number == 2 ? "VOK_COM2" : "VOK_COM1");
  if (name && *name) return name;
  return default_serial_port_name(port_number);
}

std::unique_ptr<SerialDevice> open_serial_port(int port_number, int* code, char* name,
                                               size_t size) {
  const char* path = serial_port_name(port_number);
  std::snprintf(name, size, "%s", path);
  if (is_tcp_port_name(path)) return open_tcp_serial(path, code);
  return open_tty(path, code);
}

std::unique_ptr<PortOpening> start_serial_port(int port_number, char* name, size_t size) {
  const char* path = serial_port_name(port_number);
  std::snprintf(name, size, "%s", path);
  if (is_tcp_port_name(path)) return start_tcp_opening(path);
  int code = kSerialOtherFailure;
  std::unique_ptr<SerialDevice> device = open_tty(path, &code);
  return finished_opening(std::move(device), code);
}
