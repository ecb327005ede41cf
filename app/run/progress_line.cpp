/*
 * Draws and erases the progress indicator on standard error with raw writes, redrawing it in place
 * with a carriage return and the erase-to-end-of-line escape. The constructor decides once whether
 * anything is shown. The inline done counts down stride_ reactions before tick reads the clock,
 * and tick sets that stride again from the measured rate, so the clock is read at a steady pace.
 * erase clears the line and lets the next tick draw it at once.
 */
#include "app/run/progress_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Two descriptors are one terminal when their files share device and inode numbers; a failed fstat
// on either one counts as different.
bool same_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The line must not be cut by a short write; a terminal that refuses it
// only loses the indicator.
void write_all(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, p, left);
    // A failed or empty write drops the rest of the line instead of retrying it.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string duration_text(double seconds) {
  const long long s = std::llround(seconds);
  char buffer[32];
  // 3725 seconds reads 1:02:05, while 125 seconds, under an hour, reads 2:05.
  if (s >= 3600)
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
  return buffer;
}

}  // namespace

progress_line::progress_line(std::int64_t total) : total_(total), start_(clock::now()), last_draw_(start_) {
  enabled_ = total > 0 && isatty(STDERR_FILENO) == 1 &&
             !(isatty(STDOUT_FILENO) == 1 && same_terminal(STDOUT_FILENO, STDERR_FILENO));
}

void progress_line::tick(std::int64_t reactions) {
  const clock::time_point now = clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double since_draw = std::chrono::duration<double>(now - last_draw_).count();
  // Look at the clock about twenty times a second, whatever the rate.
  const double rate = elapsed > 0 ? static_cast<double>(reactions) / elapsed : 0;
  // At 10000 reactions per second the stride is 500, so the clock is read about twenty times a
  // second; a slow run gets a stride of 1.
  stride_ = std::max<std::int64_t>(1, static_cast<std::int64_t>(rate / 20));
  countdown_ = stride_;
  // Nothing is drawn in the first half second, or within a quarter second of the last draw.
  if (elapsed < 0.5 || since_draw < 0.25) return;
  const double left = rate > 0 ? static_cast<double>(total_ - reactions) / rate : 0;
  // A run that ends within about a second is left alone.
  if (!shown_ && elapsed + left < 1.0) return;
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "\r\x1b[Kreaction %lld of %lld, %.0f per second, %s left",
                static_cast<long long>(reactions), static_cast<long long>(total_), rate,
                duration_text(left).c_str());
  write_all(buffer);
  shown_ = true;
  last_draw_ = now;
}

void progress_line::erase() {
  if (!shown_) return;
  write_all("\r\x1b[K");
  shown_ = false;
  // Setting last_draw_ to the clock's epoch makes since_draw large, so the next tick may draw at
  // once.
  last_draw_ = clock::time_point{};
}
