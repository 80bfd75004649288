/*
 * Compares foreign keys by definition, limits a schema snapshot to a number of objects, and cleans
 * texts and name lists. The cap works in place on lists already filled, and each list takes its
 * share from one shared budget. The functions keep no state between calls.
 */
#include "db/schema/compare/snapshot.hpp"

#include <algorithm>

namespace marovent::db::schema_diff {

bool SnapshotFk::definition_differs(const SnapshotFk& other) const {
  return columns != other.columns || ref_table != other.ref_table ||
         ref_columns != other.ref_columns || on_delete != other.on_delete ||
         on_update != other.on_update || deferrable != other.deferrable ||
         initially_deferred != other.initially_deferred;
}

namespace {

// Whether the list lost any of its objects.
template <class T>
bool cut_to_budget(std::vector<T>& list, std::size_t& budget) {
  const bool cut = list.size() > budget;
  // After this the list never exceeds the budget, so the unsigned subtraction below cannot wrap.
  if (cut) list.resize(budget);
  budget -= list.size();
  return cut;
}

}  // namespace

void apply_snapshot_cap(SchemaSnapshot& s, std::size_t cap, std::size_t tables_left_out) {
  const std::size_t total = s.tables.size() + tables_left_out + s.views.size() +
                            s.sequences.size() + s.enums.size() + s.domains.size();
  if (total <= cap) {
    s.object_count = total;
    s.truncated = false;
    return;
  }
  // With a cap of 10, 8 tables, 5 views and 1 sequence shrink to 8, 2 and 0; views and sequences
  // are marked cut, an empty enum list is not.
  std::size_t budget = cap;
  s.cut.tables = cut_to_budget(s.tables, budget) || tables_left_out > 0;
  s.cut.views = cut_to_budget(s.views, budget);
  s.cut.sequences = cut_to_budget(s.sequences, budget);
  s.cut.enums = cut_to_budget(s.enums, budget);
  s.cut.domains = cut_to_budget(s.domains, budget);
  s.object_count = cap;
  s.truncated = true;
}

std::string_view trim_blank(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

std::vector<std::string> csv_names(std::string_view text) {
  std::vector<std::string> names;
  for (;;) {
    // A comma without a blank does not split, so "a,b" stays one piece.
    const auto cut = text.find(", ");
    auto piece = trim_blank(text.substr(0, cut));
    if (!piece.empty()) names.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 2);
  }
  return names;
}

}  // namespace marovent::db::schema_diff
