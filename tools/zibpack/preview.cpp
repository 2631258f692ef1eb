// preview.cpp - a scratch build of an issue folder, the reader started in it, and the folder
// watched for changes.
#include "preview.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace zibpack {

namespace {

// Runs a program and waits; its standard output and error go to log (appended) when given.
int run(const std::vector<std::string>& argv, const std::string& log = "") {
  const pid_t child = fork();
  // Not 0, so build takes a failed fork as a failed step.
  if (child < 0) return -1;
  if (child == 0) {
    if (!log.empty()) {
      // Appending keeps the output of the configure and build steps in one log; build removes the
      // old log before the first of them.
      std::FILE* out = std::fopen(log.c_str(), "a");
      if (out) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
      }
    }
    // The pointers lead into argv's own strings, which stay alive until execvp replaces the
    // process. The list must end in a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if the program could not be started. _exit leaves the parent's buffered output,
    // copied by fork, unflushed, so it is not printed twice; 127 is the shell's status for a
    // command not found.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal also gives a non-zero status, as in a shell: signal 15 gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The folder's files by name, each with a digest of its bytes (FNV-1a): what a change is.
std::map<std::string, uint64_t> contents_of(const fs::path& dir) {
  std::map<std::string, uint64_t> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') {
      // Skipping the entry alone would still walk into a hidden folder and digest what is inside.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    uint64_t hash = 1469598103934665603ull;
    char buffer[65536];
    // The last block is usually short, which makes read fail with bytes still delivered, so gcount
    // decides whether there is more to add. A file of 100000 bytes comes as 65536 and then 34464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
      for (std::streamsize i = 0; i < in.gcount(); ++i)
        hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    // Keys are relative paths, so a file added, removed or renamed changes the map as an edit
    // does, while saving the same bytes again does not.
    files[fs::relative(it->path(), dir, ec).string()] = hash;
  }
  return files;
}

fs::path cache_for(const fs::path& dir) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  const fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".cache";
  // The digest of the whole path keeps two folders with the same last name in separate builds. The
  // caller passes a canonical path, so one folder reached by different spellings finds the same
  // build again.
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : dir.string()) hash = (hash ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "%s-%016llx", dir.filename().c_str(),
                static_cast<unsigned long long>(hash));
  return base / "zib" / "preview" / name;
}

// Configures (once) and builds the issue; on failure shows what the tools said.
bool build(const fs::path& dir, const fs::path& build_dir, const std::string& source_dir) {
  const std::string log = (build_dir / "preview.log").string();
  std::error_code ec;
  fs::create_directories(build_dir, ec);
  fs::remove(log, ec);
  std::fprintf(stderr, "zibpack: building %s in %s\n", dir.c_str(), build_dir.c_str());
  int status = 0;
  // The cache file holds ZIB_CONTENT and the other options from the first configure, so later
  // builds go straight to the build step.
  if (!fs::exists(build_dir / "CMakeCache.txt"))
    status = run({"cmake", "-S", source_dir, "-B", build_dir.string(), "-DZIB_CONTENT=" + dir.string(),
                  "-DZIB_TESTS=OFF", "-DZIB_WEB=OFF"},
                 log);
  // hardware_concurrency may return 0 when the count is unknown, which becomes one job; 16 cores
  // are held to 6.
  const unsigned cores = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
  if (status == 0)
    status = run({"cmake", "--build", build_dir.string(), "--target", "zib_issue", "-j",
                  std::to_string(cores)},
                 log);
  if (status == 0) return true;
  // The tools' own messages, or the end of the log.
  std::ifstream in(log);
  std::vector<std::string> lines, said;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (line.rfind("zibpack:", 0) == 0 || line.rfind("picgen:", 0) == 0 ||
        line.find("CMake Error") != std::string::npos)
      said.push_back(line);
  }
  // With no line recognised, the last 30 are shown; min keeps the start inside a shorter log, so
  // one of 12 lines is shown whole.
  if (said.empty())
    said.assign(lines.end() - std::min<size_t>(lines.size(), 30), lines.end());
  for (const std::string& line : said) std::fprintf(stderr, "%s\n", line.c_str());
  std::fprintf(stderr, "zibpack: the preview did not build (all of it: %s)\n", log.c_str());
  return false;
}

