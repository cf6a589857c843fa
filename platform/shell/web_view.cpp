/*
 * Creates each window's WebKit web view and wires its signals to one heap WebViewHooks, which
 * holds the app and the window's setup. New-window requests, from a policy decision or the create
 * signal, go to on_new_window and are refused. Bridge call messages are parsed and dispatched, and
 * a shared PageReply makes sure the page gets exactly one answer. A committed load drops the
 * label's event registrations. deliver_page_event runs a broadcast script in the bridge world and
 * calls back when no document claimed the event.
 */
#include "platform/shell/web_view.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/shell/bridge.hpp"
#include "platform/shell/bridge_message.hpp"
#include "platform/shell/bridge_module_folder.hpp"
#include "platform/shell/bridge_protocol.hpp"
#include "platform/shell/g_owned.hpp"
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
  // Without a handler nothing is routed, though callers still refuse the request.
  if (!hooks.setup.on_new_window) return;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A missing or empty address becomes about:blank, so parse_url always gets text.
  std::string text = (uri == nullptr || uri[0] == '\0') ? "about:blank" : uri;
  auto url = parse_url(text);
  // An address that fails to parse is dropped without reaching the handler.
  if (!url) return;
  NewWindowDetails details{hooks.setup.label,
                           webkit_navigation_action_is_user_gesture(action) != FALSE};
  hooks.setup.on_new_window(std::move(*url), std::move(details));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  WebViewHooks& hooks = *hooks_of(data);
  // Only new-window decisions are taken over. Ignoring them and returning TRUE stops WebKit, while
  // FALSE leaves every other decision to its default.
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
  // Returning null means WebKit creates no view.
  return nullptr;
}

// The page's side of one bridge call: answers it once. An answer never sent
// becomes an error when the last copy of the reply goes, so that the page's
// callback always runs.
class PageReply {
 public:
  // Takes its own reference, so the message outlives the signal handler while the command runs
  // asynchronously.
  explicit PageReply(WebKitUserMessage* message)
      : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  // A no-op if an answer was already sent; otherwise the page gets this error.
  ~PageReply() { send(ErrorValue("the command ended without an answer")); }

  void send(const Result<JsonValue>& result) {
    // message_ is cleared after the first send, so every later send, including the destructor's,
    // does nothing.
    if (!message_) return;
    webkit_user_message_send_reply(
        message_.get(), webkit_user_message_new(kBridgeAnswerMessage, bridge_answer_bytes(result)));
    message_.reset();
  }

 private:
  GOwned<WebKitUserMessage> message_;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // Other messages return FALSE so that other handlers can take them.
  if (g_strcmp0(webkit_user_message_get_name(message), kBridgeCallMessage) != 0) return FALSE;
  WebViewHooks& hooks = *hooks_of(data);
  // Shared so every copy of the answer reaches one PageReply, whose destructor answers when the
  // last copy goes.
  auto page = std::make_shared<PageReply>(message);
  BridgeReply answer = [page](Result<JsonValue> result) { page->send(result); };
  auto call = read_bridge_message(webkit_user_message_get_parameters(message));
  // A message that cannot be read is answered at once with the read error and never dispatched.
  if (!call) {
    answer(call.error());
    return TRUE;
  }
  // One web view per window, so both labels are the window's label.
  call->window_label = hooks.setup.label;
  call->webview_label = hooks.setup.label;
  dispatch_bridge_call(hooks.app, std::move(*call), std::move(answer));
  return TRUE;
}

// Each page script is injected at document start into every frame, in page_scripts order. The
// caller owns the returned manager.
WebKitUserContentManager* make_user_content(const ShellState& state) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& source : state.page_scripts) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
  return content;
}

// Runs in the main frame's bridge world with `detail` set: offers the event to
// the frame and to every frame within it that it may reach. The document whose
// token the event carries claims it; the result says whether one did.
constexpr std::string_view kPageEventBroadcast = R"JS(
  let claimed = false;
  const offer = (frame) => {
    try {
      const event = new CustomEvent('velmor:event', { detail, cancelable: true });
      if (!frame.dispatchEvent(event)) claimed = true;
    } catch (error) {
      // A frame of another origin is out of reach.
    }
    for (let i = 0; i < frame.length; ++i) offer(frame[i]);
  };
  offer(window);
  return claimed;
)JS";

void on_event_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the std::function allocated in deliver_page_event; it is freed whether or not it
  // runs.
  std::unique_ptr<std::function<void()>> on_unclaimed(static_cast<std::function<void()>*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) claimed =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // A failed evaluation leaves claimed null and runs nothing. Only an explicit false result,
  // meaning no listener called preventDefault, runs on_unclaimed.
  if (claimed != nullptr && !jsc_value_to_boolean(claimed)) (*on_unclaimed)();
}

// A new document in the main frame replaces every document of the page.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Only the commit of a new document counts, not the start or finish of a load.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  WebViewHooks& hooks = *hooks_of(data);
  // The state may already be gone, so it is checked before use.
  if (auto state = shell_state(hooks.app)) state->events.forget_webview(hooks.setup.label);
}

}  // namespace

WebKitWebView* make_web_view(const ApplicationHandle& app, WebViewSetup setup) {
  // Dereferenced without a check: the state must exist, which means build_shell has run.
  auto state = shell_state(app);
  auto* hooks = new WebViewHooks{app, std::move(setup)};
  g_autoptr(WebKitUserContentManager) content = make_user_content(*state);
  g_autoptr(WebKitWebContext) context = nullptr;
  // An incognito view gets a fresh ephemeral context, which needs the bridge module loaded into
  // it. Other views take a reference to the shared persistent context.
  if (hooks->setup.incognito) {
    context = webkit_web_context_new_ephemeral();
    load_bridge_module(context, state->bridge_module_folder);
  } else {
    context = WEBKIT_WEB_CONTEXT(g_object_ref(state->web_context.get()));
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  // The hooks (and with them the handlers) live as long as the web view.
  g_object_set_data_full(G_OBJECT(view), "velmor-hooks", hooks,
                         [](gpointer data) { delete hooks_of(data); });

  // Scripted window.open reaches "create" with or without a user gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view),
                                                                TRUE);
  // Every handler gets the raw hooks pointer, which stays valid for the view's life because the
  // view's data owns it.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), hooks);
  g_signal_connect(view, "create", G_CALLBACK(on_create), hooks);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), hooks);
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), hooks);
  // The navigation guard is installed only with a handler, and the filter moves along with it.
  if (hooks->setup.on_navigation) {
    guard_main_frame(view, std::move(hooks->setup.on_navigation),
                     std::move(hooks->setup.navigation_filter));
  }
  return view;
}

void deliver_page_event(WebKitWebView* web_view, const JsonValue& event,
                        std::function<void()> on_unclaimed) {
  // Invalid UTF-8 is replaced rather than throwing.
  std::string detail = event.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
  // The event is dumped twice, so the page gets a string. For {"a":1} the script starts with const
  // detail = "{\"a\":1}"; and the listener parses detail itself.
  std::string script = "(() => { const detail = " +
                       JsonValue(detail).dump(-1, ' ', false, JsonValue::error_handler_t::replace) +
                       ";\n" + std::string(kPageEventBroadcast) + "})()";
  // Runs in kBridgeWorld. The heap callback is handed to on_event_delivered, which owns and frees
  // it.
  webkit_web_view_evaluate_javascript(web_view, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, on_event_delivered,
                                      new std::function<void()>(std::move(on_unclaimed)));
}

}  // namespace velmor
