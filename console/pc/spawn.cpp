// spawn.cpp - program execution: spawnl (process.h) and start_and_wait (program_start.h).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "machine.h"
#include "open_item.h"
#include "process.h"
#include "program_start.h"

extern char** environ;

namespace zib {
namespace {
volatile sig_atomic_t g_running_child = 0;  // the child start_and_wait waits for, 0 when none
}  // namespace

int running_child() {
  return g_running_child;
}

int nesting_depth() {
  const char* value = std::getenv(kNestingVariable);
  if (!value || !*value) return 0;
  int depth = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    depth = depth * 10 + (*p - '0');
    if (depth >= kNestingLimit) return 0;
  }
  return depth;
}

std::string parent_mark() {
  return std::to_string(getpid());
}

bool marked_by_parent(const char* value) {
  // Process 1 adopts orphans: a child whose parent is gone is hosted by nobody.
  const pid_t parent = getppid();
  return value && parent > 1 && std::to_string(parent) == value;
}

int start_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& extra_env) {
  if (path.empty()) return -1;
  const int depth = nesting_depth();
  if (depth + 1 >= kNestingLimit) return -1;
  // The current directory only: a bare name must not be looked up along PATH.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(file.c_str(), X_OK) != 0)
    return -1;

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  if (args.empty()) args.push_back(const_cast<char*>(file.c_str()));
  args.push_back(nullptr);

  const std::string nesting = std::string(kNestingVariable) + "=" + std::to_string(depth + 1);
  std::vector<std::string> own_env = extra_env;
  own_env.push_back(nesting);
  std::vector<char*> env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const size_t name_length = eq ? static_cast<size_t>(eq - *e) : std::strlen(*e);
    bool replaced = false;
    for (const auto& x : own_env)
      if (x.size() > name_length && x[name_length] == '=' &&
          x.compare(0, name_length, *e, name_length) == 0)
        replaced = true;
    if (!replaced) env.push_back(*e);
  }
  for (const auto& x : own_env) env.push_back(const_cast<char*>(x.c_str()));
  env.push_back(nullptr);

  // glibc's posix_spawn reports a failed exec as its return value, so "could not start"
  // is never mistaken for an exit status.
  // The child starts with no blocked signals and the default action for the signals a
  // parent may have caught or ignored, whatever state the caller's handlers are in.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH})
    sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int started =
      posix_spawn(&pid, file.c_str(), nullptr, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  if (started != 0) return -1;
  g_running_child = pid;
  int status = 0;
  int waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  g_running_child = 0;
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int start_and_wait(const std::string& path, const std::vector<std::string>& argv) {
  return start_and_wait(path, argv, {});
}

}  // namespace zib

int spawnl(int mode, const char* path, const char* arg0, ...) {
  std::vector<std::string> argv;
  if (arg0) {
    argv.emplace_back(arg0);
    va_list args;
    va_start(args, arg0);
    while (const char* a = va_arg(args, const char*)) argv.emplace_back(a);
    va_end(args);
  }
  zib::Machine& m = zib::attached_machine();
  if (mode != P_WAIT || !path) return -1;
  m.present_if_changed();
  zib::open_item_before_child(m);
  const int status = m.host().run_child(path, argv);
  zib::open_item_after_child(m, status != -1);
  return status;
}
