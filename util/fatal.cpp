/*
 * Flushes both error streams, calls any installed hook with the status, runs the stop registry,
 * then exits; a hook that returns changes nothing.
 */
#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "util/stop_registry.h"

namespace {
fatal_hook g_exit_replacement = nullptr;
}

void set_fatal_hook(fatal_hook hook) { g_exit_replacement = hook; }

void fatal_exit(int status) {
  std::cerr.flush();
  std::fflush(stderr);
  if (g_exit_replacement != nullptr) g_exit_replacement(status);
  stop_registry::run();
  std::exit(status);
}
