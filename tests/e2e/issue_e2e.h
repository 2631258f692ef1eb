// issue_e2e.h - the whole issue in a real terminal: a tmux server of its own per test, a scratch
// copy of the issue folder, the pane read back as cells with their colours, and what the data
// file says each article should show.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace issue_e2e {

// One cell of the pane as capture-pane -e gives it: the character as UTF-8 and the colours as
// xterm-256 indices (-1 for the terminal's default).
struct Cell {
  std::string ch = " ";
  int fg = -1, bg = -1;
  bool blink = false, reverse = false;
};

// The VGA text colour (0-15) of an xterm-256 index, or -1 when it is none of the sixteen.
int vga_colour(int xterm);

class Screen {
 public:
  Screen() = default;
  Screen(int width, int height, const std::string& capture);
  const Cell& at(int column, int row) const;  // 1-based terminal cells; blank outside
  std::string text(int column, int row, int count) const;
  std::string dump() const;  // plain text, for failure messages
  int width() const { return width_; }
  int height() const { return height_; }
  int picture_cells() const;  // cells drawn in colours that are not VGA text colours

 private:
  int width_ = 0, height_ = 0;
  std::vector<Cell> cells_;
};

struct Geometry {
  int width, height;
  int ox() const { return width > 80 ? (width - 80) / 2 : 0; }
  int oy() const { return height > 25 ? (height - 25) / 2 : 0; }
};

// What the shell shows before the reader starts, and must show again after it.
inline const std::vector<std::string> kShellLines = {"KNOWN TEXT ONE", "KNOWN RED TWO", "KNOWN TEXT THREE"};

struct Options {
  std::vector<std::string> remove;  // issue files not copied to the scratch folder
};

// A tmux server with one pane that runs the reader from a scratch copy of the issue folder,
// after the shell has printed kShellLines (the second in red).
class Pane {
 public:
  Pane(Geometry geometry, const Options& options = {});
  ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  Geometry geometry() const { return geometry_; }
  std::string tmux(const std::string& arguments) const;
  Screen screen() const;
  // The PC's cell (x, y), wherever the presenter placed the 80x25 screen.
  Cell pc(const Screen& s, int x, int y) const { return s.at(x + ox(), y + oy()); }
  std::string pc_text(const Screen& s, int x, int y, int count) const { return s.text(x + ox(), y + oy(), count); }

  void keys(const std::string& names) const;  // tmux key names
  void bytes(const std::string& raw) const;   // typed as they are
  // SGR mouse reports at PC cells; the pointer's cell is remembered so checks can skip it.
  void press(int x, int y, int button = 0);
  void release(int x, int y, int button = 0);
  void motion(int x, int y, int button = -1);  // -1: no button held
  void park() { motion(1, 24); }               // the pointer where no check looks
  int pointer_x() const { return pointer_x_; }
  int pointer_y() const { return pointer_y_; }
  void set_pointer(int x, int y) { pointer_x_ = x, pointer_y_ = y; }

  void resize(Geometry geometry);

  // Polls check (an empty answer means it holds) until it holds or seconds pass; false and a
  // failure with the last answer and the screen when it never did.
  bool expect(const std::function<std::string(const Screen&)>& check, const std::string& what,
              double seconds = 8) const;

  int reader_pid() const;                // 0 when the reader is not running
  std::vector<std::string> viewer() const;  // the running viewer's argument list, or empty
  bool ended() const;                    // the reader has ended and the wrapper noted its status
  std::string status() const;
  std::string modes() const;  // alternate screen and mouse reporting of the pane
  const std::string& dir() const { return dir_; }

 private:
  int ox() const { return geometry_.ox(); }
  int oy() const { return geometry_.oy(); }
  std::string sgr(int button, int x, int y, char final) const;

  Geometry geometry_;
  std::string socket_, dir_;
  int pointer_x_ = 2, pointer_y_ = 3;  // where the reader puts it at start-up
};

// The issue's articles as the reader lays them out from ZIB1.DAT.
struct Article {
  std::array<uint8_t, 20> title{}, author{};
  std::vector<std::array<uint8_t, 72>> lines;  // lastline lines
  int lastline() const { return static_cast<int>(lines.size()); }
};
Article read_article(const std::string& data_file, int record);

std::string glyph(uint8_t byte);  // the UTF-8 glyph the presenter shows for a buffer byte

}  // namespace issue_e2e
