// The pause every polling loop uses between two polls.
// It is the program's own: (microseconds / 1000) + 1 milliseconds, so that
// usleep(1000) sleeps 2 ms and usleep(0) still yields 1 ms. It lives in its
// own namespace so that it is never mistaken for the platform's usleep.
#pragma once

namespace g_time {
void usleep(int microseconds);
}
