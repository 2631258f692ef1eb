// answers.cpp - the terminal's answers to the host's queries at start.
#include "answers.h"

#include <cstddef>

namespace zib::terminal {

StartAnswers parse_start_answers(std::string_view bytes) {
  StartAnswers answers;
  size_t kept = 0;  // bytes before this were handed to typed
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] != '\x1b' || at + 1 >= bytes.size() || bytes[at + 1] != '[') continue;
    // CSI [?] digits;digits [$] final: the only forms of the two answers.
    size_t i = at + 2;
    const bool private_mode = i < bytes.size() && bytes[i] == '?';
    if (private_mode) ++i;
    int numbers[2] = {-1, -1};
    int count = 0;
    while (i < bytes.size() && count < 2) {
      if (bytes[i] >= '0' && bytes[i] <= '9') {
        if (numbers[count] < 0) numbers[count] = 0;
        if (numbers[count] < 100000) numbers[count] = numbers[count] * 10 + (bytes[i] - '0');
      } else if (bytes[i] == ';' && count == 0) {
        count = 1;
      } else {
        break;
      }
      ++i;
    }
    const bool two = count == 1 && numbers[0] >= 0 && numbers[1] >= 0;
    size_t end = 0;  // one past the answer, 0 when this is none
    if (private_mode && two && numbers[0] == 69 && i + 1 < bytes.size() && bytes[i] == '$' &&
        bytes[i + 1] == 'y') {
      answers.margins_mode = numbers[1];
      end = i + 2;
    } else if (!private_mode && two && i < bytes.size() && bytes[i] == 'R') {
      answers.complete = true;
      answers.row = numbers[0];
      answers.column = numbers[1];
      end = i + 1;
    }
    if (end == 0) continue;
    answers.typed.append(bytes.substr(kept, at - kept));
    kept = end;
    at = end - 1;
    if (answers.complete) break;
  }
  answers.typed.append(bytes.substr(kept));
  return answers;
}

}  // namespace zib::terminal
