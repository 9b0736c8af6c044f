#pragma once
// PartRels: the relationships one part collects while it is written.
//
// A story writer asks for an id (`add`), writes it into its markup and goes
// on; when the part is finished the package assembly turns the list into
// the part's ".rels" part (`xml`). Ids are rId1, rId2, ... in order of first
// request, and asking again for the same (type, target, external) gives the
// id already handed out, so a picture used twice gets one relationship.

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace brivel::docx::write {

class PartRels {
 public:
  struct Entry {
    std::string id;
    std::string rel_type;
    std::string target;
    bool external = false;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  /// The id of the relationship (type, target, external), created as
  /// "rId" + (number of entries + 1) when it is new. Never fails.
  std::string add(std::string_view rel_type, std::string_view target, bool external);
  /// Adds a relationship under an id the caller chose, unless an entry
  /// with that id exists already (the first wins). Not indexed for `add`.
  void add_with_id(std::string_view id, std::string_view rel_type, std::string_view target, bool external);
  /// The relationships part: declaration, line feed, compact XML.
  std::string xml() const;

  const std::vector<Entry>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }

 private:
  std::vector<Entry> m_entries;
  std::map<std::tuple<std::string, std::string, bool>, std::string, std::less<>> m_index;
};

}  // namespace brivel::docx::write
