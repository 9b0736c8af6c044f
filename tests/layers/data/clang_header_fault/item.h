#pragma once
// What holder.h uses without including it.
struct Item {
  int value = 0;
};
