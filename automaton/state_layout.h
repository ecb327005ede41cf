// The layout of a state array: one int per signal slot, registers first,
// then next registers, inputs, outputs and locals, each class in its
// declared order. The manager's variable indices follow the same layout, so
// a slot is also the index of its variable. Built from the four counts; the
// one place where the offsets are worked out.
#pragma once

// The slots of one class: first .. first + count - 1.
struct slot_span {
  int first;
  int count;
  constexpr int end() const { return first + count; }
  // The slot of the class's i-th signal.
  constexpr int operator[](int i) const { return first + i; }
  constexpr bool contains(long slot) const { return slot >= first && slot < end(); }
};

class state_layout {
 public:
  constexpr state_layout(int registers, int inputs, int outputs, int locals)
      : registers_(registers), inputs_(inputs), outputs_(outputs), locals_(locals) {}

  constexpr slot_span registers() const { return {0, registers_}; }
  constexpr slot_span next_registers() const { return {registers_, registers_}; }
  constexpr slot_span inputs() const { return {2 * registers_, inputs_}; }
  constexpr slot_span outputs() const { return {inputs().end(), outputs_}; }
  constexpr slot_span locals() const { return {outputs().end(), locals_}; }
  // The length of a state array.
  constexpr int size() const { return locals().end(); }

 private:
  int registers_;
  int inputs_;
  int outputs_;
  int locals_;
};
