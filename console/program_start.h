// program_start.h - starting a program file and waiting for it, for spawnl and the hosts.
//
// Used by spawn.cpp (spawnl) and by the terminal host's run_child. Not named spawn.h: the
// console folder is on the include path and would hide the system's <spawn.h>.
#pragma once

#include <string>
#include <vector>

namespace zib {

// Starts the program file path from the current directory (a name without '/' is taken as
// "./name"; PATH is never searched) with argv and this process's environment, plus extra_env
// entries ("NAME=value", replacing any of the same name), and waits for it. Returns its exit
// status (128 + the signal number when a signal ended it), or -1 when it cannot be started:
// missing, not a regular file, not executable, or the exec failed.
int start_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& extra_env);
int start_and_wait(const std::string& path, const std::vector<std::string>& argv);

// The process id of the child start_and_wait is waiting for, 0 when none. Safe to call from
// a signal handler (to pass a termination signal on to the child).
int running_child();

}  // namespace zib
