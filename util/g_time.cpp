/*
 * Sleeps whole milliseconds and adds one, so even zero pauses.
 */
#include "util/g_time.h"

#include <chrono>
#include <thread>

namespace g_time {
void usleep(int microseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(microseconds / 1000 + 1));
}
}  // namespace g_time
