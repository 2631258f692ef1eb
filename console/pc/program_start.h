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
// missing, not a regular file, not executable, the exec failed, or the chain of our programs
// that started this one is already kNestingLimit deep (see below).
int start_and_wait(const std::string& path, const std::vector<std::string>& argv,
                   const std::vector<std::string>& extra_env);
int start_and_wait(const std::string& path, const std::vector<std::string>& argv);

// Programs started by our programs carry how deep they are in ZIB_NESTING (the first program
// is at 0). One at kNestingLimit - 1 starts nothing: its start_and_wait gives -1, as a PC
// gave when memory ran out, so that a program that starts itself as its child cannot run away.
constexpr int kNestingLimit = 3;
constexpr const char* kNestingVariable = "ZIB_NESTING";
// This process's depth: 0 without the variable; a value that is not a depth one of ours sets
// (a decimal number below kNestingLimit) is a stray variable from outside and counts as 0 too.
// A program that starts itself still stops at the limit: each level sets its own depth + 1.
int nesting_depth();

// The proof that a child was started by this process, for a variable that tells a child it
// shares its parent's screen (ZIB_HOSTED, or whatever a host calls it): the parent's process
// id. A variable exported in the user's shell, or left by an older ancestor, does not name
// the child's parent and is not trusted.
std::string parent_mark();
// True when value is parent_mark() of this process's parent.
bool marked_by_parent(const char* value);

// The process id of the child start_and_wait is waiting for, 0 when none. Safe to call from
// a signal handler (to pass a termination signal on to the child).
int running_child();

}  // namespace zib
