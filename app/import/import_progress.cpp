/*
 * Keeps the progress line's state. stage() adds the finished stage's time to stages_, and pass()
 * takes yosys log headers and times ABC on its own. draw() rewrites the line with a carriage
 * return and an erase-to-end escape, at most once per 0.2 s. message() erases the line before
 * writing, and summary() ends the running stage through stage("").
 */
#include "app/import/import_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Whole or not at all: a terminal that refuses the line only loses it.
void write_all(const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    // A failed or zero-byte write abandons the rest of the text instead of retrying.
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string seconds_text(double s) {
  char buffer[32];
  // Under ten seconds one decimal shows (3.24 gives "3.2 s"); from ten on none does (12.6 gives
  // "13 s").
  std::snprintf(buffer, sizeof buffer, s < 10 ? "%.1f s" : "%.0f s", s);
  return buffer;
}

// "2.6.2." of a header, empty when the line is no header.
std::string header_number(const std::string& header) {
  std::size_t at = 0;
  while (at < header.size() && ((header[at] >= '0' && header[at] <= '9') || header[at] == '.')) ++at;
  // The digits and dots must end in a dot followed by a space: "2.6.2. Executing" gives "2.6.2.",
  // while "2.6 x" gives empty.
  if (at == 0 || header[at - 1] != '.' || header.compare(at, 1, " ") != 0) return "";
  return header.substr(0, at);
}

}  // namespace

double import_progress::seconds_since(clock::time_point t) const {
  return std::chrono::duration<double>(clock::now() - t).count();
}

void import_progress::stage(const std::string& name) {
  if (!stage_.empty()) {
    const double spent = seconds_since(stage_start_);
    bool added = false;
    for (auto& [known, seconds] : stages_)
      if (known == stage_) seconds += spent, added = true;
    if (!added) stages_.emplace_back(stage_, spent);
  }
  if (!abc_number_.empty()) abc_seconds_ += seconds_since(abc_start_), abc_number_.clear();
  stage_ = name;
  pass_.clear();
  stage_start_ = clock::now();
  draw();
}

void import_progress::pass(const std::string& header) {
  const std::string number = header_number(header);
  if (number.empty()) return;
  // ABC's pass goes on through its own sub-passes, and ends at the next
  // header outside them.
  if (!abc_number_.empty() && number.compare(0, abc_number_.size(), abc_number_) != 0) {
    abc_seconds_ += seconds_since(abc_start_);
    abc_number_.clear();
  }
  if (abc_number_.empty() && header.find(" Executing ABC pass") != std::string::npos) {
    abc_number_ = number;
    abc_start_ = clock::now();
  }
  std::string shown = header;
  if (const auto executing = shown.find("Executing "); executing != std::string::npos)
    shown.erase(executing, 10);
  while (!shown.empty() && (shown.back() == '.' || shown.back() == ' ')) shown.pop_back();
  pass_ = shown;
  draw();
}

void import_progress::tick() {
  if (shown_ && seconds_since(last_draw_) >= 1.0) draw();
}

void import_progress::draw() {
  if (!line_ || stage_.empty()) return;
  const clock::time_point now = clock::now();
  // A few redraws a second at most, however fast the passes go by.
  if (shown_ && std::chrono::duration<double>(now - last_draw_).count() < 0.2) return;
  std::string text = "quillet-import: " + stage_;
  if (!pass_.empty()) text += ": " + pass_;
  const std::string time = " [" + seconds_text(seconds_since(stage_start_)) + "]";
  winsize size{};
  std::size_t width = 80;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) width = size.ws_col;
  // One line that never wraps, the time always in view.
  if (text.size() + time.size() >= width) text.resize(width - 1 - time.size());
  write_all("\r\x1b[K" + text + time);
  shown_ = true;
  last_draw_ = now;
}

void import_progress::erase() {
  if (!shown_) return;
  write_all("\r\x1b[K");
  shown_ = false;
}

void import_progress::message(const std::string& text) {
  erase();
  write_all(text + "\n");
}

std::string import_progress::summary() {
  // stage("") closes the running stage and any open ABC pass; because stage_ is then empty, draw()
  // writes nothing and a later stage() records nothing twice.
  stage("");
  std::string text;
  for (const auto& [name, seconds] : stages_) {
    if (!text.empty()) text += ", ";
    text += name + " " + seconds_text(seconds);
    if (name == "yosys" && abc_seconds_ > 0) text += " (ABC " + seconds_text(abc_seconds_) + " of it)";
  }
  return text;
}
