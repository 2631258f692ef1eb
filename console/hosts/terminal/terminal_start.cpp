// terminal_start.cpp - the terminal host's attach: the terminal taken, the DOS screen read,
// and the start-up answers (cursor position, palette, side margins) that settle colours and
// the restore sequence.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "answers.h"
#include "charset.h"
#include "color_mode.h"
#include "dos_screen.h"
#include "keyboard_handover.h"
#include "mouse_driver.h"
#include "program_start.h"
#include "terminal_host.h"
#include "terminal_restore.h"

namespace zib::terminal {
namespace {

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace

// The DOS screen: inside tmux the pane as it is; elsewhere only the cursor row is known. The
// palette query goes out with the cursor position request, so its answer costs no wait.
void TerminalHost::read_dos_screen(std::string& typeahead, bool& palette_answered) {
  Video& video = machine_->video;
  video.text.fill(0x0720);
  video.cursor_x = 1;
  video.cursor_y = 1;
  if (hosted_) return;

  const char* pane = std::getenv("TMUX_PANE");
  const auto server = find_tmux_server(std::getenv("TMUX"));
  if (server && is_pane_id(pane)) {
    const auto cursor = run_tmux(*server, {"display", "-p", "-t", pane, "#{cursor_x} #{cursor_y}"});
    const auto content = run_tmux(*server, {"capture-pane", "-p", "-e", "-t", pane});
    int cx = 0, cy = 0;
    if (cursor && content && std::sscanf(cursor->c_str(), "%d %d", &cx, &cy) == 2) {
      const DosScreen screen = parse_pane_capture(*content, cx, cy);
      video.text = screen.cells;
      video.cursor_x = screen.cursor_x;
      video.cursor_y = screen.cursor_y;
      return;
    }
  }

  // Ask for the palette entry 255 (OSC 4) and whether the side margins can be set (DECRQM 69),
  // then for the cursor position (DSR 6), which every terminal answers, and after the others:
  // once it is in, nothing more is waited for. Keys typed meanwhile are kept for the program.
  write_all(std::string(kPaletteQuery) + "\x1b[?69$p\x1b[6n");
  const int64_t give_up = now_us() + 300000;
  std::string reply;
  StartAnswers answers;
  while (now_us() < give_up) {
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>((give_up - now_us()) / 1000) + 1) <= 0) break;
    char buffer[256];
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
    palette_answered = take_palette_answer(reply) || palette_answered;
    answers = parse_start_answers(reply);
    if (answers.complete) break;
  }
  if (answers.complete) {
    video.cursor_y = std::clamp(answers.row, 1, kRows);
    video.cursor_x = std::clamp(answers.column, 1, kColumns);
  }
  side_margins_ = margins_settable(answers.margins_mode);
  typeahead = answers.typed;
}

void TerminalHost::attach(Machine& machine) {
  if (attached_) return;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "This program needs a terminal: standard input and output must be one.\n");
    std::exit(1);
  }
  machine_ = &machine;
  hosted_ = marked_by_parent(std::getenv(kHostedVariable));
  mouse_ = !env_set("ZIB_NOMOUSE");
  soft_blink_ = env_is("ZIB_BLINK", "soft");
  in_fd_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  out_fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  tcgetattr(in_fd_, &original_);

  // The colours are settled once the terminal had its chance to answer (read_dos_screen); the
  // pictures' mode is known now, and the restore sequence needs it.
  const PictureMode picture_mode = detect_picture_mode();

  // What every way out sends: mouse off, whole-screen scrolling (side margins off too, where
  // the terminal has them: read with the DOS screen below), attributes reset, pictures
  // removed, the modes we rely on reset, then, unless the screen belongs to our parent, the
  // main screen and the title back, and the cursor shown. The modes are reset on the
  // alternate screen: resetting origin mode homes the cursor, which must not happen to the
  // shell's cursor that leaving the alternate screen puts back.
  // While stopped, a child sharing its parent's screen leaves the alternate screen as well.
  const auto set_restore = [&] {
    std::string common = std::string(kMouseOff) + (side_margins_ ? "\x1b[?69l" : "") + "\x1b[r\x1b[0m";
    if (picture_mode == PictureMode::kitty) common += "\x1b_Ga=d\x1b\\";
    common += kModesReset;
    const std::string restore =
        common + (hosted_ ? "" : std::string("\x1b[?1049l") + kTitlePop) + "\x1b[?25h";
    const std::string stop = common + "\x1b[?1049l" + (hosted_ ? "" : kTitlePop) + "\x1b[?25h";
    copy_sequence(restore, g_restore.sequence, sizeof g_restore.sequence, g_restore.length);
    copy_sequence(stop, g_restore.stop, sizeof g_restore.stop, g_restore.stop_length);
  };
  side_margins_ = false;
  set_restore();
  g_restore.fd = out_fd_;
  g_restore.saved = original_;

  if (g_resize_pipe[0] < 0 && pipe2(g_resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    g_resize_pipe[0] = g_resize_pipe[1] = -1;
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  for (int fd : {in_fd_, g_resize_pipe[0]}) {
    if (fd < 0) continue;
    epoll_event interest{};
    interest.events = EPOLLIN;
    interest.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &interest);
  }
  catch_signals();

  // Raw first, so the cursor report is not echoed; the DOS screen is read on the main screen.
  std::string typeahead;
  termios quiet = original_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  quiet.c_cc[VMIN] = 0;
  quiet.c_cc[VTIME] = 0;
  g_restore.quiet = 1;
  tcsetattr(in_fd_, TCSADRAIN, &quiet);
  bool palette_answered = false;
  read_dos_screen(typeahead, palette_answered);
  colors_ = detect_color_mode(palette_answered);
  const auto charset = detect_charset();
  text_ = TextPresenter(colors_, detect_bce(), side_margins_, charset);
  pictures_ = std::make_unique<PicturePresenter>(picture_mode, colors_, charset->utf8);
  set_restore();
  // Outside a UTF-8 locale the reader says once, as it ends, how to see the issue as drawn.
  if (!charset->utf8 && !hosted_)
    copy_sequence(kNotUtf8Note, g_restore.note, sizeof g_restore.note, g_restore.note_length);

  g_restore.active = 1;
  g_restore.quiet = 0;
  g_restore.owned = 1;
  attached_ = true;
  if (!hosted_) write_all(std::string(kTitlePush) + "\x1b[?1049h");
  take_terminal();
  read_size();
  text_.invalidate();
  shown_mode_ = 3;
  // A hosted child starts with the pointer where the parent had it and with the buttons the
  // parent saw held: those were pressed before the child ran, so they count as no new press.
  if (hosted_) decoder_.hold(inherit_mouse(machine_->mouse));
  // The keys the parent's buffer held: ours to read, ahead of anything typed now.
  InheritedKeys keys = inherit_keys();
  keys_back_fd_ = keys.back_fd;
  for (const KeyStroke key : keys.keys) machine_->key_stroke(key);
  if (!typeahead.empty()) {
    events_.clear();
    decoder_.feed(typeahead, now_us(), events_);
    deliver(events_);
  }
}

}  // namespace zib::terminal
