// terminal_handover.cpp - the terminal in the program's raw mode, handed to a child program
// and taken back.
#include <unistd.h>

#include <string>
#include <vector>

#include "keyboard_handover.h"
#include "mouse_driver.h"
#include "program_start.h"
#include "terminal_host.h"
#include "terminal_restore.h"

namespace zib::terminal {

// The raw mode of the terminal while a program has it (after kilo's enableRawMode):
void TerminalHost::take_terminal() {
  raw_ = original_;
  // BRKINT: a break sends no SIGINT. ICRNL: Enter stays CR (13), as the PC's. INPCK: no parity
  // checking. ISTRIP: keep bit 8 (UTF-8 input). IXON: Ctrl+S and Ctrl+Q are keys, not flow control.
  raw_.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  // OPOST: our bytes go out as they are (LF moves down only; the presenter relies on that).
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // CS8: eight-bit characters.
  raw_.c_cflag |= CS8;
  // ECHO: keys are not echoed. ICANON: bytes arrive at once, not by line. IEXTEN: Ctrl+V is a
  // key. ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ are keys (3, 26, 28), as under DOS.
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  // VMIN 0, VTIME 0: read() returns at once with what is there; waiting is done with epoll.
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
  tcsetattr(in_fd_, TCSADRAIN, &raw_);
  std::string setup = "\x1b[?25l";
  if (mouse_) setup += kMouseOn;
  write_all(setup);
  // What taking the terminal again after a stop sends: the alternate screen (a hosted child
  // leaves it too while stopped) and the title pushed again.
  const std::string take = std::string("\x1b[?1049h") + (hosted_ ? "" : kTitlePush) + setup;
  g_restore.raw = raw_;
  copy_sequence(take, g_restore.take, sizeof g_restore.take, g_restore.take_length);
}

int TerminalHost::run_child(const std::string& path, const std::vector<std::string>& argv) {
  if (!attached_) return start_and_wait(path, argv);
  // Hand over: the screen up to date, mouse reporting off, the cursor shown, cooked mode; the
  // alternate screen stays, and the child knows it shares it.
  present();
  std::string hand_over;
  text_.release(hand_over);
  write_all(hand_over + kMouseOff + "\x1b[0m\x1b[?25h");
  tcsetattr(in_fd_, TCSADRAIN, &original_);
  decoder_.reset();
  // One keyboard buffer: the child takes the keys waiting, and gives back what it left (all of
  // them are ours again when it could not start).
  const std::vector<KeyStroke> handed = machine_->take_keys();
  KeyHandover keys(handed);
  std::vector<std::string> env = {std::string(kHostedVariable) + "=" + parent_mark(),
                                  mouse_handover(machine_->mouse),
                                  std::string(kColorsVariable) + "=" + color_mode_name(colors_)};
  env.insert(env.end(), keys.environment().begin(), keys.environment().end());
  g_child_running = 1;
  const int status = start_and_wait(path, argv, env);
  g_child_running = 0;
  machine_->give_back_keys(status == -1 ? handed : keys.returned());
  // Take back: the modes a child may have changed reset, the title it may have set taken back
  // (popped, and pushed again for the next), raw mode, mouse on, and whatever the child left
  // repainted in full.
  write_all(std::string(kMouseOff) + kModesReset +
            (hosted_ ? "" : std::string(kTitlePop) + kTitlePush));
  take_terminal();
  check_resize();
  read_size();
  text_.invalidate();
  pictures_->invalidate();
  shown_mode_ = -1;
  return status;
}

}  // namespace zib::terminal
