// show.h - a record of ZIB1.DAT on the emulated PC's screen, in the terminal.
#pragma once

#include <string>

namespace zibpack {

struct Tables;

// Takes the screen and draws the record: a screen record sent to the DOS console as the
// reader sends it, an article on the article frame (record 2 of the same file) with its title,
// author and first 17 lines; the records lie where tables say. Waits for a key; returns 0.
int show_record(const std::string& image, int record, const Tables& tables);

}  // namespace zibpack
