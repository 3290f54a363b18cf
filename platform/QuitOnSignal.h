#pragma once

// Ends the event loop in an orderly way when the desktop session asks the
// process to stop (SIGTERM, SIGINT, SIGHUP), so that shutdown runs as after a
// normal close and "Program stop" reaches the log.
void QuitOnTerminationSignals();
