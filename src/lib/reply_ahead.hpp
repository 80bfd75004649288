#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "store/catalog_stamp.hpp"

namespace marovent {

// A command's reply made before the page asks for it, kept with the stamp of the catalog it
// was read from: it answers the request only while the catalog still stands there. The first
// request takes it or drops it, so that it holds no memory past that request; one made after
// the request came is not kept.
class ReplyAhead {
 public:
  void hold(std::string reply, catalog::CatalogStamp read_at);
  // The reply held, when `now` is the stamp it was read at.
  std::optional<std::string> take(const catalog::CatalogStamp& now);

  // A read ahead runs on a thread that does not own the state it reads: the state marks it
  // begun before it starts, the read marks it ended however it ends, and the state waits for
  // that before it goes.
  void begin_read();
  void end_read();
  void wait_for_read();

 private:
  struct Held {
    std::string reply;
    catalog::CatalogStamp read_at;
  };
  std::mutex mutex_;
  std::optional<Held> held_;
  bool asked_ = false;
  bool reading_ = false;
  std::condition_variable read_ended_;
};

}  // namespace marovent
