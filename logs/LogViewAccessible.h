#pragma once
// What assistive technology meets in a log view (TLogView): a read-only
// text of many lines, as a read-only text field shows it, whose caret and
// selection are the view's own. Offsets count the bytes of the log from
// the oldest one the view shows (one character each, a line end of CR LF
// two). Every question is answered from the part of the log around the
// place asked about, so a log of a hundred megabytes answers as fast as a
// short one; a request for the whole text gets its first MostRead
// characters.

// Installs the factory that gives every log view this interface; once per
// program, whatever the number of calls.
void InstallLogViewAccessible();

namespace LogViewAccessible {
constexpr int MostRead = 64 * 1024;
}
