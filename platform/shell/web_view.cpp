#include "platform/shell/web_view.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/shell/bridge.hpp"
#include "platform/shell/bridge_relay.hpp"
#include "platform/shell/main_frame_guard.hpp"
#include "platform/shell/shell_state.hpp"

namespace velmor {

namespace {

struct WebViewHooks {
  ApplicationHandle app;
  WebViewSetup setup;
};

WebViewHooks* hooks_of(gpointer data) { return static_cast<WebViewHooks*>(data); }

// Every request for a new window reaches the handler exactly once and is refused.
void route_new_window(WebViewHooks& hooks, WebKitNavigationAction* action) {
  if (!hooks.setup.on_new_window) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string text = (uri == nullptr || uri[0] == '\0') ? "about:blank" : uri;
  auto url = parse_url(text);
  if (!url) return;
  NewWindowDetails details{hooks.setup.label,
                           webkit_navigation_action_is_user_gesture(action) != FALSE};
  hooks.setup.on_new_window(std::move(*url), std::move(details));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  WebViewHooks& hooks = *hooks_of(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    route_new_window(hooks, webkit_navigation_policy_decision_get_navigation_action(navigation));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  route_new_window(*hooks_of(data), action);
  return nullptr;
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  WebViewHooks& hooks = *hooks_of(data);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  BridgeReply answer = [js, reply](Result<JsonValue> result) {
    std::string encoded = encode_bridge_reply(result);
    JSCValue* text = jsc_value_new_string(js, encoded.c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };

  gchar* text = jsc_value_to_string(value);
  BridgeCall call;
  bool parsed = parse_bridge_message(text, call);
  g_free(text);
  if (!parsed) {
    answer(ErrorValue("malformed bridge call"));
    return TRUE;
  }
  call.window_label = hooks.setup.label;
  call.webview_label = hooks.setup.label;
  dispatch_bridge_call(hooks.app, std::move(call), std::move(answer));
  return TRUE;
}

WebKitUserContentManager* make_user_content(const ShellState& state, WebViewHooks* hooks) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& source : state.page_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  std::string world(kBridgeWorld);
  std::string relay(kBridgeRelayScript);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      relay.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  std::string name(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(),
                                                                         world.c_str());
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_bridge_message), hooks);
  return content;
}

}  // namespace

WebKitWebView* make_web_view(const ApplicationHandle& app, WebViewSetup setup) {
  auto state = shell_state(app);
  auto* hooks = new WebViewHooks{app, std::move(setup)};
  WebKitUserContentManager* content = make_user_content(*state, hooks);
  WebKitWebContext* context = hooks->setup.incognito
                                  ? webkit_web_context_new_ephemeral()
                                  : WEBKIT_WEB_CONTEXT(g_object_ref(state->web_context));
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(context);
  g_object_unref(content);
  // The hooks (and with them the handlers) live as long as the web view.
  g_object_set_data_full(G_OBJECT(view), "velmor-hooks", hooks,
                         [](gpointer data) { delete hooks_of(data); });

  // Scripted window.open reaches "create" with or without a user gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view),
                                                                TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), hooks);
  g_signal_connect(view, "create", G_CALLBACK(on_create), hooks);
  if (hooks->setup.on_navigation) {
    guard_main_frame(view, std::move(hooks->setup.on_navigation),
                     std::move(hooks->setup.navigation_filter));
  }
  return view;
}

void deliver_page_event(WebKitWebView* web_view, const JsonValue& event) {
  std::string detail = event.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
  std::string script = "window.dispatchEvent(new CustomEvent('velmor:event', { detail: " +
                       JsonValue(detail).dump(-1, ' ', false, JsonValue::error_handler_t::replace) +
                       " }));";
  std::string world(kBridgeWorld);
  webkit_web_view_evaluate_javascript(web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace velmor
