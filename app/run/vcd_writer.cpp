#include "app/run/vcd_writer.h"

std::string vcd_identifier(std::size_t index) {
  std::string id;
  do {
    id.push_back(static_cast<char>('!' + index % 94));
    index /= 94;
  } while (index != 0);
  return id;
}

void vcd_writer::begin(std::ostream& out, const std::string& scope, const std::string& clock,
                       const std::vector<std::string>& names, const std::string& date,
                       const std::string& version, const std::vector<vcd_vector>& vectors) {
  out_ = &out;
  ids_.clear();
  last_.assign(names.size(), '?');
  dumped_ = false;
  out << "$date\n   " << date << "\n$end\n";
  out << "$version\n   " << version << "\n$end\n";
  clocked_ = !clock.empty();
  if (clocked_)
    out << "$comment\n   one reaction per ns: reaction N at N ns, where " << clock << " rises, and " << clock
        << " falls at N ns + 500 ps\n$end\n";
  else
    out << "$comment\n   one reaction per ns: reaction N, a step of time, at N ns\n$end\n";
  out << "$timescale 100ps $end\n";
  out << "$scope module " << scope << " $end\n";
  ids_.push_back(vcd_identifier(0));
  if (clocked_) out << "$var wire 1 " << ids_.back() << ' ' << clock << " $end\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    ids_.push_back(vcd_identifier(i + 1));
    out << "$var wire 1 " << ids_.back() << ' ' << names[i] << " $end\n";
  }
  vectors_ = vectors;
  vector_ids_.clear();
  vector_last_.assign(vectors.size(), std::string());
  for (std::size_t v = 0; v < vectors.size(); ++v) {
    vector_ids_.push_back(vcd_identifier(names.size() + 1 + v));
    out << "$var wire " << vectors[v].width << ' ' << vector_ids_.back() << ' ' << vectors[v].name << ' '
        << vectors[v].range << " $end\n";
  }
  out << "$upscope $end\n$enddefinitions $end\n";
}

void vcd_writer::rise(std::int64_t reaction, const int* values) {
  std::ostream& out = *out_;
  out << '#' << reaction * units_per_reaction << '\n';
  if (!dumped_) out << "$dumpvars\n";
  if (clocked_) out << '1' << ids_[0] << '\n';
  for (std::size_t i = 0; i < last_.size(); ++i) {
    const char v = values[i] == 0 ? '0' : values[i] == 1 ? '1' : 'x';
    if (dumped_ && v == last_[i]) continue;
    last_[i] = v;
    out << v << ids_[i + 1] << '\n';
  }
  const int* bits = values + last_.size();
  std::string text;
  for (std::size_t v = 0; v < vectors_.size(); ++v) {
    text.assign("b");
    for (int b = 0; b < vectors_[v].width; ++b) text.push_back(bits[b] == 0 ? '0' : bits[b] == 1 ? '1' : 'x');
    bits += vectors_[v].width;
    if (dumped_ && text == vector_last_[v]) continue;
    out << text << ' ' << vector_ids_[v] << '\n';
    vector_last_[v] = std::move(text);
  }
  if (!dumped_) out << "$end\n";
  dumped_ = true;
}

void vcd_writer::step(std::int64_t reaction, const int* values) {
  rise(reaction, values);
  if (clocked_)
    *out_ << '#' << reaction * units_per_reaction + units_per_reaction / 2 << "\n0" << ids_[0] << '\n';
}

void vcd_writer::last(std::int64_t reaction, const int* values) { rise(reaction, values); }
