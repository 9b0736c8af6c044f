// Face ids of the compiled-in faces are 1 to 13 when nothing made a face
// before the database, and the last-resort face is a face of its own.
#include "fonts/font_db.h"

#include <cstdio>

int main() {
  using brivel::fonts::FontDb;
  const auto faces = FontDb::global().loaded_faces();
  int failures = 0;
  if (faces.size() != 13) {
    std::printf("expected 13 compiled-in faces, got %zu\n", faces.size());
    ++failures;
  }
  for (size_t i = 0; i < faces.size(); ++i) {
    if (faces[i]->id != i + 1) {
      std::printf("face %zu has id %u\n", i, faces[i]->id);
      ++failures;
    }
  }
  const auto last = brivel::fonts::last_resort_face();
  if (last->id != 14 || last->family != "Source Sans 3") {
    std::printf("last-resort face: id %u, family %s\n", last->id, last->family.c_str());
    ++failures;
  }
  std::printf("%d passed, %d failed\n", failures == 0 ? 1 : 0, failures == 0 ? 0 : 1);
  return failures == 0 ? 0 : 1;
}
