// The signals that end the show (SIGTERM, SIGINT, SIGHUP): a flag for the loop and a descriptor its waits watch.
#pragma once

// Installs the handlers; called first in main, so that a signal at any point of the start-up ends the show cleanly.
// A signal before the loop is noted and ends it before the first frame.
void InstallStopSignals();

// Whether one of the signals came.
bool StopRequested();

// Readable once one of the signals came (a pipe the handler writes to), for poll() beside the X connection; -1
// before InstallStopSignals.
int StopSignalDescriptor();
