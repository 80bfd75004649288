#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/command_args.hpp"
#include "lib/registry.hpp"

namespace marovent {

// What a handler is given before its arguments, in this order.
enum class Inject { None, State, Handle, StateHandle };

namespace detail {

template <Inject I, class F, class... A>
auto call_with_injection(F& fn, const CommandContext& ctx, A&&... args) {
  if constexpr (I == Inject::None) {
    return fn(std::forward<A>(args)...);
  } else if constexpr (I == Inject::State) {
    return fn(*ctx.state, std::forward<A>(args)...);
  } else if constexpr (I == Inject::Handle) {
    return fn(*ctx.handle, std::forward<A>(args)...);
  } else {
    return fn(*ctx.state, *ctx.handle, std::forward<A>(args)...);
  }
}

// A handler answers Result<Json> or Result<JsonText>; either becomes the registry's reply.
template <class R>
Result<Reply> to_reply(Result<R> r) {
  if (!r) return fail(std::move(r.error()));
  return Reply(std::move(*r));
}

// Extracts the arguments one by one in declaration order; the first failure wins.
template <class... A, std::size_t... N>
Result<std::tuple<A...>> extract_all([[maybe_unused]] const Json& args,
                                     [[maybe_unused]] std::string_view command,
                                     const std::tuple<Arg<A>...>& decl, std::index_sequence<N...>) {
  std::tuple<std::optional<A>...> values;
  std::string error;
  bool ok = ([&] {
    auto r = extract_arg<A>(args, command, std::get<N>(decl).key);
    if (!r) {
      error = std::move(r.error());
      return false;
    }
    std::get<N>(values).emplace(std::move(*r));
    return true;
  }() && ...);
  if (!ok) return fail(std::move(error));
  return std::tuple<A...>(std::move(*std::get<N>(values))...);
}

template <class T>
constexpr bool is_optional_arg = false;
template <class T>
constexpr bool is_optional_arg<std::optional<T>> = true;

}  // namespace detail

// Builds a registry row: `fn` is called with the injected items, then the extracted arguments.
template <Inject I, class F, class... A>
Command make_command(std::string name, Mode mode, F fn, Arg<A>... decl) {
  std::tuple<Arg<A>...> declared(decl...);
  auto body = [name, fn = std::move(fn), declared](const CommandContext& ctx,
                                                   const Json& args) mutable -> Result<Reply> {
    auto extracted =
        detail::extract_all<A...>(args, name, declared, std::index_sequence_for<A...>{});
    if (!extracted) return fail(std::move(extracted.error()));
    return std::apply(
        [&](auto&&... values) {
          return detail::to_reply(detail::call_with_injection<I>(fn, ctx, std::move(values)...));
        },
        std::move(*extracted));
  };
  std::vector<CommandArgKey> keys{{std::string(decl.key), detail::is_optional_arg<A>}...};
  return Command{std::move(name), mode, std::move(body), std::move(keys)};
}

}  // namespace marovent
