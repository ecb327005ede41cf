// A small, strict reader of the Value Change Dump subset that viewers
// accept: header sections, one-bit wires, time steps and scalar changes.
// It refuses anything it does not understand, so a test passing through it
// knows the file is well formed.
#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Result of read_vcd; when error is set, the other fields hold only what was read before the
// failure.
struct vcd_file {
  std::string date, version, comment, timescale, scope;
  std::vector<std::string> names;         // in declaration order
  // Maps an identifier code to the wire's index in names and in each string of values.
  std::map<std::string, std::size_t> id;  // identifier code -> wire
  // Strictly increasing, one entry per time step; values has the same length once parsing ends.
  std::vector<std::int64_t> times;
  // values[k][w]: wire w after time step k ('0', '1', 'x'; '?' before any).
  std::vector<std::string> values;
  std::string error;  // empty when the file parsed

  // Linear search by name, so with repeated names the first wire wins; '!' when no wire has the
  // name. step must be below values.size(), which is not checked.
  char at(std::size_t step, const std::string& name) const {
    for (std::size_t w = 0; w < names.size(); ++w)
      if (names[w] == name) return values[step][w];
    return '!';
  }
  // The value of the wire named name at the given time ('!' when no step
  // holds it).
  char at_time(std::int64_t time, const std::string& name) const {
    for (std::size_t k = 0; k < times.size(); ++k)
      if (times[k] == time) return at(k, name);
    return '!';
  }
};

// The whole stream is split on whitespace first, so line breaks carry no meaning; header sections
// come first, then time marks and scalar changes.
inline vcd_file read_vcd(std::istream& in) {
  vcd_file f;
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  std::size_t i = 0;
  // Records the reason with the index of the token where parsing stopped and returns the partly
  // filled result.
  auto fail = [&](const std::string& why) {
    f.error = why + " at token " + std::to_string(i);
    return f;
  };
  // Joins the tokens after the keyword up to $end with single spaces ("$timescale 1ns $end" gives
  // "1ns"); false when no $end follows, otherwise i ends just past $end.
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
      // A scope must be exactly four tokens: $scope, module, its name and $end.
      if (i + 3 >= tokens.size() || tokens[i + 1] != "module" || tokens[i + 3] != "$end")
        return fail("bad $scope");
      // Only the outermost scope's name is kept; nested scopes only change depth.
      if (depth++ == 0) f.scope = tokens[i + 2];
      i += 4;
    } else if (t == "$upscope") {
      if (i + 1 >= tokens.size() || tokens[i + 1] != "$end" || depth == 0) return fail("bad $upscope");
      --depth;
      i += 2;
    } else if (t == "$var") {
      // Only one-bit wires are accepted, as six tokens: $var wire 1 code name $end.
      if (i + 5 >= tokens.size() || tokens[i + 1] != "wire" || tokens[i + 2] != "1" ||
          tokens[i + 5] != "$end")
        return fail("bad $var");
      if (depth == 0) return fail("$var outside a scope");
      if (!f.id.emplace(tokens[i + 3], f.names.size()).second) return fail("repeated identifier");
      f.names.push_back(tokens[i + 4]);
      i += 6;
    } else if (t == "$enddefinitions") {
      // Every scope must be closed before the definitions end.
      if (i + 1 >= tokens.size() || tokens[i + 1] != "$end" || depth != 0) return fail("bad $enddefinitions");
      i += 2;
      definitions_done = true;
    } else {
      return fail("unknown header token " + t);
    }
  }
  if (!definitions_done) return fail("no $enddefinitions");
  // Latest value of each wire; '?' until a change sets it.
  std::string current(f.names.size(), '?');
  for (; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t[0] == '#') {
      std::int64_t time = 0;
      std::istringstream s(t.substr(1));
      if (!(s >> time) || !s.eof()) return fail("bad time " + t);
      // A new time mark closes the previous step: for "#0 1! #1" the mark #1 stores the string
      // with '1' as values[0], so values[k] is the state at the end of step k.
      if (!f.times.empty()) {
        if (time <= f.times.back()) return fail("time going backwards");
        f.values.push_back(current);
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
  // Closes the last step, which no later time mark would store.
  if (!f.times.empty()) f.values.push_back(current);
  return f;
}
