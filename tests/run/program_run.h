// What the tests of the quillet-run program share: the small counter they
// run most, and what one run of the program gives back.
#pragma once
#include <string>

inline const char* const counter_blif = R"(.model counter
.inputs en
.outputs q0 q1 carry
.latch n0 r0 0
.latch n1 r1 0
.names en r0 n0
10 1
01 1
.names en r0 r1 n1
0-1 1
-01 1
110 1
.names r0 q0
1 1
.names r1 q1
1 1
.names en r0 r1 carry
111 1
.end
)";

struct result {
  int status;
  std::string out, err;
};
