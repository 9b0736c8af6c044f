// The source of the object libraries that only carry a precompiled header.
