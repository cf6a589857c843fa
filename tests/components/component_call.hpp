/*
 * Builds a ComponentCall with "main" as both the window and webview label and passes it to the
 * component's handle method, with a callback that counts replies and keeps the last one. When
 * handle declines the command, no reply may arrive and the result is empty. Otherwise exactly one
 * reply must arrive before handle returns.
 */
#pragma once

// Calls one command of a component the way the shell does and returns its reply.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/shell/component.hpp"

namespace velmor::testing {

inline std::optional<Result<JsonValue>> call_component(Component& component,
                                                       const ApplicationHandle& app,
                                                       std::string command,
                                                       JsonValue args = JsonValue::object()) {
  ComponentCall call;
  call.command = std::move(command);
  call.args = std::move(args);
  call.window_label = "main";
  call.webview_label = "main";
  std::optional<Result<JsonValue>> reply;
  int replies = 0;
  const bool handled = component.handle(app, call, [&](Result<JsonValue> result) {
    ++replies;
    reply.emplace(std::move(result));
  });
  if (!handled) {
    EXPECT_EQ(replies, 0);
    return std::nullopt;
  }
  EXPECT_EQ(replies, 1) << "one synchronous reply";
  return reply;
}

}  // namespace velmor::testing
