#pragma once

// Ends the program in an orderly way when the desktop session asks the
// process to stop (SIGTERM, SIGINT, SIGHUP), so that shutdown runs as after a
// normal close and "Program stop" reaches the log. The request always ends
// it: every event loop is left, a message box that is up included, and one
// that would open afterwards returns at once; before the program's own loop
// runs, the start ends where it stands (EndingOnSignal).
void QuitOnTerminationSignals();

// Whether a termination signal asked the program to end. From then on an
// error goes to standard error, not to a box that nobody will close.
bool EndingOnSignal();
// For a test that raised the signal in its own process and goes on: errors
// are shown in boxes again.
void ForgetEndingOnSignal();

// A write past the file-size limit then fails like any other write (EFBIG),
// so that the error is reported and a failed append is cut back, instead of
// the signal ending the process half-way through a record.
void IgnoreFileSizeSignal();
