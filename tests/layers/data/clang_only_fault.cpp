// A fault g++ 12 accepts and clang refuses: a member function defined in the
// class uses a vector of pairs whose second type is still incomplete there.
// The clang check must report this file; it is never built.
#include <string>
#include <utility>
#include <vector>

class Item;

class Holder {
 public:
  size_t size() const { return m_items.size(); }

 private:
  std::vector<std::pair<std::string, Item>> m_items;
};

class Item {
 public:
  Holder children;
};

int main() { return static_cast<int>(Holder().size()); }
