// picpng - one of the pictures as a PNG file, and a PNG as the viewer will show it.
//
//   picpng SET NUMBER OUT.png [--screen] [--manifest M]  one of the pictures
//   picpng IN.png OUT.png [--screen] [--nodither]         a PNG as the build takes it
//
// SET is A (ZIB2.DAT) or B (ZIB3.DAT), NUMBER 1 to 3: the picture as the build makes it from
// the manifest M's picture line (a PNG of its folder or a generator), by default the manifest
// of the issue this picpng was built with. IN.png is read as the build reads a PNG of the manifest (320x200, or 640x400
// halved; an indexed PNG keeps its palette, true colour is reduced to 256 colours), so an
// artist sees the picture as it will be: its 256 colours on the DAC's 6 bits, widened again as
// (v * 255 + 31) / 63. With --screen the PNG written is 640x480, each pixel two columns wide
// and 2.4 rows tall, as a 4:3 screen shows mode 13h; without it, the 320x200 pixels as stored.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "picture.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: picpng A|B 1|2|3 OUT.png [--screen] [--manifest MANIFEST]\n"
               "       picpng IN.png OUT.png [--screen] [--nodither]\n");
  return 2;
}

bool is_png(const std::string& s) {
  if (s.size() <= 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  bool screen = false, dither = true;
  std::string manifest_path = std::string(ZIB_CONTENT_DIR) + "/manifest";
  std::vector<std::string> positional;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--screen")
      screen = true;
    else if (w == "--manifest" && i + 1 < words.size())
      manifest_path = words[++i];
    else if (w == "--nodither")
      dither = false;
    else if (w.rfind("--", 0) == 0)
      return usage();
    else
      positional.push_back(w);
  }
  try {
    if (positional.size() == 2 && is_png(positional[0])) {
      zibpic::PngPicture p = zibpic::read_png(positional[0], dither);
      for (const std::string& note : p.notes) std::fprintf(stderr, "picpng: %s\n", note.c_str());
      if (!zibpic::write_png(positional[1], p.picture, screen)) {
        std::fprintf(stderr, "picpng: cannot write %s\n", positional[1].c_str());
        return 1;
      }
      std::printf("%s: %d colours\n", positional[1].c_str(), p.picture.colours_used());
      return 0;
    }
    if (positional.size() != 3 || !dither || positional[0].size() != 1 || positional[1].size() != 1)
      return usage();
    const char set = positional[0][0];
    const int number = positional[1][0] - '0';
    if ((set != 'A' && set != 'B') || number < 1 || number > 3) return usage();
    const zibpic::PictureList list = zibpic::read_picture_manifest(manifest_path);
    for (const std::string& e : list.errors) std::fprintf(stderr, "picpng: %s\n", e.c_str());
    if (!list.errors.empty()) return 1;
    zibpic::PngPicture made = zibpic::load_picture(
        list, set, number, std::filesystem::path(manifest_path).parent_path().string());
    for (const std::string& note : made.notes) std::fprintf(stderr, "picpng: %s\n", note.c_str());
    const zibpic::Picture& picture = made.picture;
    if (!zibpic::write_png(positional[2], picture, screen)) {
      std::fprintf(stderr, "picpng: cannot write %s\n", positional[2].c_str());
      return 1;
    }
    std::printf("%s: picture %c%d of %s, %d colours\n", positional[2].c_str(), set, number,
                manifest_path.c_str(), picture.colours_used());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picpng: %s\n", e.what());
    return 1;
  }
  return 0;
}
