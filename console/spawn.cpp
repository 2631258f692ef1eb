// spawn.cpp - program execution: spawnl (process.h) and start_and_wait (program_start.h).
#include "program_start.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "machine.h"
#include "process.h"

// This process's environment, a null-terminated array of "NAME=value" strings; start_and_wait
// copies pointers from it and leaves the array itself unchanged.
extern char** environ;

namespace zib {

int start_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& extra_env) {
  if (path.empty()) return -1;
  // The current directory only: a bare name must not be looked up along PATH.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  struct stat info {};
  // A directory can pass the X_OK test too, so the regular file check is needed beside it.
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(file.c_str(), X_OK) != 0)
    return -1;

  // args, and env below, only borrow the strings' storage; argv, file and extra_env must stay
  // unchanged until posix_spawn returns.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // With no arguments given, the child still gets its file path as argv[0].
  if (args.empty()) args.push_back(const_cast<char*>(file.c_str()));
  args.push_back(nullptr);

  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const size_t name_length = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
    bool replaced = false;
    // For "PATH=/bin" name_length is 4: an extra "PATH=/x" has '=' at index 4 and the same first
    // four characters, so it replaces the entry, while "PATHS=1" does not.
    for (const auto& x : extra_env)
      if (x.size() > name_length && x[name_length] == '=' && x.compare(0, name_length, *e, name_length) == 0)
        replaced = true;
    if (!replaced) env.push_back(*e);
  }
  for (const auto& x : extra_env) env.push_back(const_cast<char*>(x.c_str()));
  env.push_back(nullptr);

  // glibc's posix_spawn reports a failed exec as its return value, so "could not start"
  // is never mistaken for an exit status.
  pid_t pid = 0;
  if (posix_spawn(&pid, file.c_str(), nullptr, nullptr, args.data(), env.data()) != 0) return -1;
  int status = 0;
  // A signal handler can interrupt the wait with EINTR; without the retry this would return while
  // the child still runs and leave it unreaped.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) gives 143, the shell's convention; an exit status of 143 looks
  // the same to the caller.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int start_and_wait(const std::string& path, const std::vector<std::string>& argv) {
  return start_and_wait(path, argv, {});
}

}  // namespace zib

int spawnl(int mode, const char* path, const char* arg0, ...) {
  std::vector<std::string> argv;
  // A null arg0 is already the end of the list, so no further argument may be read after it.
  if (arg0) {
    argv.emplace_back(arg0);
    va_list args;
    va_start(args, arg0);
    while (const char* a = va_arg(args, const char*)) argv.emplace_back(a);
    va_end(args);
  }
  zib::Machine& m = zib::attached_machine();
  if (mode != P_WAIT || !path) return -1;
  // Comes before run_child, which does not return until the child has ended, so that changes drawn
  // so far are shown first.
  m.present_if_changed();
  return m.host().run_child(path, argv);
}
