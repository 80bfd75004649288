#pragma once

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "eventually.hpp"
#include "util/json.hpp"

namespace marovent::test_support {

// Each grid page of `pages` (get_table_data arguments naming the run "page-1", on a slow
// relation) cancelled while it runs, once by the whole connection and once by its run: it is
// refused with the cancel's text. A cancel with nothing running says so, before and after.
// `call(name, args)` calls a command; a cancel that comes before the page holds its session
// stops nothing, so it is sent again until the page replies.
template <class Call>
void expect_pages_cancelled(Call call, const std::string& connection_id,
                            const std::vector<Json>& pages) {
  const Json whole{{"connectionId", connection_id}};
  auto idle = call("cancel_query", whole);
  ASSERT_FALSE(idle) << idle->dump();
  EXPECT_EQ(idle.error(), "No active query on this connection");
  for (const Json& cancel : {whole, Json{{"connectionId", connection_id}, {"runId", "page-1"}}})
    for (const Json& args : pages) {
      auto paging = std::async(std::launch::async, [&] { return call("get_table_data", args); });
      nudge_until_ready(
          paging, [&] { (void)call("cancel_query", cancel); }, "the cancelled page");
      auto reply = paging.get();
      ASSERT_FALSE(reply) << cancel.dump() << ": " << reply->dump();
      EXPECT_EQ(reply.error(), "Query cancelled") << cancel.dump() << " " << args.dump();
    }
  auto after = call("cancel_query", whole);
  ASSERT_FALSE(after) << after->dump();
  EXPECT_EQ(after.error(), "No active query on this connection");
}

}  // namespace marovent::test_support
