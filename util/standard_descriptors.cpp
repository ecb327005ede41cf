/*
 * Makes each closed descriptor among 0, 1 and 2 point at /dev/null, working upward so that open()
 * returns exactly that number; any failure ends the program at once with status 1.
 */
#include "util/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Skips a descriptor that is open, and one whose check failed for a reason other than EBADF.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open by now: open() takes the lowest free
    // one, this one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Another number means the descriptor stays closed, which is treated as a failure.
    if (opened == fd) continue;
    const std::string message = std::string("cannot open /dev/null on closed descriptor ") +
                                std::to_string(fd) + ": " +
                                (opened < 0 ? std::strerror(errno) : "another descriptor was given") + "\n";
    if (fcntl(STDERR_FILENO, F_GETFD) != -1) (void)!write(STDERR_FILENO, message.data(), message.size());
    _exit(1);
  }
}
