// The program's operations on the serial link to the EVM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_kit.h"

// Opens the link on comm_port_number unless evm_port exists, then sends CR. When the
// port cannot be opened the program ends: "\n Port didn't open, code %d." and a line
// naming the device and the reason, with the code as exit status. The opening after a
// link_close (around another program's run) does not end the program: a device that
// does not open then leaves the link lost (LinkHealth::kLost) for the link watch.
void link_open();
// Opens the link as link_open does, but never ends the program: kSerialOpened, or the
// code why the port did not open (link_device_name() names it).
int link_try_open();
// Why the latest opening failed with code, in words (the holder of a lock, the group
// to join for a permission fault).
std::string link_open_failure(int code);
// Clears link_is_open and releases the port.
void link_close();
// The name of the device of the latest opening or attempt (VOK_COM1, /dev/ttyS0, ...).
const char* link_device_name();
// Forgets the device name, a pending reopening and a loss (start of a run, and tests);
// evm_port and link_is_open are reset with the program-wide state.
void reset_link_state();

// A link whose device goes away: kUp while the device is there (or the link is closed),
// kLost once the device has reported that it is gone, kDown after link_go_down, until
// the link is opened again or closed.
enum class LinkHealth { kUp, kLost, kDown };
LinkHealth link_health();
// Closes the device of a lost link and counts it down: evm_port stays, with no device
// behind it (device_lost() is true), link_is_open stays 1, every byte sent is dropped
// and rings the bell (at most once per link_begin_pass), and a try at reopening is due
// in about a second.
void link_go_down();
// Moves the reopening of a link that is down on, without blocking: a try at opening its
// device starts about once a second, and one under way (a network server that has not
// answered yet) is looked at again. True once the new port is evm_port, the link is up
// and the EVM has been sent CR, as by link_open; the link counts as back once the
// board's prompt has come (link_take_back_notice). Never ends the program.
bool link_reopen();
// True once when the board has refused the link (a network server's "in use" line, a
// lock on a local port held by another program): the user is to be told, once, and
// the tries back off, doubling up to 16 seconds, until the board's prompt comes.
bool link_take_in_use_notice();
// True from a refusal until the board's prompt comes after a reopening.
bool link_board_in_use();
// Why the board refused the link, in words ("in use by another connection").
const char* link_in_use_reason();
// True once after a reopening when the board's prompt has come: the link is back.
// The prompt itself is handed out by the next poll, after the user has been told.
bool link_take_back_notice();
// The idle wait of a main loop: as wait_for_activity on evm_port for at most timeout_ms,
// and while the link is down also until its reopening under way can go on or the next
// try is due.
void link_idle_wait(int timeout_ms);
// A new pass of a main loop: a dropped send may ring the bell once more.
void link_begin_pass();
// Waits while the transmit ring is full and shows waiting bytes while 10 or more wait,
// then queues the byte. A byte for a lost device is dropped (the bell rings once the link
// is down, see link_go_down) and the port is marked stalled.
void link_send_char(SerialKit* port, int byte);
// Hands each byte link_send_char shows to watch as well (the download's look at the
// EVM's answer); null: none.
using LinkEchoWatch = void (*)(uint8_t byte);
void set_link_echo_watch(LinkEchoWatch watch);
// The kit's receive word: bit 0x4000 set when nothing came, else the byte.
uint16_t link_poll_char(SerialKit* port);
// Takes up to max bytes that wait, stopping after a 0x18 (CNTL_X from the EVM), so
// a loop can show a burst in one piece; returns the count.
size_t link_poll_chars(SerialKit* port, uint8_t* out, size_t max);
// Queues all of text or nothing; callers pass the length without the terminator. On a
// lost device nothing is queued, as for link_send_char, and the result is -1.
int link_send_text(SerialKit* port, const char* text, size_t length);
// While the board runs the user's program (board_run.h): sends it the abort byte, once
// per run, and returns true; the stop is the board's to send. False, and nothing sent,
// when no program runs.
bool link_stop_program();
// Sends the line end, CR and LF, to the EVM on evm_port.
void link_send_line_end();
// The transmitter-idle bit.
bool link_tx_idle(SerialKit* port);

// The EVM monitor's prompt, and how symbolic mode shows it.
constexpr char kPrompt = '>';
constexpr char kShownPrompt = '$';

// The result of link_wait_char when no byte came in time or the user left the wait.
constexpr int kLinkTimedOut = -1;
constexpr int kLinkEscaped = -2;
// Waits (without spinning) for one byte from the EVM: returns it, kLinkTimedOut when
// none came within timeout_ms, or kLinkEscaped when ESC was struck (only when
// esc_leaves is set). Every other key struck meanwhile is kept, in order, for the loop
// after the command (hold_typed_keys). Also ends early, as a time-out, when the program
// has been asked to end or the device is gone.
int link_wait_char(SerialKit* port, int timeout_ms, bool esc_leaves);
// Gives the EVM ms milliseconds to take what was sent: the transmit ring keeps going
// out, nothing received is read, and keys struck meanwhile (ESC too) are kept for the
// loop. Ends early when the program has been asked to end.
void link_pause(int ms);
// What the EVM has sent so far, counted as it arrives (the bytes stay for the loop).
struct LinkArrivals {
  uint64_t bytes = 0;
  uint64_t prompts = 0;
};
LinkArrivals link_arrivals();
// As link_pause, but ends as soon as the EVM has sent at least `bytes` more bytes and
// `prompts` more prompts than it had at `since`: the sign that it has taken what was
// sent. Nothing received is taken; ms bounds the wait for a board that gives no sign.
void link_pause_for_answer(int ms, const LinkArrivals& since, uint64_t bytes, uint64_t prompts);
