// relay_channel.cpp - finding and checking the channel from our parent; writing to it.
#include "relay_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zib::window {

// Reads a descriptor number from the environment and returns it only when every check passes, -1
// otherwise; send_all writes whole messages to such a socket. A refused descriptor is left open.
int trusted_parent_channel() {
  const char* name = std::getenv(kRelayVariable);
  if (!name || !*name) return -1;
  int fd = 0;
  for (const char* p = name; *p; ++p) {
    // The bound is tested before multiplying, so fd reaches at most 1000009 and cannot overflow.
    if (*p < '0' || *p > '9' || fd > 100000) return -1;
    fd = fd * 10 + (*p - '0');
  }
  if (fd <= 2) return -1;  // never standard input, output or error
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return -1;
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return -1;
  ucred peer{};
  size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return -1;
  if (peer.pid != getppid() || peer.uid != getuid()) return -1;
  return fd;
}

bool send_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // With MSG_NOSIGNAL a closed peer gives an error, and so false, instead of a SIGPIPE.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // No room in the socket: wait up to 100 ms, then send again whatever poll returned.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace zib::window
