/*
 * Turns parser events into a value without recursion: open arrays and objects wait on a stack of
 * frames, and a finished value goes through add into the innermost one, or becomes the root when
 * none is open. Opening a container pushes a frame; closing it pops the frame and adds the
 * finished container to its parent. A callback that returns false stops the parse, and the
 * document then gives no value.
 */
#include "util/json_document.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace marovent {
namespace {

// Builds the value from the parser's events with a stack of its own; objects are put in key
// order when they close.
class SortedBuilder final : public nlohmann::json_sax<Json> {
 public:
  Json take() { return std::move(root_); }

  bool null() override { return add(Json()); }
  bool boolean(bool value) override { return add(Json(value)); }
  bool number_integer(number_integer_t value) override { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
  bool string(string_t& value) override { return add(Json(std::move(value))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    // Checked before the push, so 1000 open containers are accepted and the 1001st stops the
    // parse.
    if (frames_.size() >= kMaxJsonDocumentDepth) return false;
    frames_.push_back(Frame{true, {}, {}, {}});
    return true;
  }
  bool key(string_t& name) override {
    // Waits in the frame until the member's value is complete, which may be many nested events
    // later.
    frames_.back().key = std::move(name);
    return true;
  }
  bool end_object() override {
    auto members = std::move(frames_.back().members);
    frames_.pop_back();
    // Stable, so that equal keys keep the order written: b:1, a:2, b:3 becomes a:2, b:1, b:3, and
    // the loop below drops b:1.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Json object = Json::object();
    auto& sorted = object.get_ref<Json::object_t&>();
    sorted.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Of equal keys, now next to each other in the order written, the last one stays.
      if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
      // Appended directly: the keys are known to be unique and in order.
      sorted.emplace_back(std::move(members[i].first), std::move(members[i].second));
    }
    return add(std::move(object));
  }

  bool start_array(std::size_t) override {
    if (frames_.size() >= kMaxJsonDocumentDepth) return false;
    frames_.push_back(Frame{false, Json::array(), {}, {}});
    return true;
  }
  bool end_array() override {
    Json array = std::move(frames_.back().array);
    // The frame must go before add runs, or the array would be added to itself.
    frames_.pop_back();
    return add(std::move(array));
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    bool object;
    Json array;
    std::vector<std::pair<std::string, Json>> members;
    std::string key;
  };

  bool add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
    } else if (frames_.back().object) {
      frames_.back().members.emplace_back(std::move(frames_.back().key), std::move(value));
    } else {
      frames_.back().array.get_ref<Json::array_t&>().push_back(std::move(value));
    }
    return true;
  }

  std::vector<Frame> frames_;
  Json root_;
};

}  // namespace

std::optional<Json> parse_json_document(std::string_view text) {
  SortedBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) return std::nullopt;
  return builder.take();
}

}  // namespace marovent
