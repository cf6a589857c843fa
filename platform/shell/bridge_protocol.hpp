#pragma once

// How a page's bridge calls reach the shell. The web process module installs
// a function named kBridgeEntryPoint in every document's page world:
//   velmorBridgePost(command, argsText, onAnswer)
// It reads the calling document's address and origin itself, in a script
// world of its own, and sends the call to the web view as the user message
// kBridgeCallMessage with the parameters (ssyayyay):
//   url, origin, command form, command bytes, arguments form, arguments bytes.
// A string goes as its UTF-8 text (form 't') or, when UTF-8 cannot hold it
// exactly, as its JSON literal (form 'j'); form 'n' is absent arguments and
// form 'x' a value that is no string. The shell replies with the message
// kBridgeAnswerMessage whose bytes (ay) are the JSON text {"ok": result} or
// {"error": text}, and the module passes that text to onAnswer.
//
// Shell events are run in the script world kBridgeWorld and reach the page as
// DOM events "velmor:event".

namespace velmor {

inline constexpr char kBridgeEntryPoint[] = "velmorBridgePost";
inline constexpr char kBridgeCallMessage[] = "velmor-bridge-call";
inline constexpr char kBridgeAnswerMessage[] = "velmor-bridge-answer";
inline constexpr char kBridgeCallParameters[] = "(ssyayyay)";

inline constexpr char kTextForm = 't';
inline constexpr char kJsonLiteralForm = 'j';
inline constexpr char kAbsentForm = 'n';
inline constexpr char kNotAStringForm = 'x';

// How the engine serialises an opaque origin. The shell grants such a
// caller nothing; the module gives it to a document that its frame has left.
inline constexpr char kOpaqueOrigin[] = "null";

inline constexpr char kBridgeWorld[] = "velmor-bridge";

// The web process module's file name, in the folder the shell gives WebKit.
inline constexpr char kBridgeModuleFile[] = "libvelmor-bridge.so";

}  // namespace velmor
