#pragma once

// Ends the event loop in an orderly way when the desktop session asks the
// process to stop (SIGTERM, SIGINT, SIGHUP), so that shutdown runs as after a
// normal close and "Program stop" reaches the log.
void QuitOnTerminationSignals();

// A write past the file-size limit then fails like any other write (EFBIG),
// so that the error is reported and a failed append is cut back, instead of
// the signal ending the process half-way through a record.
void IgnoreFileSizeSignal();
