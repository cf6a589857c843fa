/*
 * Loads the curl shared library at run time and fills the process-wide CurlLibrary table with its
 * function pointers. load_curl runs open_library once, under std::call_once, and returns the same
 * status on every call. curl() returns the table whatever that status is, so its pointers are
 * filled only as far as open_library got.
 */
#include "platform/http/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace velmor {

namespace {

CurlLibrary library;

// Sets slot to the symbol name; records the first name that is missing.
template <typename Function>
void resolve(void* handle, const char* name, Function& slot, std::string& missing) {
  slot = reinterpret_cast<Function>(dlsym(handle, name));
  // Only the first missing name is kept, so the error names one function even when several are
  // absent.
  if (!slot && missing.empty()) missing = name;
}

Status open_library() {
  // RTLD_NOW resolves the library's symbols at load time, so unresolved dependencies fail here.
  // RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = dlopen(VELMOR_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return ErrorValue(std::string("cannot load " VELMOR_CURL_SONAME ": ") +
                      (reason ? reason : "unknown error"));
  }
  std::string missing;
  resolve(handle, "curl_global_init", library.global_init, missing);
  resolve(handle, "curl_easy_init", library.easy_init, missing);
  resolve(handle, "curl_easy_cleanup", library.easy_cleanup, missing);
  resolve(handle, "curl_easy_setopt", library.easy_setopt, missing);
  resolve(handle, "curl_easy_getinfo", library.easy_getinfo, missing);
  resolve(handle, "curl_easy_pause", library.easy_pause, missing);
  resolve(handle, "curl_easy_strerror", library.easy_strerror, missing);
  resolve(handle, "curl_slist_append", library.slist_append, missing);
  resolve(handle, "curl_slist_free_all", library.slist_free_all, missing);
  resolve(handle, "curl_multi_init", library.multi_init, missing);
  resolve(handle, "curl_multi_setopt", library.multi_setopt, missing);
  resolve(handle, "curl_multi_add_handle", library.multi_add_handle, missing);
  resolve(handle, "curl_multi_remove_handle", library.multi_remove_handle, missing);
  resolve(handle, "curl_multi_perform", library.multi_perform, missing);
  resolve(handle, "curl_multi_poll", library.multi_poll, missing);
  resolve(handle, "curl_multi_wakeup", library.multi_wakeup, missing);
  resolve(handle, "curl_multi_info_read", library.multi_info_read, missing);
  if (!missing.empty())
    return ErrorValue("cannot load " VELMOR_CURL_SONAME ": it lacks " + missing);
  // curl_global_init runs only after every function resolved, and once for the process because it
  // sits inside call_once.
  if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return ErrorValue("cannot initialise " VELMOR_CURL_SONAME);
  }
  return {};
}

}  // namespace

Status load_curl() {
  static std::once_flag once;
  static Status outcome;
  // Concurrent first callers wait until open_library finishes, and then every caller gets the same
  // stored outcome.
  std::call_once(once, [] { outcome = open_library(); });
  return outcome;
}

const CurlLibrary& curl() { return library; }

}  // namespace velmor
