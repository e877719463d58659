// Another node for a test: a child process that holds a flock() on a file
// until the test releases it (or the holder goes out of scope).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zandor::support {

class LockHolder {
 public:
  // With releaseAfterMs the holder lets go by itself after that many real
  // milliseconds, as a node does when its update is done.
  explicit LockHolder(const std::string& path, int releaseAfterMs = -1) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
      const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      if (releaseAfterMs >= 0) {
        usleep(static_cast<useconds_t>(releaseAfterMs) * 1000);
        _exit(0);
      }
      char c;
      while (read(release_[0], &c, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char ok = '0';
    held_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

}  // namespace zandor::support
