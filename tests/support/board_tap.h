// A tap on the line between vok and the simulated board: vok's port is the harness's
// pseudo-terminal, and every byte is passed on between it and evmsim's link and kept,
// so a test sees exactly what each side sent while both are the real programs.
#pragma once

#include <mutex>
#include <string>
#include <thread>

class VokSession;

class BoardTap {
 public:
  // Opens the board's link and starts passing the board's bytes to vok's port; bytes
  // vok sends are passed on as the session reads them.
  BoardTap(VokSession& vok, const std::string& board_link);
  ~BoardTap();
  BoardTap(const BoardTap&) = delete;
  BoardTap& operator=(const BoardTap&) = delete;

  bool ready() const { return board_ >= 0; }
  // Everything the board sent so far, and everything vok sent.
  std::string from_board();
  std::string to_board();

 private:
  void pass_board_bytes();

  int board_ = -1;
  int vok_side_ = -1;
  int stop_[2] = {-1, -1};
  std::mutex mutex_;
  std::string from_board_;
  std::string to_board_;
  std::thread thread_;
};
