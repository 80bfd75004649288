#pragma once

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "util/json.hpp"

namespace marovent::test_support {

// A page read without its count, as every engine answers it: the rows asked for, a total that
// is present and null, the page and page size asked for, and the table's columns.
inline void expect_uncounted_page(const Json& reply, const Json& rows, std::int64_t page_size,
                                  std::size_t columns) {
  EXPECT_EQ(reply["rows"], rows);
  ASSERT_TRUE(reply.contains("total_rows"));
  EXPECT_EQ(reply["total_rows"], nullptr);
  EXPECT_EQ(reply["page"], 1);
  EXPECT_EQ(reply["page_size"], page_size);
  EXPECT_EQ(reply["columns"].size(), columns);
}

}  // namespace marovent::test_support
