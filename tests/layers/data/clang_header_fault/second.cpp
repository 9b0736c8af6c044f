// The second source of the planted unit: holder.h first, as a source's own
// header comes, with nothing of Item besides.
#include "holder.h"

size_t second_count() { return Holder().count; }
