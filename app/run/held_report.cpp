/*
 * Holds what is written to std::cerr in memory while a circuit loads, then releases it. The
 * constructor saves cerr's buffer, installs this one and registers show_held with stop_registry.
 * Every write arrives at send through overflow or xsputn. Depending on the mode, send keeps the
 * text in held_, forwards it to the saved buffer, or, in reporting mode, copies it to standard
 * error (only with verbose) and to the trace log. pass and refused first switch mode, then flush
 * held_ through send. restore unregisters, flushes anything still held and gives cerr its own
 * buffer back.
 */
#include "app/run/held_report.h"

#include <iostream>

#include "util/stop_registry.h"

held_report::held_report(bool verbose)
    : error_buffer_(std::cerr.rdbuf()), standard_error_(error_buffer_), verbose_(verbose) {
  // error_buffer_ and standard_error_ were bound to cerr's buffer before this line; installing
  // this buffer first would make standard_error_ write into the report itself.
  std::cerr.rdbuf(this);
  stop_registry::add_call(show_held, this);
}

void held_report::show_held(void* report) {
  auto* self = static_cast<held_report*>(report);
  // In the other modes, what was held has already been sent.
  if (self->mode_ == mode::holding) self->pass();
}

void held_report::pass() {
  // The mode changes before send, so held_ goes to standard error; in holding mode send would
  // append held_ to itself.
  mode_ = mode::passing;
  send(held_.data(), static_cast<std::streamsize>(held_.size()));
  held_.clear();
  sync();
}

void held_report::hold() { mode_ = mode::holding; }

void held_report::refused(std::ostream* trace_log) {
  // Only the first refusal sets the trace log; later ones change nothing.
  if (mode_ == mode::reporting) return;
  mode_ = mode::reporting;
  trace_log_ = trace_log;
  // The trace log stops wherever the grammar stopped: the report starts a
  // line of its own.
  trace_line_due_ = trace_log_ != nullptr;
  send(held_.data(), static_cast<std::streamsize>(held_.size()));
  held_.clear();
  sync();
}

void held_report::note(const std::string& text) {
  if (verbose_) standard_error_ << text << std::flush;
}

void held_report::restore() {
  // Unregistered first, so a later stop never calls show_held on a report no longer installed.
  stop_registry::remove_call(show_held, this);
  if (mode_ == mode::holding) pass();
  sync();
  std::cerr.rdbuf(error_buffer_);
}

void held_report::send(const char* s, std::streamsize n) {
  switch (mode_) {
    case mode::holding:
      held_.append(s, static_cast<std::size_t>(n));
      break;
    case mode::passing:
      error_buffer_->sputn(s, n);
      break;
    case mode::reporting:
      if (verbose_) error_buffer_->sputn(s, n);
      // The n > 0 test keeps an empty write from using up the pending line break.
      if (trace_log_ != nullptr && n > 0) {
        if (trace_line_due_) *trace_log_ << '\n';
        trace_line_due_ = false;
        trace_log_->write(s, n);
      }
      break;
  }
}

held_report::int_type held_report::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  send(&ch, 1);
  return c;
}

std::streamsize held_report::xsputn(const char* s, std::streamsize n) {
  send(s, n);
  return n;
}

int held_report::sync() {
  if (mode_ != mode::holding) error_buffer_->pubsync();
  return 0;
}
