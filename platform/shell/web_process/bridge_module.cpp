// The bridge's page side in the web process, loaded by WebKit from the folder
// the shell names. Every document's page world gets the bridge's entry point;
// a call carries the address and origin of the document that made it, read
// here where the page cannot reach, and goes to the web view as a user
// message. It is built without the program's sanitizers, since the web
// process that loads it has none.

#include <webkit2/webkit-web-extension.h>

#include <string>

#include "platform/shell/bridge_protocol.hpp"
#include "platform/shell/web_process/bridge_call_parameters.hpp"

namespace {

// A world of this module's own: the page's scripts cannot change what
// `location` and `origin` answer in it.
WebKitScriptWorld* reading_world = nullptr;

constexpr char kNoAnswer[] = "{\"error\":\"the bridge call got no answer\"}";

// The frame and page a document's entry point belongs to. Weak: the entry
// point may outlive both.
struct EntryPoint {
  GWeakRef page;
  GWeakRef frame;
};

void free_entry_point(gpointer data) {
  auto* entry = static_cast<EntryPoint*>(data);
  g_weak_ref_clear(&entry->page);
  g_weak_ref_clear(&entry->frame);
  delete entry;
}

// A string property of a value in this module's own world.
std::string read_text(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (!jsc_value_is_string(value)) return {};
  g_autofree char* text = jsc_value_to_string(value);
  return text;
}

struct CallingDocument {
  std::string url;
  std::string origin = velmor::kOpaqueOrigin;
};

// The address and origin of the frame's document, when the running entry
// point belongs to it (the context current in a callback is the called
// function's own): a document that its frame has left gets none.
CallingDocument calling_document(WebKitFrame* frame) {
  if (frame == nullptr) return {};
  g_autoptr(JSCContext) page_world = webkit_frame_get_js_context(frame);
  if (page_world != jsc_context_get_current()) return {};
  g_autoptr(JSCContext) own = webkit_frame_get_js_context_for_script_world(frame, reading_world);
  g_autoptr(JSCValue) global = jsc_context_get_global_object(own);
  g_autoptr(JSCValue) location = jsc_value_object_get_property(global, "location");
  return {read_text(location, "href"), read_text(global, "origin")};
}

void answer(JSCValue* on_answer, GBytes* text) {
  JSCContext* context = jsc_value_get_context(on_answer);
  g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context, text);
  g_autoptr(JSCValue) result =
      jsc_value_function_call(on_answer, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  jsc_context_clear_exception(context);
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  g_autoptr(JSCValue) on_answer = static_cast<JSCValue*>(data);
  g_autoptr(WebKitUserMessage) reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr);
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    g_autoptr(GBytes) fallback = g_bytes_new_static(kNoAnswer, sizeof kNoAnswer - 1);
    answer(on_answer, fallback);
    return;
  }
  g_autoptr(GBytes) text = g_variant_get_data_as_bytes(parameters);
  answer(on_answer, text);
}

void post(GPtrArray* arguments, gpointer data) {
  auto* entry = static_cast<EntryPoint*>(data);
  if (arguments->len < 3) return;
  auto* command = static_cast<JSCValue*>(g_ptr_array_index(arguments, 0));
  auto* args = static_cast<JSCValue*>(g_ptr_array_index(arguments, 1));
  auto* on_answer = static_cast<JSCValue*>(g_ptr_array_index(arguments, 2));
  if (!jsc_value_is_function(on_answer)) return;
  g_autoptr(WebKitWebPage) page = static_cast<WebKitWebPage*>(g_weak_ref_get(&entry->page));
  if (page == nullptr) return;

  g_autoptr(WebKitFrame) frame = static_cast<WebKitFrame*>(g_weak_ref_get(&entry->frame));
  const CallingDocument document = calling_document(frame);
  GVariant* parameters =
      velmor::bridge_call_parameters(document.url.c_str(), document.origin.c_str(), command, args);
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(velmor::kBridgeCallMessage, parameters), nullptr, on_reply,
      g_object_ref(on_answer));
}

// A frame's first document may hand its global object on to the next one of
// the same origin; the entry point already there belongs to the same frame.
void install_entry_point(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
  g_autoptr(JSCValue) global = jsc_context_get_global_object(context);
  if (jsc_value_object_has_property(global, velmor::kBridgeEntryPoint)) return;
  auto* entry = new EntryPoint;
  g_weak_ref_init(&entry->page, page);
  g_weak_ref_init(&entry->frame, frame);
  g_autoptr(JSCValue) function = jsc_value_new_function_variadic(
      context, velmor::kBridgeEntryPoint, G_CALLBACK(post), entry, free_entry_point, G_TYPE_NONE);
  // Neither writable, nor enumerable, nor configurable.
  jsc_value_object_define_property_data(global, velmor::kBridgeEntryPoint,
                                        static_cast<JSCValuePropertyFlags>(0), function);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  reading_world = webkit_script_world_new();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(install_entry_point), nullptr);
}