// ITEM among the items' names (ITEMS.TXT's first fields), or the list and false.
bool known_item(const fs::path& issue, const std::string& item) {
  std::ifstream in(issue / "ITEMS.TXT");
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    // A row without a tab is compared whole, since substr then runs to the end of the line.
    if (line.substr(0, line.find('\t')) == item) return true;
    rows.push_back(line);
  }
  std::fprintf(stderr, "zibpack: no item called '%s'; the items are:\n", item.c_str());
  for (const std::string& row : rows) {
    std::istringstream fields(row);
    std::string name;
    std::getline(fields, name, '\t');
    std::fprintf(stderr, "  %s\n", name.c_str());
  }
  return false;
}

pid_t start_reader(const fs::path& issue, const std::string& item) {
  const pid_t child = fork();
  if (child == 0) {
    // Changing folder and environment in the child leaves the parent's as they were, which matters
    // while it goes on watching and building.
    if (chdir(issue.c_str()) != 0) _exit(127);
    if (!item.empty()) setenv("ZIB_OPEN", item.c_str(), 1);
    execl("./ZIBMAIN", "ZIBMAIN", static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

}  // namespace

int preview(const std::string& folder, const std::string& item, bool watch,
            const std::string& source_dir) {
  std::error_code ec;
  const fs::path dir = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (!fs::is_regular_file(dir / "manifest", ec)) {
    std::fprintf(stderr, "zibpack: %s has no manifest (start one with: zibpack new DIR)\n",
                 folder.c_str());
    return 2;
  }
  if (!fs::exists(fs::path(source_dir) / "CMakeLists.txt", ec)) {
    std::fprintf(stderr, "zibpack: preview builds with the source tree %s, which is not there\n",
                 source_dir.c_str());
    return 2;
  }
  const fs::path build_dir = cache_for(dir), issue = build_dir / "issue";
  // While watching, a change is noticed within half a second.
  std::map<std::string, uint64_t> seen = contents_of(dir);
  // The digests in seen were taken before this build, so a file saved while the tools run differs
  // from them and starts another build.
  bool built = build(dir, build_dir, source_dir);
  // The names come from the built issue, so the item can be checked only after a build that
  // worked.
  if (built && !item.empty() && !known_item(issue, item)) return 2;
  if (!watch) {
    if (!built) return 1;
    const pid_t child = start_reader(issue, item);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  for (;;) {
    // A child of -1 means no reader is running, either because the build failed or because the
    // reader has ended.
    pid_t child = built ? start_reader(issue, item) : -1;
    if (!built) std::fprintf(stderr, "zibpack: waiting for a change in %s (Ctrl+C ends)\n", dir.c_str());
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (child > 0) {
        int status = 0;
        // WNOHANG returns 0 at once while the reader runs. When it has ended, this call also
        // collects it, and child must be cleared so that the kill below cannot reach another
        // process given the same number.
        if (waitpid(child, &status, WNOHANG) == child) {
          child = -1;
          std::fprintf(stderr, "zibpack: the reader ended; waiting for a change in %s (Ctrl+C ends)\n",
                       dir.c_str());
        }
      }
      std::map<std::string, uint64_t> now = contents_of(dir);
      if (now == seen) continue;
      // Stored before the rebuild, for the same reason as at the start: edits made during the
      // build still count as a change.
      seen = std::move(now);
      break;
    }
    if (child > 0) {
      kill(child, SIGTERM);
      // Waiting until the old reader is gone keeps it from running in the issue folder while that
      // is rebuilt, and leaves no zombie behind.
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    built = build(dir, build_dir, source_dir);
  }
}

}  // namespace zibpack
