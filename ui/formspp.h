// The simulator's windows: message windows, the input panel and the output
// panels.
#pragma once
#include "ui/message_windows.h"
#include "ui/OFD_simulator_input.h"
#include "ui/OFD_simulator_output.h"
