#pragma once

// While the interface thread's connection waits for another station's lock, the hourglass shows
// and the windows keep painting.
namespace LockWaitCursor {

void install();

} // namespace LockWaitCursor
