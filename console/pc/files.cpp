// files.cpp - dos_fopen (dos.h): data files opened for reading as DOS opened them.
//
// DOS opened a named file or failed; it never waited on one and a file had a size. Here a
// name can also be a FIFO (open would wait for a writer), a device (/dev/zero never ends), a
// directory, or a regular file that someone keeps appending to. So the file is opened without
// waiting, only a regular file counts as one, and reading ends at the size it had when opened.
// The stream is a stdio cookie stream over pread, so the programs keep fseek, fgetc, fclose.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dos.h"

namespace {

struct BoundedFile {
  int fd = -1;
  off_t size = 0;
  off_t position = 0;
};

ssize_t bounded_read(void* cookie, char* buffer, size_t length) {
  auto* file = static_cast<BoundedFile*>(cookie);
  if (file->position >= file->size) return 0;
  const size_t wanted =
      static_cast<size_t>(std::min<off_t>(static_cast<off_t>(length), file->size - file->position));
  ssize_t n;
  while ((n = pread(file->fd, buffer, wanted, file->position)) < 0 && errno == EINTR) {
  }
  if (n > 0) file->position += n;
  return n;
}

int bounded_seek(void* cookie, off_t* offset, int whence) {
  auto* file = static_cast<BoundedFile*>(cookie);
  off_t base = 0;
  if (whence == SEEK_CUR)
    base = file->position;
  else if (whence == SEEK_END)
    base = file->size;
  else if (whence != SEEK_SET)
    return -1;
  if (*offset < 0 && -*offset > base) {
    errno = EINVAL;
    return -1;
  }
  file->position = base + *offset;
  *offset = file->position;
  return 0;
}

int bounded_close(void* cookie) {
  std::unique_ptr<BoundedFile> file(static_cast<BoundedFile*>(cookie));
  return close(file->fd);
}

}  // namespace

FILE* dos_fopen(const char* name, const char* mode) {
  if (!name || !mode || (std::strcmp(mode, "rb") != 0 && std::strcmp(mode, "r") != 0))
    return nullptr;
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  auto file = std::make_unique<BoundedFile>();
  file->fd = fd;
  file->size = info.st_size;
  const cookie_io_functions_t functions{bounded_read, nullptr, bounded_seek, bounded_close};
  FILE* stream = fopencookie(file.get(), "r", functions);
  if (!stream) {
    close(fd);
    return nullptr;
  }
  file.release();
  return stream;
}
