// Internal access to the record behind a thread handle, for other units of libzoBase.
#pragma once

#include <time.h>

#include "zobase/zothread.h"

// The processor-time clock of the handle's thread; false when the thread has finished or the
// system refuses.
bool zoThreadCpuClock(zoThreadHandle handle, clockid_t* clock);
