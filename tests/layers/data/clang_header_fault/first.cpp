// The first source of the planted unit: it includes what holder.h lacks.
#include "item.h"

int first_value() { return Item{}.value; }
