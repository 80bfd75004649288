/*
 * Builds the parts of a diff report and writes the whole as JSON text. diff_report_json_text()
 * alone fixes the keys and the order they are written in; to_json() parses its output, so callers
 * that need only the text avoid a second pass by calling it directly.
 */
#include "models/diff_report.hpp"

#include "util/json_writer.hpp"

namespace marovent {

// The last two texts have the same type, so the compiler does not notice them swapped: old comes
// first.
DiffDetailLine detail_line(std::string label, std::string old, std::string new_) {
  return DiffDetailLine{std::move(label), std::move(old), std::move(new_)};
}

DiffItem item(std::string object_type, std::string name, std::string kind,
              std::vector<DiffDetailLine> detail, std::vector<std::string> sync_sql,
              bool destructive) {
  return DiffItem{std::move(object_type), std::move(name),     std::move(kind),
                  std::move(detail),      std::move(sync_sql), destructive};
}

std::string diff_report_json_text(const DiffReport& r) {
  std::string out;
  // The writer fills out as it goes: each begin needs its end, and in an object each value needs
  // its key first.
  JsonWriter w(out);
  w.begin_object();
  w.key("items");
  w.begin_array();
  for (const auto& i : r.items) {
    w.begin_object();
    w.key("object_type");
    w.string(i.object_type);
    w.key("name");
    w.string(i.name);
    w.key("kind");
    w.string(i.kind);
    w.key("detail");
    w.begin_array();
    for (const auto& d : i.detail) {
      w.begin_object();
      w.key("label");
      w.string(d.label);
      w.key("old");
      w.string(d.old);
      // The member has an underscore because new is a C++ keyword; the key does not.
      w.key("new");
      w.string(d.new_);
      w.end_object();
    }
    w.end_array();
    w.key("sync_sql");
    w.begin_array();
    for (const auto& statement : i.sync_sql) w.string(statement);
    w.end_array();
    w.key("destructive");
    w.boolean(i.destructive);
    w.end_object();
  }
  w.end_array();
  w.key("source_label");
  w.string(r.source_label);
  w.key("target_label");
  w.string(r.target_label);
  w.key("truncated");
  w.boolean(r.truncated);
  w.key("scope");
  w.string(r.scope);
  w.end_object();
  return out;
}

// One writer of the report's form: the tree is read back from its text.
Json to_json(const DiffReport& r) {
  return Json::parse(diff_report_json_text(r));
}

}  // namespace marovent
