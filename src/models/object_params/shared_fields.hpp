#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "util/record_reader.hpp"

namespace marovent {

// A field of `T` that a base record declares, so that two records that share their fields
// (and so their builders) can still carry a record name each in the reader's messages.
template <class T, class M, class Base>
constexpr Field<T, M> inherited_field(std::string_view name, M Base::*member) {
  return {name, static_cast<M T::*>(member)};
}

// A record from a tuple of fields, so that records can share runs of their field lists.
template <class... F>
auto record_from(std::string_view name, const std::tuple<F...>& fields) {
  return std::apply([&](const auto&... f) { return record(name, f...); }, fields);
}

// The referential constraint of a new table and of an existing one.
struct ForeignKeyFields {
  std::vector<std::string> columns;
  std::string ref_schema;
  std::string ref_table;
  std::vector<std::string> ref_columns;
  std::optional<std::string> on_delete;
  std::optional<std::string> on_update;
  std::optional<bool> deferrable;
  std::optional<bool> initially_deferred;

  template <class T>
  static auto fields_as(std::string_view name) {
    using F = ForeignKeyFields;
    return record(name, inherited_field<T>("columns", &F::columns),
                  inherited_field<T>("ref_schema", &F::ref_schema),
                  inherited_field<T>("ref_table", &F::ref_table),
                  inherited_field<T>("ref_columns", &F::ref_columns),
                  inherited_field<T>("on_delete", &F::on_delete),
                  inherited_field<T>("on_update", &F::on_update),
                  inherited_field<T>("deferrable", &F::deferrable),
                  inherited_field<T>("initially_deferred", &F::initially_deferred));
  }
};

// An action that carries nothing but its op.
template <class T>
auto no_fields(std::string_view name) {
  return record<T>(name);
}

}  // namespace marovent
