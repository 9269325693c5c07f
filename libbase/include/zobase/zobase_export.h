// Export macro of libzoBase: symbols are hidden unless marked.
#pragma once

#if defined(ZOBASE_BUILDING)
#define ZOBASE_API __attribute__((visibility("default")))
#else
#define ZOBASE_API
#endif
