#pragma once
// Where start-up spends its time, step by step, for whoever makes it
// faster: with PV_STARTUP_TRACE set in the environment, each step writes
// the start thread's CPU time so far (the loader's work before main
// included) and the time since the program's first step to standard error.
// Without it a step costs one test of a flag.

// Notes that Step has been reached.
void StartupStep(const char* Step);
