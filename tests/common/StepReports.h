// For the crash tests' second processes: linked into one, the object of
// StepReports.cpp takes the place of the C library's rename and removal
// functions. After each rename and each removal of a file the process
// prints "rename <path>" or "unlink <path>" and waits for one byte on its
// standard input before it goes on; at the end of its input it goes on
// without asking again. So the test knows how far a change has got, and
// kills the process at the very moment it chooses. A folder synced to disk
// is reported as "sync <path>", without a wait, so that the test sees the
// order in which the names reach the disk.
#pragma once

namespace qfm::test {

/// From now on the process reports nothing and goes on without asking.
void stopAskingForSteps();

} // namespace qfm::test
