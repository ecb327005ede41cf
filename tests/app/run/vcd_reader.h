// A small, strict reader of the Value Change Dump subset that viewers
// accept: header sections, one-bit wires and vectors ("q [7:0]"), time
// steps, scalar changes and vector changes ("b01x0 !").
// It refuses anything it does not understand, so a test passing through it
// knows the file is well formed.
#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct vcd_file {
  std::string date, version, comment, timescale, scope;
  std::vector<std::string> names;  // in declaration order
  // Each wire's scopes and name, joined by dots, from the top scope on:
  // "m.cpu.alu.y", and for a vector "m.cpu.q[7:0]".
  std::vector<std::string> paths, vector_paths;
  std::map<std::string, std::size_t> id;  // identifier code -> wire
  std::vector<std::int64_t> times;
  // values[k][w]: wire w after time step k ('0', '1', 'x'; '?' before any).
  std::vector<std::string> values;
  // The vectors apart: "q[7:0]", their identifiers, and after time step k
  // the bits of each, high first ("" before any), widened as a reader
  // widens them (an x or a 0 repeated, a 1 padded with 0).
  std::vector<std::string> vector_names;
  std::vector<std::size_t> vector_widths;
  std::map<std::string, std::size_t> vector_id;
  std::vector<std::vector<std::string>> vector_values;
  std::string error;  // empty when the file parsed

  char at(std::size_t step, const std::string& name) const {
    for (std::size_t w = 0; w < names.size(); ++w)
      if (names[w] == name) return values[step][w];
    return '!';
  }
  std::string vector_at(std::size_t step, const std::string& name) const {
    for (std::size_t v = 0; v < vector_names.size(); ++v)
      if (vector_names[v] == name) return vector_values[step][v];
    return "!";
  }
  // The value of the wire named name at the given time ('!' when no step
  // holds it).
  char at_time(std::int64_t time, const std::string& name) const {
    for (std::size_t k = 0; k < times.size(); ++k)
      if (times[k] == time) return at(k, name);
    return '!';
  }
};

inline vcd_file read_vcd(std::istream& in) {
  vcd_file f;
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  std::size_t i = 0;
  auto fail = [&](const std::string& why) {
    f.error = why + " at token " + std::to_string(i);
    return f;
  };
  auto section_text = [&](std::string& into) {
    std::string text;
    for (++i; i < tokens.size() && tokens[i] != "$end"; ++i) text += (text.empty() ? "" : " ") + tokens[i];
    if (i == tokens.size()) return false;
    ++i;
    into = text;
    return true;
  };
  bool definitions_done = false;
  int depth = 0;
  std::vector<std::string> scopes;
  const auto path = [&](const std::string& name) {
    std::string p;
    for (const std::string& s : scopes) p += s + '.';
    return p + name;
  };
  while (i < tokens.size() && !definitions_done) {
    const std::string& t = tokens[i];
    if (t == "$date") {
      if (!section_text(f.date)) return fail("unterminated $date");
    } else if (t == "$version") {
      if (!section_text(f.version)) return fail("unterminated $version");
    } else if (t == "$comment") {
      if (!section_text(f.comment)) return fail("unterminated $comment");
    } else if (t == "$timescale") {
      if (!section_text(f.timescale)) return fail("unterminated $timescale");
    } else if (t == "$scope") {
      if (i + 3 >= tokens.size() || tokens[i + 1] != "module" || tokens[i + 3] != "$end")
        return fail("bad $scope");
      if (depth++ == 0) f.scope = tokens[i + 2];
      scopes.push_back(tokens[i + 2]);
      i += 4;
    } else if (t == "$upscope") {
      if (i + 1 >= tokens.size() || tokens[i + 1] != "$end" || depth == 0) return fail("bad $upscope");
      --depth;
      scopes.pop_back();
      i += 2;
    } else if (t == "$var" && i + 6 < tokens.size() && tokens[i + 5].front() == '[' &&
               tokens[i + 6] == "$end") {
      // A vector: $var wire WIDTH ID NAME [HI:LO] $end.
      std::size_t width = 0;
      std::istringstream w(tokens[i + 2]);
      if (tokens[i + 1] != "wire" || !(w >> width) || !w.eof() || width < 1) return fail("bad vector $var");
      if (depth == 0) return fail("$var outside a scope");
      if (f.id.count(tokens[i + 3]) != 0 || !f.vector_id.emplace(tokens[i + 3], f.vector_names.size()).second)
        return fail("repeated identifier");
      f.vector_names.push_back(tokens[i + 4] + tokens[i + 5]);
      f.vector_paths.push_back(path(tokens[i + 4] + tokens[i + 5]));
      f.vector_widths.push_back(width);
      i += 7;
    } else if (t == "$var") {
      if (i + 5 >= tokens.size() || tokens[i + 1] != "wire" || tokens[i + 2] != "1" ||
          tokens[i + 5] != "$end")
        return fail("bad $var");
      if (depth == 0) return fail("$var outside a scope");
      if (f.vector_id.count(tokens[i + 3]) != 0) return fail("repeated identifier");
      if (!f.id.emplace(tokens[i + 3], f.names.size()).second) return fail("repeated identifier");
      f.names.push_back(tokens[i + 4]);
      f.paths.push_back(path(tokens[i + 4]));
      i += 6;
    } else if (t == "$enddefinitions") {
      if (i + 1 >= tokens.size() || tokens[i + 1] != "$end" || depth != 0) return fail("bad $enddefinitions");
      i += 2;
      definitions_done = true;
    } else {
      return fail("unknown header token " + t);
    }
  }
  if (!definitions_done) return fail("no $enddefinitions");
  std::string current(f.names.size(), '?');
  std::vector<std::string> current_vectors(f.vector_names.size());
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t[0] == 'b') {
      if (f.times.empty()) return fail("change before the first time");
      if (i + 1 >= tokens.size()) return fail("vector change without an identifier");
      const auto v = f.vector_id.find(tokens[i + 1]);
      if (v == f.vector_id.end()) return fail("change of an undeclared vector " + tokens[i + 1]);
      std::string bits = t.substr(1);
      const std::size_t width = f.vector_widths[v->second];
      if (bits.empty() || bits.size() > width || bits.find_first_not_of("01x") != std::string::npos)
        return fail("bad vector value " + t);
      const char fill = bits[0] == '1' ? '0' : bits[0];
      current_vectors[v->second] = std::string(width - bits.size(), fill) + bits;
      ++i;
      continue;
    }
    if (t[0] == '#') {
      std::int64_t time = 0;
      std::istringstream s(t.substr(1));
      if (!(s >> time) || !s.eof()) return fail("bad time " + t);
      if (!f.times.empty()) {
        if (time <= f.times.back()) return fail("time going backwards");
        f.values.push_back(current);
        f.vector_values.push_back(current_vectors);
      }
      f.times.push_back(time);
    } else if (t == "$dumpvars" || t == "$end") {
      if (f.times.empty()) return fail("values before the first time");
    } else if (t[0] == '0' || t[0] == '1' || t[0] == 'x') {
      if (f.times.empty()) return fail("change before the first time");
      const auto w = f.id.find(t.substr(1));
      if (w == f.id.end()) return fail("change of an undeclared identifier " + t);
      current[w->second] = t[0];
    } else {
      return fail("unknown token " + t);
    }
  }
  if (!f.times.empty()) {
    f.values.push_back(current);
    f.vector_values.push_back(current_vectors);
  }
  return f;
}
